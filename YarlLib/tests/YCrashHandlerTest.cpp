/*
 * Tests the crash handler by crashing forked children whose YDebug stream logs to a temporary
 * file, then checking how each child ended and parsing the report from its log. expectReport
 * checks the report's shape: two ERROR lines naming the signal and pid, a frame count from 1 to
 * 20, that many frame lines, and a NOTICE line when a previous handler is called. prepareChild
 * runs inside each child, so the core limit and the handler change only that process.
 */
#include "ChildProcess.h"
#include "YCrashHandler.h"
#include "YDebug.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <execinfo.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Gives no lines when the file cannot be opened, so a log the child never wrote fails the size
// check in expectReport.
QList<QByteArray> readLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<QByteArray> lines = file.readAll().split('\n');
    // An empty file splits into one empty element, so it also yields an empty list.
    lines.removeLast(); // after the final newline
    return lines;
}

bool matches(const QString& pattern, const QByteArray& line)
{
    return QRegularExpression(pattern).match(QString::fromLatin1(line)).hasMatch();
}

// Matches the location prefix of each handler line: any directory before the file name, a line
// number, and the function sig_handler.
const char* const LOCATION = R"(\[ \S*YCrashHandler\.cpp : \d+ \( sig_handler \) \] )";

// Checks the report: the two ERROR lines, the frame count and that many frame lines,
// and the NOTICE line when expected. Returns the frame lines.
QList<QByteArray> expectReport(const QList<QByteArray>& lines, int signum, pid_t pid, bool withNotice)
{
    EXPECT_GE(lines.size(), 4);
    if (lines.size() < 4)
        return {};
    EXPECT_TRUE(matches(QString(R"(ERROR\] )") + LOCATION + QString("Got SIG %1 at pid %2 ! $").arg(signum).arg(pid),
                        lines[0]))
        << lines[0].constData();
    EXPECT_TRUE(matches(QString(R"(ERROR\] )") + LOCATION + "The stack trace follows: $", lines[1]))
        << lines[1].constData();
    QRegularExpressionMatch count =
        QRegularExpression(R"(SYSTEM\] Obtained (\d+) stack frames $)").match(QString::fromLatin1(lines[2]));
    EXPECT_TRUE(count.hasMatch()) << lines[2].constData();
    int frames = count.captured(1).toInt();
    EXPECT_GE(frames, 1);
    EXPECT_LE(frames, 20);
    // Three fixed lines, the frames, and the NOTICE only when expected; for example, 12 frames
    // with a notice make 16 lines.
    EXPECT_EQ(3 + frames + (withNotice ? 1 : 0), lines.size());
    if (lines.size() < 3 + frames)
        return {};
    QList<QByteArray> frameLines = lines.mid(3, frames);
    for (const QByteArray& frame : frameLines)
        EXPECT_TRUE(matches(R"(SYSTEM\] \S.* $)", frame)) << frame.constData();
    // The NOTICE is checked only when the count matched, so lines.last() is that extra line and
    // not a frame.
    if (withNotice && lines.size() == 4 + frames) {
        EXPECT_TRUE(matches(QString(R"(NOTICE\] )") + LOCATION + R"(calling original crash handler\.\.\. $)",
                            lines.last()))
            << lines.last().constData();
    }
    return frameLines;
}

// A child that logs to path with the crash handler installed; a dying child leaves
// no core file behind.
YDebug::StreamId prepareChild(const QString& path, int verbosity)
{
    // A zero core limit keeps the dying child from leaving a core file.
    struct rlimit noCore = {0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    YDebug::StreamId id = YDebug::registerStream("Crash", path.toLocal8Bit().constData());
    YDebug::setDebugLevel(id, verbosity);
    YDebug::registerCrashHandler(id);
    return id;
}

void writeThroughNull()
{
    // Both the pointer and its target are volatile, so the store through null is kept and raises
    // SIGSEGV.
    volatile int* volatile nowhere = nullptr;
    *nowhere = 1;
}

void previousHandler(int signum)
{
    // Exit code 40 + signum shows that this handler ran after the crash handler.
    _exit(40 + signum);
}

void previousInfoHandler(int signum, siginfo_t* info, void*)
{
    // Exits with 50 + signum only if it got signal information naming the same signal, and with 1
    // otherwise.
    _exit(info && info->si_signo == signum ? 50 + signum : 1);
}

} // namespace

