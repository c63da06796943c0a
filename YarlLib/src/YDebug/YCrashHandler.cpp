#include "YCrashHandler.h"
#include "YCrashLines.h"
#include "YSignalChain.h"

#include <csignal>
#include <cstdlib>
#include <execinfo.h>
#include <unistd.h>

namespace {

YDebug::StreamId streamForCrash; // the standard-error stream until registration
struct sigaction origSegvHandler;
struct sigaction origAbrtHandler;

const int MAX_FRAMES = 20;

YDebug& location(YDebug& debug, int line)
{
    return debug << "[" << YCRASH_SOURCE << ":" << line << "(" << YCRASH_FUNCTION << ")" << "]";
}

// Uses the normal logging path: a line of up to YDebug::INLINE_LINE_BYTES is built
// without allocating and reaches a log file in one write(2), but the time stamp's
// localtime_r (once a second) and backtrace_symbols are not async-signal-safe:
// acceptable only because the process is going down anyway.
void sig_handler(int signum, siginfo_t* info, void* context)
{
    YDebug error = yDebugError(streamForCrash);
    location(error, YCRASH_LINE_SIGNAL) << "Got SIG" << signum << "at pid" << int(getpid()) << "!" << endl;
    YDebug follows = yDebugError(streamForCrash);
    location(follows, YCRASH_LINE_TRACE) << "The stack trace follows:" << endl;
    yPrintTrace(streamForCrash);
    YDebug calling = yDebugNotice(streamForCrash);
    location(calling, YCRASH_LINE_CALLING) << "calling original crash handler..." << endl;

    if (signum == SIGABRT)
        YSignalChain::passOn(signum, origAbrtHandler, info, context);
    else if (signum == SIGSEGV)
        YSignalChain::passOn(signum, origSegvHandler, info, context);
}

void installHandler(int signum, struct sigaction* original)
{
    struct sigaction action = {};
    action.sa_sigaction = sig_handler;
    action.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(signum, &action, original);
}

} // namespace

void YDebug::registerCrashHandler(StreamId id)
{
    streamForCrash = id;
    // Installing twice would save our own handler as the original one.
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    installHandler(SIGSEGV, &origSegvHandler);
    installHandler(SIGABRT, &origAbrtHandler);
}

void yPrintTrace(YDebug::StreamId debugStreamId)
{
    void* frames[MAX_FRAMES];
    int count = backtrace(frames, MAX_FRAMES);
    char** symbols = backtrace_symbols(frames, count);
    yDebugSystem(debugStreamId) << "Obtained" << count << "stack frames" << endl;
    for (int i = 0; i < count; ++i) {
        YDebug frame = yDebugSystem(debugStreamId);
        if (symbols)
            frame << symbols[i] << endl;
        else // no memory for the texts: the bare addresses still help
            frame.setHexMode(true) << qint64(quintptr(frames[i])) << endl;
    }
    free(symbols);
}
