/*
 * Client side of the request protocol. processRequest builds a JSON request from a command name
 * and arguments, frames it through YDWireContract::frame and writes it. It then reads an answer
 * made of a decimal length, a colon and exactly that many payload bytes. The length is checked
 * against MAX_ANSWER_LENGTH and against the room the caller leaves for it. Failures set an error
 * code through setErrorCode, and processRequest turns them into an error string. _readFailure
 * carries a read-side reason from failRead or readRest back to processRequest, which clears it
 * before each read.
 */
#include "YDExtProtocol.h"

#include "YDLog.h"
#include "YDRequestConnection.h"
#include "YDWireContract.h"

#include <new>

YD_ERROR_CODE YDExtProtocol::transportFailureCode(const YDRequestConnection* conn)
{
    // A failed transfer that left no error code on the connection is still reported as
    // YD_ERROR_UNKNOWN, never as no error.
    return conn->errorCode() == YD_ERROR_NO_ERROR ? YD_ERROR_UNKNOWN : conn->errorCode();
}

QByteArray YDExtProtocol::requestPayload(const char* requestName, const ProtocolRequestArgsList& args)
{
    // Appended in place: one allocation for a request without arguments.
    QByteArray payload;
    payload.reserve(64);
    // The result is {"<COMMAND>":"name"} followed by one member per argument. Keys are quoted as
    // they are, and values are appended unquoted, so each value must already be JSON text. Both go
    // through toLatin1, so characters outside Latin-1 become "?".
    payload.append("{\"").append(YDWireContract::COMMAND).append("\":\"").append(requestName).append('"');
    for (const QPair<QString, QString>& arg : args)
        payload.append(",\"").append(arg.first.toLatin1()).append("\":").append(arg.second.toLatin1());
    return payload.append('}');
}

QByteArray YDExtProtocol::processRequest(YDRequestConnection* conn, const char* requestName,
                                         const ProtocolRequestArgsList& args, qint64 roomForAnswer)
{
    const QLatin1String command(requestName);
    if (!writeMessage(conn, requestPayload(requestName, args))) {
        setErrorString(QStringLiteral("Unable to send %1 request to the Yarl Deployment server. %2.")
                           .arg(command, conn->errorString()));
        return QByteArray();
    }
    // Clears the reason from an earlier request; if it is still empty after reading, the
    // connection's own error string is reported.
    _readFailure.clear();
    const QByteArray response = readMessage(conn, roomForAnswer);
    if (response.isNull()) {
        setErrorString(QStringLiteral("Bad response from Yarl Deployment server to a %1 request. %2.")
                           .arg(command, _readFailure.isEmpty() ? conn->errorString() : _readFailure));
    }
    return response;
}

bool YDExtProtocol::writeMessage(YDRequestConnection* conn, const QByteArray& msg)
{
    const QByteArray framed = YDWireContract::frame(msg);
    const qint64 written = conn->write(framed);
    // A short write, including a failed one, fails the whole request; nothing is read then.
    if (written != framed.size()) {
        setErrorCode(transportFailureCode(conn));
        yDebugError(YD_LOG) << "Written only" << written << "out of" << qint64(framed.size())
                            << "bytes of message to YD server." << conn->errorString() << endl;
        return false;
    }
    yDebug3(YD_LOG) << "Request sent to daemon:" << framed << endl;
    return true;
}

