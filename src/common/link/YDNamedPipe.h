#ifndef YDNAMEDPIPE_H
#define YDNAMEDPIPE_H

#include <QByteArray>
#include <QString>
#include <cstddef>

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

// One unix-domain stream socket descriptor with time-limited reads and writes. A failure
// leaves its code and the system's description of it; the next failure replaces them.
// Opening and closing the descriptor is the subclass's business.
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

    const char* getPipePath() const { return _pipePath.constData(); }
    YNP_ERROR getLastError() const { return _lastError; }
    void setLastError(YNP_ERROR error) { _lastError = error; }
    void setLastErrorString(const char* text) { _lastErrorString = QString::fromLatin1(text); }
    QString getLastErrorString() const { return _lastErrorString; }
    // The system's error number behind the last failure; 0 when none was involved.
    int getLastErrorNumber() const { return _lastErrorNumber; }

protected:
    void setPipePath(const char* path) { _pipePath = QByteArray(path); }
    void setPipeHandle(int handle) { _pipeHandle = handle; }
    // Records a failure with the system's description of errorNumber.
    void setFailure(YNP_ERROR error, int errorNumber);
    // Waits until the descriptor is ready for events; a time-out or failure is recorded.
    bool waitOrFail(short events, long timeToLive);

    int _pipeHandle;

private:
    enum WaitResult { READY, TIMED_OUT, WAIT_FAILED };
    WaitResult waitFor(short events, long timeToLive);

    QByteArray _pipePath;
    YNP_ERROR _lastError;
    QString _lastErrorString;
    int _lastErrorNumber = 0;
};

#endif
