#ifndef YDMANAGERCALL_H
#define YDMANAGERCALL_H

#include "YDErrorCode.h"
#include "YDExtProtocol.h"

#include <QByteArray>
#include <QString>

extern "C" {
#include "php.h"
}

class YDRequestConnection;

// One call of a manager method that talks to the daemon: finds the object's connection,
// connects, sends one request and reads one answer. The connection is closed again when
// the call ends, on every path.
class YDManagerCall
{
public:
    YDManagerCall(zval* self, const char* command);
    ~YDManagerCall();

    YDManagerCall(const YDManagerCall&) = delete;
    YDManagerCall& operator=(const YDManagerCall&) = delete;

    // Finds the native state and connects. A failure raises connectFailureCode with the
    // connection's error text, unless raiseOnFailure is false.
    bool connect(YD_ERROR_CODE connectFailureCode, bool logConnecting, bool raiseOnFailure = true);

    // Sends the request; a null result means the protocol's error has been raised.
    QByteArray send(const ProtocolRequestArgsList& args = ProtocolRequestArgsList());

    // Raises a failure of an answer that cannot be used.
    void raiseBadAnswer(const char* what);

private:
    zval* _self;
    const char* _command;
    YDRequestConnection* _connection = nullptr;
    bool _connected = false;
};

#endif