namespace {

// Only ASCII digits count, so an empty text, a sign, spaces or a colon make it false.
bool isDecimalNumber(QByteArrayView text)
{
    if (text.isEmpty())
        return false;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

} // namespace

// Returns a null array so that callers can return its result directly as a failed read.
QByteArray YDExtProtocol::failRead(YD_ERROR_CODE code, const QString& reason)
{
    setErrorCode(code);
    _readFailure = reason;
    yDebugError(YD_LOG) << reason + QLatin1Char('.') << endl;
    return QByteArray();
}

QByteArray YDExtProtocol::readUpToColon(YDRequestConnection* conn)
{
    // A stream may cut anywhere: a first chunk of digits alone is the start of a prefix.
    QByteArray chunk = conn->readAll();
    // Keeps reading while what arrived is only digits, has no colon and is not longer than
    // MAX_PREFIX_DIGITS, so chunks "12" and "3:ab" join to "123:ab". Any other byte, or an empty
    // read, ends the loop.
    while (!chunk.contains(':') && chunk.size() <= MAX_PREFIX_DIGITS && isDecimalNumber(chunk)) {
        const QByteArray more = conn->readAll();
        if (more.isEmpty())
            break;
        chunk += more;
    }
    return chunk;
}

qint64 YDExtProtocol::declaredLength(QByteArrayView prefix, qint64 roomForAnswer)
{
    if (!isDecimalNumber(prefix)) {
        failRead(YD_ERROR_NETWORK_ERR, QStringLiteral("The length prefix of the answer is not a decimal number"));
        return -1;
    }
    // A prefix with more than MAX_PREFIX_DIGITS digits is taken as over the limit without being
    // converted at all.
    const qint64 length = prefix.size() <= MAX_PREFIX_DIGITS ? prefix.toLongLong() : MAX_ANSWER_LENGTH + 1;
    if (length > MAX_ANSWER_LENGTH) {
        failRead(YD_ERROR_NETWORK_ERR,
                 QStringLiteral("The length prefix of the answer exceeds the limit of %1 bytes").arg(MAX_ANSWER_LENGTH));
        return -1;
    }
    // A roomForAnswer of zero or less refuses any non-empty answer, and the message then shows 0.
    // This case is reported as YD_ERROR_UNKNOWN, not as a network error.
    if (length > roomForAnswer) {
        failRead(YD_ERROR_UNKNOWN, QStringLiteral("An answer of %1 bytes does not fit into the %2 bytes that the "
                                                  "script's memory_limit leaves for it")
                                       .arg(length)
                                       .arg(qMax<qint64>(roomForAnswer, 0)));
        return -1;
    }
    return length;
}

QByteArray YDExtProtocol::readMessage(YDRequestConnection* conn, qint64 roomForAnswer)
{
    QByteArray chunk = readUpToColon(conn);
    // Nothing arrived before reading stopped.
    if (chunk.isEmpty()) {
        yDebugWarning(YD_LOG) << "Response from YD server was empty." << conn->errorString() << endl;
        setErrorCode(YD_ERROR_SERVER_ERR);
        return QByteArray();
    }
    const qsizetype colon = chunk.indexOf(':');
    if (colon < 0) {
        yDebugError(YD_LOG) << "Response from server did not contain the size of the message. Was " << chunk
                            << "." << conn->errorString() << endl;
        setErrorCode(YD_ERROR_SERVER_ERR);
        return QByteArray();
    }
    // Only the digits before the colon are parsed: "5:hello" declares 5.
    const qint64 declared = declaredLength(QByteArrayView(chunk).first(colon), roomForAnswer);
    if (declared < 0)
        return QByteArray();
    const QByteArray responseSoFar = chunk.remove(0, colon + 1); // in place: the chunk is not needed again
    // Extra bytes in the first chunk fail the read instead of being cut off: "3:abcd" is refused.
    if (responseSoFar.size() > declared) {
        return failRead(YD_ERROR_NETWORK_ERR,
                        QStringLiteral("The answer is longer than the %1 bytes its length prefix declares").arg(declared));
    }
    const qint64 missing = declared - responseSoFar.size();
    // With "5:he", 3 bytes are still missing and readRest reads them.
    if (missing >= 1)
        return readRest(conn, responseSoFar, missing);
    // A declared length of 0, as in "0:", gives no payload.
    if (responseSoFar.isEmpty()) {
        // An empty payload is no answer at all: report it like an empty response.
        yDebugWarning(YD_LOG) << "Response from YD server was empty." << conn->errorString() << endl;
        setErrorCode(YD_ERROR_SERVER_ERR);
        return QByteArray();
    }
    return responseSoFar;
}

QByteArray YDExtProtocol::readRest(YDRequestConnection* conn, const QByteArray& responseSoFar, qint64 missing)
{
    // The daemon declares the size: a length the process cannot hold must fail, not abort.
    // The rest is read straight behind the first chunk, so the answer is held only once.
    QByteArray response;
    try {
        // The size comes from the daemon, already capped by MAX_ANSWER_LENGTH and roomForAnswer,
        // and reserve throws std::bad_alloc if it cannot be met.
        response.reserve(responseSoFar.size() + qsizetype(missing));
    } catch (const std::bad_alloc&) {
        return failRead(YD_ERROR_UNKNOWN,
                        QStringLiteral("Unable to allocate %1 bytes to read message from YD server").arg(missing));
    }
    response.append(responseSoFar);
    response.resize(responseSoFar.size() + qsizetype(missing)); // within the reserved room
    // The rest is read into the room after the first part; anything other than exactly the missing
    // count is a failure.
    const qint64 received = conn->read(response.data() + responseSoFar.size(), missing);
    if (received != missing) {
        // A daemon that went silent is a time-out; one that stopped short, a network error.
        setErrorCode(conn->errorCode() == YD_ERROR_TIMEOUT ? YD_ERROR_TIMEOUT : YD_ERROR_NETWORK_ERR);
        // response was already resized, so the message reports the full declared length, not the
        // bytes that arrived.
        _readFailure = QStringLiteral("The answer is shorter than the %1 bytes its length prefix declares: %2")
                           .arg(QString::number(response.size()), conn->errorString());
        yDebugError(YD_LOG) << "Error while reading message from server. Read" << received << " out of" << missing
                            << "bytes." << conn->errorString() << endl;
        return QByteArray();
    }
    return response;
}
