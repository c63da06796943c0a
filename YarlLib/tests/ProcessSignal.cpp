/*
 * Each post writes one byte to a pipe and each wait consumes one, so posts count up like a
 * semaphore's releases.
 */
#include "ProcessSignal.h"

#include <cerrno>
#include <poll.h>
#include <unistd.h>

ProcessSignal::ProcessSignal()
{
    if (pipe(_fds) != 0)
        _fds[0] = _fds[1] = -1;
}

ProcessSignal::~ProcessSignal()
{
    close(_fds[0]);
    close(_fds[1]);
}

void ProcessSignal::post(int times)
{
    for (int i = 0; i < times; ++i) {
        while (write(_fds[1], "x", 1) < 0 && errno == EINTR) {
        }
    }
}

bool ProcessSignal::wait(int timeoutMs)
{
    // poll returns 0 on timeout, so wait returns false without reading.
    struct pollfd readable = {_fds[0], POLLIN, 0};
    int ready;
    while ((ready = poll(&readable, 1, timeoutMs)) < 0 && errno == EINTR) {
    }
    char byte;
    return ready == 1 && read(_fds[0], &byte, 1) == 1;
}
