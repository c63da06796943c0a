#include "YDDaemonCommands.h"

#include "YDWireContract.h"

#include "YDDaemonError.h"
#include "YDDaemonRequest.h"
#include "YDDeployment.h"
#include "YDLog.h"
#include "YDLogText.h"
#include "YDParameterParser.h"
#include "YDRequestResponse.h"

namespace {

QByteArray successAnswer(const QString& data)
{
    YDRequestResponse response(true, YD_ERROR_NO_ERROR, QString());
    response.setData(data);
    return response.toJson().toUtf8();
}

// The parameter set of the request's member name, which names it in error texts too.
YDPackageParameters parameters(const YDDaemonRequest& request, const char* name)
{
    return YDParameterParser::read(request.json(name), QLatin1String(name));
}

} // namespace

YDDaemonCommands::YDDaemonCommands(YDDeployment& service, std::chrono::milliseconds timeLimit)
    : _service(service), _timeLimit(timeLimit)
{
}

bool YDDaemonCommands::isRead(const QByteArray& payload)
{
    try {
        const QByteArray command = YDDaemonRequest::parse(payload).command();
        return command == YDWireContract::GET_PRODUCTS || command == YDWireContract::GET_PRODUCT_BY_ID
               || command == YDWireContract::GET_STATUS || command == YDWireContract::GET_NODES;
    } catch (const YDDaemonError&) {
        return true; // answered at once with its error
    }
}

QByteArray YDDaemonCommands::errorAnswer(YD_ERROR_CODE code, const QString& text)
{
    return YDRequestResponse(false, code, text).toJson().toUtf8();
}

bool YDDaemonCommands::isChange(const QByteArray& command)
{
    return command == YDWireContract::STAGE || command == YDWireContract::ACTIVATE
           || command == YDWireContract::ROLLBACK || command == YDWireContract::REMOVE;
}

QByteArray YDDaemonCommands::answer(const QByteArray& payload, Clock::time_point arrived,
                                    const YDClientIdentity& sender)
{
    return *respond(payload, true, arrived + _timeLimit, sender);
}

std::optional<QByteArray> YDDaemonCommands::quickAnswer(const QByteArray& payload)
{
    return respond(payload, false, Clock::now() + _timeLimit, YDClientIdentity());
}

std::optional<QByteArray> YDDaemonCommands::respond(const QByteArray& payload, bool mayWait, Clock::time_point deadline,
                                                    const YDClientIdentity& sender)
{
    QByteArray command = "(none)";
    try {
        const YDDaemonRequest request = YDDaemonRequest::parse(payload);
        command = request.command();
        const bool quick = command == YDWireContract::GET_STATUS;
        if (!quick && !mayWait)
            return std::nullopt;
        yDebug1(YD_LOG) << "Request" << YDLogText::escaped(command) << endl;
        if (quick) {
            static const QByteArray statusAnswer = successAnswer(QString());
            return statusAnswer;
        }
        if (isChange(command) && !sender.isKnown() && !_unknownSendersMayChange) {
            yDebugWarning(YD_LOG) << "Refusing" << YDLogText::escaped(command) << "over TCP" << endl;
            return errorAnswer(YD_ERROR_SERVER_ERR,
                               "Permission denied: changes over TCP are refused, since the daemon cannot tell who "
                               "sends them; use its unix socket, or start it with --allow-tcp-changes");
        }
        if (Clock::now() > deadline)
            throw YDDaemonError(YD_ERROR_TIMEOUT, "The daemon was too busy to start the command in time; try again");
        // The products travel bare; a failure of getProducts answers with the envelope like
        // any other, which no product map can be taken for (its members are base URLs).
        if (command == YDWireContract::GET_PRODUCTS)
            return _service.productsJson();
        return successAnswer(run(request, command, deadline, sender));
    } catch (const YDDaemonError& e) {
        // A client's mistake is worth a warning; the daemon's own failure is an error.
        (e.errorCode() == YD_ERROR_INVALID_PARAMETER ? yDebugWarning(YD_LOG) : yDebugError(YD_LOG))
            << "Request" << YDLogText::escaped(command) << "failed:" << YDLogText::escaped(e.errorString()) << endl;
        return errorAnswer(e.errorCode(), e.errorString());
    } catch (const std::exception& e) {
        yDebugError(YD_LOG) << "Request" << YDLogText::escaped(command) << "failed:" << e.what() << endl;
        return errorAnswer(YD_ERROR_SERVER_ERR, QString("Internal error: %1").arg(QLatin1String(e.what())));
    }
}

QString YDDaemonCommands::run(const YDDaemonRequest& request, const QByteArray& command, Clock::time_point deadline,
                              const YDClientIdentity& sender)
{
    if (command == YDWireContract::GET_PRODUCT_BY_ID)
        return _service.productJson(request.text(YDWireContract::PRODUCT_ID));
    if (command == YDWireContract::STAGE) {
        return _service.stage(request.text(YDWireContract::PACKAGE_PATH),
                              parameters(request, YDWireContract::YARL_PARAMS),
                              parameters(request, YDWireContract::USER_PARAMS), deadline, sender);
    }
    if (command == YDWireContract::ACTIVATE) {
        _service.activate(request.text(YDWireContract::PRODUCT_ID), deadline,
                          request.flag(YDWireContract::EXEC_RUN_ONCE_SCRIPTS));
        return QString();
    }
    if (command == YDWireContract::ROLLBACK) {
        _service.rollback(request.text(YDWireContract::PRODUCT_ID), deadline);
        return QString();
    }
    if (command == YDWireContract::GET_NODES)
        return QString::fromUtf8(_service.nodesJson());
    if (command == YDWireContract::REMOVE) {
        _service.remove(request.text(YDWireContract::PRODUCT_ID), deadline);
        return QString();
    }
    throw YDDaemonError(YD_ERROR_INVALID_PARAMETER, QString("Unknown command %1").arg(QString::fromUtf8(command)));
}