TEST(YCrashHandler, ReportThenDeathByTheSameSignal)
{
    struct Case { const char* how; int signum; int verbosity; void (*crash)(); };
    // At YNOTICE the NOTICE line about the original handler is written; at YERROR it is filtered
    // out, which the last argument of expectReport follows.
    const Case cases[] = {
        {"abort", SIGABRT, YDebug::YNOTICE, [] { abort(); }},
        {"null pointer write", SIGSEGV, YDebug::YERROR, writeThroughNull},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        QString log = dir.filePath("crash.log");
        ChildProcess child([&] {
            prepareChild(log, c.verbosity);
            c.crash();
            return 0;
        });
        int status = child.waitStatus();
        EXPECT_TRUE(WIFSIGNALED(status)) << c.how << ": status " << status;
        EXPECT_EQ(c.signum, WTERMSIG(status)) << c.how;

        QList<QByteArray> frames = expectReport(readLines(log), c.signum, child.pid(), c.verbosity >= YDebug::YNOTICE);
        // Only abort has a known frame: finding abort in the trace shows it is the crashing stack.
        if (c.signum == SIGABRT) {
            EXPECT_TRUE(std::any_of(frames.begin(), frames.end(),
                                    [](const QByteArray& frame) { return frame.contains("(abort+"); }))
                << "the stack of the crash, not of the handler alone";
        }
    }
}

TEST(YCrashHandler, PreviousHandlerFunctionRunsAfterTheReport)
{
    struct Case { const char* kind; int expectedExit; bool withInfo; };
    const Case cases[] = {{"plain handler", 40 + SIGABRT, false}, {"handler with signal information", 50 + SIGABRT, true}};
    for (const Case& c : cases) {
        QTemporaryDir dir;
        QString log = dir.filePath("crash.log");
        ChildProcess child([&] {
            struct sigaction previous = {};
            if (c.withInfo) {
                previous.sa_sigaction = previousInfoHandler;
                previous.sa_flags = SA_SIGINFO;
            } else {
                previous.sa_handler = previousHandler;
            }
            // Set before prepareChild, so the crash handler finds this handler as the previous
            // one.
            sigaction(SIGABRT, &previous, nullptr);
            prepareChild(log, YDebug::YNOTICE);
            abort();
            return 0;
        });
        EXPECT_EQ(c.expectedExit, child.exitCode()) << c.kind;
        expectReport(readLines(log), SIGABRT, child.pid(), true);
    }
}

TEST(YCrashHandler, IgnoredSignalStaysIgnored)
{
    QTemporaryDir dir;
    QString log = dir.filePath("crash.log");
    ChildProcess child([&] {
        // Ignored before installation: the report is still written (checked below), but afterwards
        // the signal stays ignored.
        signal(SIGSEGV, SIG_IGN);
        prepareChild(log, YDebug::YERROR);
        raise(SIGSEGV);
        return 7; // still alive, as without the crash report
    });
    EXPECT_EQ(7, child.exitCode());
    expectReport(readLines(log), SIGSEGV, child.pid(), false);
}

TEST(YCrashHandler, SecondRegistrationMovesTheReportWithoutInstallingAgain)
{
    QTemporaryDir dir;
    QString first = dir.filePath("first.log");
    QString second = dir.filePath("second.log");
    ChildProcess child([&] {
        signal(SIGABRT, previousHandler);
        prepareChild(first, YDebug::YNOTICE);
        prepareChild(second, YDebug::YNOTICE);
        abort();
        return 0;
    });
    // Installed twice, the handler would have saved itself as the previous one.
    EXPECT_EQ(40 + SIGABRT, child.exitCode());
    // The first stream's file gets nothing; the report goes only to the last registered stream.
    EXPECT_EQ(QList<QByteArray>(), readLines(first));
    expectReport(readLines(second), SIGABRT, child.pid(), true);
}

TEST(YCrashHandler, PrintTraceWritesTheCallersStackOwnFrameFirst)
{
    QTemporaryDir dir;
    QString log = dir.filePath("trace.log");
    YDebug::StreamId id = YDebug::registerStream("Trace", log.toLocal8Bit().constData());

    void* callerFrames[64];
    // Taken just before yPrintTrace, so the frames below the call site are the same in both
    // stacks.
    int callerDepth = backtrace(callerFrames, 64);
    yPrintTrace(id); // written at SYSTEM: the stream's ERROR verbosity does not hide it
    YDebug::unregisterStream(id);

    QList<QByteArray> lines = readLines(log);
    // One more than the caller's depth for yPrintTrace's own frame, capped at 20; for example, a
    // depth of 8 gives 9 frames, or 10 lines with the count line.
    int frames = std::min(20, callerDepth + 1);
    ASSERT_EQ(1 + frames, lines.size());
    EXPECT_TRUE(lines[0].endsWith(QString("SYSTEM] Obtained %1 stack frames ").arg(frames).toLatin1()))
        << lines[0].constData();
    // Below its own frame and the call site, the trace is the caller's stack.
    for (int i = 2; i < frames; ++i) {
        QByteArray address = "[0x" + QByteArray::number(quintptr(callerFrames[i - 1]), 16) + "]";
        EXPECT_TRUE(lines[1 + i].endsWith(address + " ")) << lines[1 + i].constData() << " vs " << address.constData();
    }
}
