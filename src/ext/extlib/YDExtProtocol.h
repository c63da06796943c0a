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
//
// The daemon is not trusted: a length prefix that is not a decimal number up to
// MAX_ANSWER_LENGTH, or an answer longer or shorter than its prefix declares, fails the
// exchange with YD_ERROR_NETWORK_ERR and a reason; a prefix split over several reads is
// put together first.
class YDExtProtocol : public YDObject
{
public:
    static const qint64 MAX_ANSWER_LENGTH = 0x7fffffff;
    // Digits a length prefix up to MAX_ANSWER_LENGTH has at most.
    static const int MAX_PREFIX_DIGITS = 10;

    // The answer's payload, or a null byte array when the exchange failed. An answer
    // declared longer than roomForAnswer bytes is refused before anything is allocated for
    // it (YD_ERROR_UNKNOWN): the caller says what it can hold.
    QByteArray processRequest(YDRequestConnection* conn, const char* requestName,
                              const ProtocolRequestArgsList& args, qint64 roomForAnswer = MAX_ANSWER_LENGTH);
    // {"cmd":"<requestName>","<key>":<value>,...}, without blanks.
    static QByteArray requestPayload(const char* requestName, const ProtocolRequestArgsList& args);

private:
    bool writeMessage(YDRequestConnection* conn, const QByteArray& msg);
    QByteArray readMessage(YDRequestConnection* conn, qint64 roomForAnswer);
    // The first chunk, read on while it holds only the digits of a length prefix.
    QByteArray readUpToColon(YDRequestConnection* conn);
    // The declared length, or -1 with the failure set.
    qint64 declaredLength(QByteArrayView prefix, qint64 roomForAnswer);
    QByteArray readRest(YDRequestConnection* conn, const QByteArray& responseSoFar, qint64 missing);
    // Fails the read with this code and reason; the reason becomes part of errorString().
    QByteArray failRead(YD_ERROR_CODE code, const QString& reason);
    // The connection's code for a short write; one that names no failure of its
    // own is YD_ERROR_UNKNOWN.
    static YD_ERROR_CODE transportFailureCode(const YDRequestConnection* conn);

    // Why the last read failed, when the protocol and not the transport found the fault.
    QString _readFailure;
};

#endif
