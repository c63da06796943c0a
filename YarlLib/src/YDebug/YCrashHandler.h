#ifndef YCRASHHANDLER_H
#define YCRASHHANDLER_H

#include "YDebug.h"

// The crash report: YDebug::registerCrashHandler(id) installs a handler for SIGSEGV and
// SIGABRT that writes the signal, the process id and the call stack to the stream, then
// passes the signal on to the disposition that was in place before.

// Writes the calling thread's stack (at most 20 frames, innermost first) to the stream
// at SYSTEM level, so it appears at every verbosity. Usable outside a crash too.
void yPrintTrace(YDebug::StreamId debugStreamId);

#endif
