#include "YDExtProtocol.h"

#include "YDLog.h"
#include "YDRequestConnection.h"
#include "YDWireContract.h"

#include <new>

YD_ERROR_CODE YDExtProtocol::transportFailureCode(const YDRequestConnection* conn)
{
    return conn->errorCode() == YD_ERROR_NO_ERROR ? YD_ERROR_UNKNOWN : conn->errorCode();
}

QByteArray YDExtProtocol::requestPayload(const char* requestName, const ProtocolRequestArgsList& args)
{
    // Appended in place: one allocation for a request without arguments.
    QByteArray payload;
    payload.reserve(64);
    payload.append("{\"").append(YDWireContract::COMMAND).append("\":\"").append(requestName).append('"');
    for (const QPair<QString, QString>& arg : args)
        payload.append(",\"").append(arg.first.toLatin1()).append("\":").append(arg.second.toLatin1());
    return payload.append('}');
}

QByteArray YDExtProtocol::processRequest(YDRequestConnection* conn, const char* requestName,
                                         const ProtocolRequestArgsList& args)
{
    const QLatin1String command(requestName);
    if (!writeMessage(conn, requestPayload(requestName, args))) {
        setErrorString(QStringLiteral("Unable to send %1 request to the Yarl Deployment server. %2.")
                           .arg(command, conn->errorString()));
        return QByteArray();
    }
    const QByteArray response = readMessage(conn);
    if (response.isNull()) {
        setErrorString(QStringLiteral("Bad response from Yarl Deployment server to a %1 request. %2.")
                           .arg(command, conn->errorString()));
    }
    return response;
}

bool YDExtProtocol::writeMessage(YDRequestConnection* conn, const QByteArray& msg)
{
    const QByteArray framed = YDWireContract::frame(msg);
    const qint64 written = conn->write(framed);
    if (written != framed.size()) {
        setErrorCode(transportFailureCode(conn));
        yDebugError(YD_LOG) << "Written only" << written << "out of" << qint64(framed.size())
                            << "bytes of message to YD server." << conn->errorString() << endl;
        return false;
    }
    yDebug3(YD_LOG) << "Request sent to daemon:" << framed << endl;
    return true;
}

QByteArray YDExtProtocol::readMessage(YDRequestConnection* conn)
{
    QByteArray chunk = conn->readAll();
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
    const int declaredLength = QByteArrayView(chunk).first(colon).toInt(); // 0 when it does not convert
    const QByteArray responseSoFar = chunk.remove(0, colon + 1); // in place: the chunk is not needed again
    const qint64 missing = qint64(declaredLength) - responseSoFar.size();
    if (missing >= 1)
        return readRest(conn, responseSoFar, missing);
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
        response.reserve(responseSoFar.size() + qsizetype(missing));
    } catch (const std::bad_alloc&) {
        setErrorCode(YD_ERROR_UNKNOWN);
        setErrorString(QStringLiteral("Unable to allocate %1 bytes to read message from YD server.").arg(missing));
        yDebugError(YD_LOG) << errorString() << endl;
        return QByteArray();
    }
    response.append(responseSoFar);
    response.resize(responseSoFar.size() + qsizetype(missing)); // within the reserved room
    const qint64 received = conn->read(response.data() + responseSoFar.size(), missing);
    if (received != missing) {
        setErrorCode(transportFailureCode(conn));
        setErrorString(conn->errorString());
        yDebugError(YD_LOG) << "Error while reading message from server. Read" << received << " out of" << missing
                            << "bytes." << errorString() << endl;
        return QByteArray();
    }
    return response;
}
