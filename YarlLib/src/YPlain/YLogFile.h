#ifndef YLOGFILE_H
#define YLOGFILE_H

#include <cstdio>

// How a log file is opened, written once for the logger and for the PHP module's start-up
// log (which runs before, and without, Qt).
class YLogFile
{
public:
    // As fopen(filename, "a"), except that a process running as root follows no symbolic
    // link: a web server's master opens the log in a directory that its workers' user may
    // own, and the workers write through the stream the master opened. Null on failure,
    // with errno set.
    static FILE* openForAppending(const char* filename);
};

#endif
