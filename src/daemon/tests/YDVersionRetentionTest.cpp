/*
 * Tests YDVersionRetention::toRemove, which takes a list of versions, a rollback target id and a
 * count to keep, and returns the ids of versions to delete, in an order the test ignores.
 */
#include "YDDeploymentService.h"
#include "YDVersionRetention.h"

#include <gtest/gtest.h>

namespace {

constexpr int STAGED = YDDeploymentService::STATUS_STAGED;
constexpr int ACTIVE = YDDeploymentService::STATUS_ACTIVE;
constexpr int INACTIVE = YDDeploymentService::STATUS_INACTIVE;

TEST(YDVersionRetention, RemovesOnlyOldInactiveVersionsThatNoRollbackNeeds)
{
    const struct
    {
        const char* what;
        QList<YDVersionRetention::Version> versions; // id, status, time of change
        // -1 names no listed version, so no version is spared as the rollback target.
        int rollbackTarget;
        // The count to keep; the "0 keeps all" row shows that 0 removes nothing.
        int keep;
        QList<int> removed;
    } cases[] = {
        {"few enough", {{1, INACTIVE, 10}, {2, ACTIVE, 20}}, 1, 5, {}},
        {"the oldest inactive ones go", {{1, INACTIVE, 10}, {2, INACTIVE, 20}, {3, INACTIVE, 30}, {4, ACTIVE, 40}}, 3, 2, {1, 2}},
        {"never the rollback target", {{1, INACTIVE, 10}, {2, INACTIVE, 20}, {3, ACTIVE, 30}, {4, STAGED, 40}}, 1, 1, {2}},
        {"never the active one, however old", {{1, ACTIVE, 10}, {2, INACTIVE, 20}, {3, STAGED, 30}, {4, STAGED, 40}}, 2, 1, {}},
        {"never a staged one", {{1, STAGED, 10}, {2, INACTIVE, 20}, {3, ACTIVE, 30}}, -1, 1, {2}},
        {"ties by id", {{7, INACTIVE, 10}, {5, INACTIVE, 10}, {9, ACTIVE, 10}}, -1, 2, {5}},
        {"0 keeps all", {{1, INACTIVE, 10}, {2, INACTIVE, 20}}, -1, 0, {}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        QList<int> removed = YDVersionRetention::toRemove(test.versions, test.rollbackTarget, test.keep);
        std::sort(removed.begin(), removed.end());
        EXPECT_EQ(test.removed, removed);
    }
}

} // namespace
