/*
 * Move-only owner of one file descriptor: moving hands the number over, and the destructor closes
 * it only when it is not negative.
 */
#ifndef YDFILEDESCRIPTOR_H
#define YDFILEDESCRIPTOR_H

#include <unistd.h>
#include <utility>

// Owns one open file descriptor and closes it when it goes.
class YDFileDescriptor
{
public:
    explicit YDFileDescriptor(int fd = -1) : _fd(fd) {}
    YDFileDescriptor(YDFileDescriptor&& other) noexcept : _fd(std::exchange(other._fd, -1)) {}
    YDFileDescriptor& operator=(YDFileDescriptor&& other) noexcept
    {
        // Swapping hands this object's former descriptor to other, which closes it when it goes.
        std::swap(_fd, other._fd);
        return *this;
    }
    YDFileDescriptor(const YDFileDescriptor&) = delete;
    YDFileDescriptor& operator=(const YDFileDescriptor&) = delete;
    ~YDFileDescriptor()
    {
        if (_fd >= 0)
            ::close(_fd);
    }

    int get() const { return _fd; }
    bool isValid() const { return _fd >= 0; }

private:
    int _fd;
};

#endif
