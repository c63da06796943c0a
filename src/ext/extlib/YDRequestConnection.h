#ifndef YDREQUESTCONNECTION_H
#define YDREQUESTCONNECTION_H

#include "YDNamedPipe.h"
#include "YDObject.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QString>
#include <QtGlobal>

// The byte stream between the extension and the deployment daemon, over a unix-domain
// socket or TCP. A connection is made unconnected; connect() and disconnect() may alternate
// any number of times, one exchange (a request and its answer) per connection. All waits
// block the calling thread: no event loop runs.
//
// Both kinds keep the same time limits, counted from connect(): each wait for the peer
// (to accept, to take bytes, to send more) lasts at most the time-out, and the whole
// exchange at most EXCHANGE_TIMEOUTS time-outs, so that a daemon that trickles its answer
// cannot hold a request for ever. A time-out of 0 or less waits without limit.
//
// errorString() and errorCode() give the last failure: the transport's text, which each
// kind words its own way, and the code a script receives for it (YD_ERROR_NO_ERROR while
// there is none). A failure stays until the next successful connect().
class YDRequestConnection : public YDObject
{
public:
    static const int EXCHANGE_TIMEOUTS = 4;

    ~YDRequestConnection() override = default;

    // Connects and starts the exchange's clock.
    virtual bool connect() = 0;
    virtual void disconnect() = 0;
    // Both kinds read and write the same way, through their socket.
    // Bytes written (the socket may take fewer than given; never retried), or -1.
    virtual qint64 write(const QByteArray& data);
    // Reads exactly totalDataLength bytes into data: returns totalDataLength, 0 when asked
    // for 0 or fewer, -1 on failure.
    virtual qint64 read(char* data, qint64 totalDataLength);
    // The first chunk of data that arrives; empty when none.
    virtual QByteArray readAll();
    // Whether bytes arrive within msecs ms.
    virtual bool waitForReadyRead(int msecs);
    virtual bool isValid() const;

    // The code a script receives for a failure of the socket: a time-out is
    // YD_ERROR_TIMEOUT, a failed connect, read or write YD_ERROR_NETWORK_ERR, anything else
    // (the peer closing early among them) YD_ERROR_UNKNOWN.
    static YD_ERROR_CODE errorCodeFor(YNP_ERROR error, int errorNumber);

    // A binding in YDBinding's notation; a relative path is taken relative to tmp_dir.
    // timeout is in milliseconds. Throws YException on a binding it cannot use; never
    // returns null. The caller owns the result.
    static YDRequestConnection* createConnection(const QByteArray& binding, long timeout,
                                                 const QByteArray& tmp_dir);

protected:
    // writeFailureLead begins the log line of a failed write.
    YDRequestConnection(long timeout, const char* writeFailureLead);
    // The socket this connection works through, set once by each kind's constructor.
    void useSocket(YDNamedPipe* socket) { _socket = socket; }

    // Each kind's connect() calls these around connecting its socket.
    void startExchange();
    void connected();
    // Takes the socket's last failure as this connection's.
    void keepFailure();
    // How this kind words the socket's last failure.
    virtual QString failureText() const = 0;
    // How long the next wait may last, in the socket's terms.
    long nextWait() const;

    long _timeout;

private:
    qint64 failRead();

    YDNamedPipe* _socket = nullptr;
    const char* _writeFailureLead;
    QDeadlineTimer _exchangeDeadline;
};

#endif
