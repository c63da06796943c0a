/*
 * Opens the log with open(2), adding O_NOFOLLOW for root, then wraps the descriptor in stdio.
 */
#include "YLogFile.h"

#include <fcntl.h>
#include <unistd.h>

FILE* YLogFile::openForAppending(const char* filename)
{
    const int fd = ::open(filename, O_WRONLY | O_CREAT | O_APPEND | (geteuid() == 0 ? O_NOFOLLOW : 0), 0666);
    if (fd < 0)
        return nullptr;
    FILE* file = fdopen(fd, "a");
    // No stream owns the descriptor then.
    if (!file)
        ::close(fd);
    return file;
}
