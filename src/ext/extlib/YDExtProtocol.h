#ifndef YDEXTPROTOCOL_H
#define YDEXTPROTOCOL_H

#include "YDObject.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

class YDRequestConnection;

// Request arguments in order: the key and the value, which is already JSON text.
typedef QList<QPair<QString, QString>> ProtocolRequestArgsList;

// One request and its answer over a connected request connection. Both directions are
// framed as the payload's decimal byte length, ":" and the payload. A failed exchange
// leaves its code and text in errorCode() and errorString().
class YDExtProtocol : public YDObject
{
public:
    // The answer's payload, or a null byte array when the exchange failed.
    QByteArray processRequest(YDRequestConnection* conn, const char* requestName,
                              const ProtocolRequestArgsList& args);
    // {"cmd":"<requestName>","<key>":<value>,...}, without blanks.
    static QByteArray requestPayload(const char* requestName, const ProtocolRequestArgsList& args);

private:
    bool writeMessage(YDRequestConnection* conn, const QByteArray& msg);
    QByteArray readMessage(YDRequestConnection* conn);
    QByteArray readRest(YDRequestConnection* conn, const QByteArray& responseSoFar, qint64 missing);
    // The connection's code for a short write or read; one that names no failure of its
    // own is YD_ERROR_UNKNOWN.
    static YD_ERROR_CODE transportFailureCode(const YDRequestConnection* conn);
};

#endif
