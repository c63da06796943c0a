#ifndef YDLOG_H
#define YDLOG_H

#include "YDebug.h"

// The extension's log stream, shared by the module and its libraries. It names the
// standard-error stream until module start-up registers the extension's own log file.
extern YDebug::StreamId YD_LOG;

#endif
