#ifndef YDREQUESTCONNECTION_H
#define YDREQUESTCONNECTION_H

#include "YDObject.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// The byte stream between the extension and the deployment daemon. A connection is made
// unconnected; connect() and disconnect() may alternate any number of times. All waits
// block the calling thread: no event loop runs.
// errorString() and errorCode() give the transport's last failure: its text and the code a
// script receives for it (YD_ERROR_NO_ERROR while the transport reports none). Each kind
// says when it forgets a failure.
class YDRequestConnection : public YDObject
{
public:
    ~YDRequestConnection() override = default;

    virtual bool connect() = 0;
    virtual void disconnect() = 0;
    // Bytes written, or -1.
    virtual qint64 write(const QByteArray& data) = 0;
    // Reads exactly totalDataLength bytes into data: returns totalDataLength, 0 when asked
    // for 0 or fewer, -1 on failure.
    virtual qint64 read(char* data, qint64 totalDataLength) = 0;
    // The first chunk of data that arrives; empty when none.
    virtual QByteArray readAll() = 0;
    virtual bool waitForReadyRead(int msecs) = 0;
    virtual bool isValid() const = 0;

    // A binding in YDBinding's notation; a relative path is taken relative to tmp_dir.
    // timeout is in milliseconds. Throws YException on a binding it cannot use; never
    // returns null. The caller owns the result.
    static YDRequestConnection* createConnection(const QByteArray& binding, long timeout,
                                                 const QByteArray& tmp_dir);

protected:
    explicit YDRequestConnection(long timeout) : _timeout(timeout) {}

    long _timeout;
};

#endif
