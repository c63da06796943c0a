#ifndef YDNAMEDPIPE_H
#define YDNAMEDPIPE_H

#include <QByteArray>
#include <QDeadlineTimer>
#include <QString>
#include <cstddef>
#include <sys/socket.h>

// Error codes of the local socket transport.
enum YNP_ERROR {
    YNP_OK = 0,
    YNP_TIMEOUT = 1,
    YNP_CONNECT_ERROR = 2,
    YNP_CONNECT_WAIT_ERROR = 3,
    YNP_BAD_WRITE_SIZE = 4,
    YNP_READ_ERROR = 5,
    YNP_WRITE_ERROR = 6,
    YNP_IMPERSONATION_ERROR = 7,
    YNP_CONNECTION_CLOSED = 8,
    YNP_UNKNOWN = 9
};

// One stream socket descriptor with time-limited connecting, reads and writes: the one
// transport under both kinds of daemon connection (a unix-domain socket and TCP). A failure
// leaves its code and the system's description of it; the next failure replaces them.
// Which address to connect to, and closing, is the subclass's business.
class YDNamedPipe
{
public:
    explicit YDNamedPipe(const char* pipePath);
    virtual ~YDNamedPipe();

    // timeToLive is in milliseconds; 0 or less waits without limit. Sends once: *written
    // may be less than dataLength.
    virtual bool write(const char* data, size_t dataLength, size_t* written, long timeToLive);
    // Reads once, at most dataLength bytes.
    virtual bool read(char* data, size_t dataLength, size_t* dataRead, long timeToLive);
    virtual void disconnect() = 0;

    // What is left of a deadline as a time to live for the calls here: 0 (no limit) for
    // one that never expires, at least 1 ms otherwise, so that a passed deadline still
    // gives up rather than waiting for ever.
    static long millisecondsLeft(const QDeadlineTimer& deadline);

    const char* getPipePath() const { return _pipePath.constData(); }
    // The open descriptor, -1 when none.
    int descriptor() const { return _pipeHandle; }
    YNP_ERROR getLastError() const { return _lastError; }
    void setLastError(YNP_ERROR error) { _lastError = error; }
    void setLastErrorString(const char* text) { _lastErrorString = QString::fromLatin1(text); }
    QString getLastErrorString() const { return _lastErrorString; }
    // The system's error number behind the last failure; 0 when none was involved.
    int getLastErrorNumber() const { return _lastErrorNumber; }

protected:
    void setPipePath(const char* path) { _pipePath = QByteArray(path); }
    void setPipeHandle(int handle) { _pipeHandle = handle; }
    // Opens a socket of the address's family and connects it within timeToLive ms (0 or
    // less: without limit); the descriptor is blocking and close-on-exec once connected.
    // A listener whose queue is full is tried again until then, so connecting to a busy
    // local daemon waits as long as connecting over TCP may. A failure closes the socket
    // and is recorded as YNP_CONNECT_ERROR with the system's error number (ETIMEDOUT for
    // the time limit); a success forgets an earlier connect failure.
    bool connectSocket(const sockaddr* address, socklen_t length, long timeToLive);
    // Closes the descriptor, if one is open.
    void closeSocket();
    // Records a failure with the system's description of errorNumber.
    void setFailure(YNP_ERROR error, int errorNumber);
    // Waits until the descriptor is ready for events; a time-out or failure is recorded.
    bool waitOrFail(short events, long timeToLive);

    int _pipeHandle;

private:
    enum WaitResult { READY, TIMED_OUT, WAIT_FAILED };
    WaitResult waitFor(short events, long timeToLive);
    // The error number of a non-blocking connect() once it has ended, 0 for success.
    int finishConnect(long timeToLive);

    QByteArray _pipePath;
    YNP_ERROR _lastError;
    QString _lastErrorString;
    int _lastErrorNumber = 0;
};

#endif
