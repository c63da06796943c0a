/*
 * Holds the one definition of the shared log stream.
 */
#include "YDLog.h"

YDebug::StreamId YD_LOG;
