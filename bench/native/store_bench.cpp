// The record classes on a file-backed store against the same statements through the
// SQLite C API: storing a new version, and reading an application's 100 versions.
// Both sides use their own connection to a fresh database file set up the same way.
#include "BenchStore.h"
#include "PlainSqliteStore.h"

#include <benchmark/benchmark.h>

namespace {

const int STORED_VERSIONS = 100;
// Numbers of the versions stored while measuring start above those of the set-up.
const int FIRST_NEW_VERSION = 1000;

PlainSqliteStore::VersionRow rowOf(const YDApplicationVersion& version)
{
    PlainSqliteStore::VersionRow row;
    row.applicationId = version.getApplicationId();
    row.status = version.getStatus();
    row.installedPath = version.getInstalledPath().toStdString();
    row.userParams = version.getUserParams().serialize().toStdString();
    row.ydParams = version.getYdParams().serialize().toStdString();
    return row;
}

void storeNewVersion(benchmark::State& state)
{
    BenchStore store;
    const YDApplicationVersion sample = store.sampleVersion(0);
    int number = FIRST_NEW_VERSION;
    bool stored = store.isOk();
    for (auto _ : state) {
        YDApplicationVersion version = sample;
        version.setVersion(QStringLiteral("1.0.%1").arg(number++));
        stored &= version.store(store.db());
    }
    if (!stored)
        state.SkipWithError("a version was not stored");
}

void storeNewVersionPlain(benchmark::State& state)
{
    BenchStore store;
    PlainSqliteStore plain(store.path());
    const PlainSqliteStore::VersionRow sample = rowOf(store.sampleVersion(0));
    int number = FIRST_NEW_VERSION;
    bool stored = store.isOk();
    for (auto _ : state) {
        PlainSqliteStore::VersionRow row = sample;
        row.version = "1.0." + std::to_string(number++);
        stored &= plain.storeNewVersion(row);
    }
    if (!stored)
        state.SkipWithError("a version was not stored");
}

// The argument is a BenchStore::Parameters value.
void versionsOfApplication(benchmark::State& state)
{
    BenchStore store;
    bool complete = store.addVersions(STORED_VERSIONS, BenchStore::Parameters(state.range(0)));
    for (auto _ : state) {
        const QList<YDApplicationVersion> versions =
            YDApplicationVersion::getByApplicationId(store.db(), store.applicationId());
        complete &= versions.size() == STORED_VERSIONS;
    }
    if (!complete)
        state.SkipWithError("not every version was read");
}

void versionsOfApplicationPlain(benchmark::State& state)
{
    BenchStore store;
    bool complete = store.addVersions(STORED_VERSIONS, BenchStore::Parameters(state.range(0)));
    PlainSqliteStore plain(store.path());
    for (auto _ : state) {
        const std::vector<PlainSqliteStore::VersionRow> rows = plain.versionsOf(store.applicationId());
        complete &= rows.size() == size_t(STORED_VERSIONS);
    }
    if (!complete)
        state.SkipWithError("not every version was read");
}

} // namespace

BENCHMARK(storeNewVersion)->UseRealTime();
BENCHMARK(storeNewVersionPlain)->UseRealTime();
BENCHMARK(versionsOfApplication)->Arg(BenchStore::SAME_PARAMETERS)->Arg(BenchStore::OWN_PARAMETERS)->UseRealTime();
BENCHMARK(versionsOfApplicationPlain)->Arg(BenchStore::SAME_PARAMETERS)->Arg(BenchStore::OWN_PARAMETERS)->UseRealTime();

BENCHMARK_MAIN();
