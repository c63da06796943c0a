#ifndef YDVERSIONRETENTION_H
#define YDVERSIONRETENTION_H

#include <QList>
#include <QtGlobal>

// Which versions of one application to remove so that no more than the newest few are
// kept: of the versions beyond the newest `keep` (by time of change, ties by id), those
// that are inactive; never the active version, never a staged one that was never
// activated, and never the version that a rollback would return to.
class YDVersionRetention
{
public:
    struct Version
    {
        int id;
        int status;
        qint64 lastUpdated;
    };

    static constexpr int DEFAULT_KEEP = 5;

    // The ids to remove; rollbackTarget is -1 when a rollback has nowhere to go; a keep of
    // 0 keeps every version.
    static QList<int> toRemove(QList<Version> versions, int rollbackTarget, int keep);
};

#endif
