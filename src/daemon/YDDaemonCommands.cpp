#include "YDDaemonCommands.h"

#include "YDWireContract.h"

#include "YDDaemonError.h"
#include "YDDaemonRequest.h"
#include "YDDeploymentService.h"
#include "YDLog.h"
#include "YDParameterParser.h"
#include "YDRequestResponse.h"

namespace {

QByteArray successAnswer(const QString& data)
{
    YDRequestResponse response(true, YD_ERROR_NO_ERROR, QString());
    response.setData(data);
    return response.toJson().toUtf8();
}

} // namespace

YDDaemonCommands::YDDaemonCommands(YDDeploymentService& service) : _service(service)
{
}

QByteArray YDDaemonCommands::errorAnswer(YD_ERROR_CODE code, const QString& text)
{
    return YDRequestResponse(false, code, text).toJson().toUtf8();
}

QByteArray YDDaemonCommands::answer(const QByteArray& payload)
{
    return *respond(payload, true);
}

std::optional<QByteArray> YDDaemonCommands::quickAnswer(const QByteArray& payload)
{
    return respond(payload, false);
}

std::optional<QByteArray> YDDaemonCommands::respond(const QByteArray& payload, bool mayWait)
{
    QByteArray command = "(none)";
    try {
        const YDDaemonRequest request = YDDaemonRequest::parse(payload);
        command = request.command();
        const bool quick = command == YDWireContract::GET_STATUS;
        if (!quick && !mayWait)
            return std::nullopt;
        yDebug1(YD_LOG) << "Request" << command << endl;
        if (quick) {
            static const QByteArray statusAnswer = successAnswer(QString());
            return statusAnswer;
        }
        if (command == YDWireContract::GET_PRODUCTS)
            return productsAnswer();
        const std::lock_guard<std::mutex> lock(_mutex);
        return successAnswer(run(request, command));
    } catch (const YDDaemonError& e) {
        // A client's mistake is worth a warning; the daemon's own failure is an error.
        (e.code() == YD_ERROR_INVALID_PARAMETER ? yDebugWarning(YD_LOG) : yDebugError(YD_LOG))
            << "Request" << command << "failed:" << e.text() << endl;
        return errorAnswer(e.code(), e.text());
    } catch (const std::exception& e) {
        yDebugError(YD_LOG) << "Request" << command << "failed:" << e.what() << endl;
        return errorAnswer(YD_ERROR_SERVER_ERR, QString("Internal error: %1").arg(QLatin1String(e.what())));
    }
}

QByteArray YDDaemonCommands::productsAnswer()
{
    const std::lock_guard<std::mutex> lock(_mutex);
    try {
        return _service.productsJson().toUtf8();
    } catch (const YDDaemonError& e) {
        yDebugError(YD_LOG) << "Request getProducts failed:" << e.text() << endl;
        return QByteArray();
    }
}

QString YDDaemonCommands::run(const YDDaemonRequest& request, const QByteArray& command)
{
    if (command == YDWireContract::GET_PRODUCT_BY_ID)
        return _service.productJson(request.text(YDWireContract::PRODUCT_ID));
    if (command == YDWireContract::STAGE) {
        return _service.stage(request.text(YDWireContract::PACKAGE_PATH),
                              YDParameterParser::read(request.json(YDWireContract::YARL_PARAMS), "yarlParams"),
                              YDParameterParser::read(request.json(YDWireContract::USER_PARAMS), "userParams"));
    }
    if (command == YDWireContract::ACTIVATE) {
        if (request.flag(YDWireContract::EXEC_RUN_ONCE_SCRIPTS))
            throw YDDaemonError(YD_ERROR_INVALID_PARAMETER,
                                "This daemon runs no package scripts; activate without execRunOnceScripts");
        _service.activate(request.text(YDWireContract::PRODUCT_ID));
        return QString();
    }
    if (command == YDWireContract::ROLLBACK) {
        _service.rollback(request.text(YDWireContract::PRODUCT_ID));
        return QString();
    }
    if (command == YDWireContract::REMOVE) {
        _service.remove(request.text(YDWireContract::PRODUCT_ID));
        return QString();
    }
    throw YDDaemonError(YD_ERROR_INVALID_PARAMETER, QString("Unknown command %1").arg(QString::fromUtf8(command)));
}
