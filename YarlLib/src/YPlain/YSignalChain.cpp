/*
 * Forwards a caught signal to the disposition that was installed before ours.
 */
#include "YSignalChain.h"

void YSignalChain::passOn(int signum, const struct sigaction& original, siginfo_t* info, void* context)
{
    if (original.sa_handler == SIG_DFL || original.sa_handler == SIG_IGN) {
        sigaction(signum, &original, nullptr);
        raise(signum);
    } else if (original.sa_flags & SA_SIGINFO) {
        original.sa_sigaction(signum, info, context);
    } else {
        original.sa_handler(signum);
    }
}
