// One log statement: below the stream's verbosity, written to a file, and written with
// rotation on, against fprintf + fflush of the very line the statement writes.
#include "BenchLogFile.h"

#include <benchmark/benchmark.h>
#include <cstdio>

namespace {

const int APPLICATION_ID = 17;
// Large enough that no rotation happens during a run: each line pays for the check
// only (the file's size; the semaphore is taken only past the limit).
const int ROTATION_SIZE_MB = 1024;

void logLine(YDebug::StreamId stream)
{
    yDebug1(stream) << "Deployed application" << APPLICATION_ID << "version" << "2.4.1" << endl;
}

void inactiveStatement(benchmark::State& state)
{
    BenchLogFile log;
    for (auto _ : state)
        yDebug2(log.stream()) << "Deployed application" << APPLICATION_ID << "version" << "2.4.1" << endl;
    if (!log.lastLine().isEmpty())
        state.SkipWithError("the inactive statement wrote a line");
}

void activeStatement(benchmark::State& state, int rotationSizeMb)
{
    BenchLogFile log(rotationSizeMb);
    for (auto _ : state)
        logLine(log.stream());
    if (log.lastLine().isEmpty())
        state.SkipWithError("no line was written");
}

void fileLine(benchmark::State& state)
{
    activeStatement(state, 0);
}

void fileLineWithRotation(benchmark::State& state)
{
    activeStatement(state, ROTATION_SIZE_MB);
}

// The line the statement writes, taken from a log, written to a plain stdio file.
void bareWrite(benchmark::State& state)
{
    BenchLogFile log;
    logLine(log.stream());
    const QByteArray line = log.lastLine();
    FILE* file = fopen(log.siblingPath("plain.log").constData(), "a");
    if (!file) {
        state.SkipWithError("cannot open the plain file");
        return;
    }
    for (auto _ : state) {
        fprintf(file, "%s\n", line.constData());
        fflush(file);
    }
    fclose(file);
    state.SetLabel(std::to_string(line.size() + 1) + " bytes per line");
}

} // namespace

BENCHMARK(inactiveStatement)->UseRealTime();
BENCHMARK(fileLine)->UseRealTime();
BENCHMARK(fileLineWithRotation)->UseRealTime();
BENCHMARK(bareWrite)->UseRealTime();

BENCHMARK_MAIN();
