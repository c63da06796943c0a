/*
 * Picks which inactive versions of one application to delete beyond the newest keep.
 */
#include "YDVersionRetention.h"

#include "YDDeploymentService.h"

#include <algorithm>

QList<int> YDVersionRetention::toRemove(QList<Version> versions, int rollbackTarget, int keep)
{
    // Newest first; equal times put the higher id first.
    std::sort(versions.begin(), versions.end(), [](const Version& a, const Version& b) {
        return std::make_pair(a.lastUpdated, a.id) > std::make_pair(b.lastUpdated, b.id);
    });
    QList<int> ids;
    if (keep <= 0)
        return ids; // every version is kept
    // Example: with keep 5 and 7 versions, only indexes 5 and 6 are candidates.
    for (qsizetype i = keep; i < versions.size(); ++i) {
        const Version& version = versions[i];
        if (version.status == YDDeploymentService::STATUS_INACTIVE && version.id != rollbackTarget)
            ids.append(version.id);
    }
    return ids;
}
