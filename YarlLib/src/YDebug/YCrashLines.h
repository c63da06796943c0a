#ifndef YCRASHLINES_H
#define YCRASHLINES_H

// Where a crash report says it comes from: "[ YCRASH_SOURCE : line ( sig_handler ) ]" on its
// ERROR and NOTICE lines. Shared, without Qt, by YDebug's crash handler (YCrashHandler.cpp)
// and the PHP module's start-up handler, which writes the very same lines for a crash before
// the module's Qt-based core is loaded. The build defines YCRASH_SOURCE as the path of
// YCrashHandler.cpp (what its __FILE__ was). The numbers are the lines of sig_handler's three
// statements when they were fixed: reports read the same as before, whatever moves in the file.
#ifndef YCRASH_SOURCE
#error "YCRASH_SOURCE must be defined by the build"
#endif
#define YCRASH_FUNCTION "sig_handler"
#define YCRASH_LINE_SIGNAL 47
#define YCRASH_LINE_TRACE 49
#define YCRASH_LINE_CALLING 52

#endif
