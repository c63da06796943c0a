#ifndef YDEXTPROTOCOL_H
#define YDEXTPROTOCOL_H

#include "YDErrorCode.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

class YDRequestConnection;

// Request arguments in order: the key and the value, which is already JSON text.
typedef QList<QPair<QString, QString>> ProtocolRequestArgsList;

// One request and its answer over a connected request connection. Both directions are
// framed as the payload's decimal byte length, ":" and the payload. The process-wide
// instance keeps the code and text of the last failed exchange.
class YDExtProtocol
{
public:
    static YDExtProtocol* instance();
    static void free();

    // The answer's payload, or a null byte array when the exchange failed.
    QByteArray processRequest(YDRequestConnection* conn, const char* requestName,
                              const ProtocolRequestArgsList& args);
    // {"cmd":"<requestName>","<key>":<value>,...}, without blanks.
    static QByteArray requestPayload(const char* requestName, const ProtocolRequestArgsList& args);

    QString errorString() const { return _lastError; }
    YD_ERROR_CODE errorCode() const { return _lastErrorCode; }

private:
    YDExtProtocol();
    ~YDExtProtocol();
    YDExtProtocol(const YDExtProtocol&) = delete;
    YDExtProtocol& operator=(const YDExtProtocol&) = delete;

    bool writeMessage(YDRequestConnection* conn, const QByteArray& msg);
    QByteArray readMessage(YDRequestConnection* conn);
    QByteArray readRest(YDRequestConnection* conn, const QByteArray& responseSoFar, qint64 missing);
    void setLastError(YD_ERROR_CODE code, const QString& text);

    QString _lastError;
    YD_ERROR_CODE _lastErrorCode;

    static YDExtProtocol* _instance;
};

#endif
