#ifndef YSIGNALCHAIN_H
#define YSIGNALCHAIN_H

#include <csignal>

// Hands a crash signal on to the handler installed before ours, for the logger's crash
// handler and for the PHP module's start-up one. Async-signal-safe.
class YSignalChain
{
public:
    // A default action or an ignore has no function to call: it is put back and the signal
    // raised again, so the process ends (or goes on) exactly as it would have without the
    // crash report. The signal is blocked while a handler runs, so the default action takes
    // effect on return.
    static void passOn(int signum, const struct sigaction& original, siginfo_t* info, void* context);
};

#endif
