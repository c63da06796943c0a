/*
 * Answers daemon requests. read() parses a payload and scans the COMMANDS table for its name,
 * keeping either the matching row or the error to answer with. answer() rethrows a kept error or
 * calls run(), which refuses changes from unknown senders, enforces the deadline for non-QUICK
 * commands and dispatches through the row's member-function pointer. Any YDDaemonError or
 * std::exception thrown on the way becomes an error envelope, so answer() always returns a
 * payload.
 */
#include "YDDaemonCommands.h"

#include "YDWireContract.h"

#include "YDDeployment.h"
#include "YDLog.h"
#include "YDLogText.h"
#include "YDRequestResponse.h"

namespace {

QByteArray successAnswer(const QString& data = QString())
{
    YDRequestResponse response(true, YD_ERROR_NO_ERROR, QString());
    response.setData(data);
    return response.toJson().toUtf8();
}

} // namespace

// Lookup compares names in order and stops at the first match, so a repeated name past its first
// row is never reached; the kind decides where a command runs and whether the deadline check and
// unknown-sender refusal apply.
const YDDaemonCommands::Command YDDaemonCommands::COMMANDS[] = {
    {YDWireContract::GET_STATUS, QUICK, &YDDaemonCommands::getStatus},
    {YDWireContract::GET_PRODUCTS, READ, &YDDaemonCommands::getProducts},
    {YDWireContract::GET_PRODUCT_BY_ID, READ, &YDDaemonCommands::getProductById},
    {YDWireContract::GET_NODES, READ, &YDDaemonCommands::getNodes},
    {YDWireContract::STAGE, CHANGE, &YDDaemonCommands::stage},
    {YDWireContract::ACTIVATE, CHANGE, &YDDaemonCommands::activate},
    {YDWireContract::ROLLBACK, CHANGE, &YDDaemonCommands::rollback},
    {YDWireContract::REMOVE, CHANGE, &YDDaemonCommands::remove},
};

YDDaemonCommands::YDDaemonCommands(YDDeployment& service, std::chrono::milliseconds timeLimit)
    : _service(service), _timeLimit(timeLimit)
{
}

YDDaemonCommands::Kind YDDaemonCommands::Request::kind() const
{
    // read() leaves entry null only when it sets failure, so such a request is QUICK and answered
    // at once instead of queued.
    return entry ? entry->kind : QUICK;
}

YDDaemonCommands::Request YDDaemonCommands::read(const QByteArray& payload)
{
    Request request;
    try {
        request.members = YDDaemonRequest::parse(payload);
        request.command = request.members.command();
    } catch (const YDDaemonError& e) {
        request.failure = e;
        return request;
    }
    for (const Command& command : COMMANDS) {
        if (request.command == command.name) {
            request.entry = &command;
            return request;
        }
    }
    request.failure = YDDaemonError(YD_ERROR_INVALID_PARAMETER,
                                    QString("Unknown command %1").arg(QString::fromUtf8(request.command)));
    return request;
}

QByteArray YDDaemonCommands::errorAnswer(YD_ERROR_CODE code, const QString& text)
{
    return YDRequestResponse(false, code, text).toJson().toUtf8();
}

QByteArray YDDaemonCommands::answer(const QByteArray& payload, Clock::time_point arrived,
                                    const YDClientIdentity& sender)
{
    return answer(read(payload), arrived, sender);
}

QByteArray YDDaemonCommands::answer(const Request& request, Clock::time_point arrived,
                                    const YDClientIdentity& sender)
{
    // Used only in log lines: a payload without a command is not logged on arrival and appears as
    // (none) when it fails.
    const QByteArray command = request.command.isEmpty() ? QByteArray("(none)") : request.command;
    try {
        if (!request.command.isEmpty())
            yDebug1(YD_LOG) << "Request" << YDLogText::escaped(command) << endl;
        // Rethrowing sends a stored failure through the same logging and envelope as errors thrown
        // by commands.
        if (request.failure)
            throw *request.failure;
        // The deadline counts from arrival, not from now: with the default 30000 ms, a request
        // that waited 31 s in the queue is already late.
        return run(request, arrived + _timeLimit, sender);
    } catch (const YDDaemonError& e) {
        // A client's mistake is worth a warning; the daemon's own failure is an error.
        (e.errorCode() == YD_ERROR_INVALID_PARAMETER ? yDebugWarning(YD_LOG) : yDebugError(YD_LOG))
            << "Request" << YDLogText::escaped(command) << "failed:" << YDLogText::escaped(e.errorString()) << endl;
        return errorAnswer(e.errorCode(), e.errorString());
    } catch (const std::exception& e) {
        yDebugError(YD_LOG) << "Request" << YDLogText::escaped(command) << "failed:" << e.what() << endl;
        // Any other exception answers YD_ERROR_SERVER_ERR with its what() text after "Internal
        // error:".
        return errorAnswer(YD_ERROR_SERVER_ERR, QString("Internal error: %1").arg(QLatin1String(e.what())));
    }
}

QByteArray YDDaemonCommands::run(const Request& request, Clock::time_point deadline, const YDClientIdentity& sender)
{
    const Kind kind = request.entry->kind;
    // This refusal returns an answer instead of throwing, so it is logged as a warning here and
    // not again by answer().
    if (kind == CHANGE && !sender.isKnown() && !_unknownSendersMayChange) {
        yDebugWarning(YD_LOG) << "Refusing" << YDLogText::escaped(request.command) << "over TCP" << endl;
        return errorAnswer(YD_ERROR_SERVER_ERR,
                           "Permission denied: changes over TCP are refused, since the daemon cannot tell who "
                           "sends them; use its unix socket, or start it with --allow-tcp-changes");
    }
    // QUICK commands skip this check, so getStatus still answers when the daemon is behind.
    if (kind != QUICK && Clock::now() > deadline)
        throw YDDaemonError(YD_ERROR_TIMEOUT, "The daemon was too busy to start the command in time; try again");
    // entry is non-null here because answer() throws any stored failure before calling run().
    return (this->*request.entry->run)(request, deadline, sender);
}

QByteArray YDDaemonCommands::getStatus(const Request&, Clock::time_point, const YDClientIdentity&)
{
    // A function-local static, initialised once in a thread-safe way and returned by value on each
    // call.
    static const QByteArray statusAnswer = successAnswer();
    return statusAnswer;
}

// The products travel bare; a failure of getProducts answers with the envelope like any
// other, which no product map can be taken for (its members are base URLs).
QByteArray YDDaemonCommands::getProducts(const Request&, Clock::time_point, const YDClientIdentity&)
{
    return _service.productsJson();
}

QByteArray YDDaemonCommands::getProductById(const Request& request, Clock::time_point, const YDClientIdentity&)
{
    return successAnswer(_service.productJson(request.members.text(YDWireContract::PRODUCT_ID)));
}

QByteArray YDDaemonCommands::getNodes(const Request&, Clock::time_point, const YDClientIdentity&)
{
    return successAnswer(QString::fromUtf8(_service.nodesJson()));
}

QByteArray YDDaemonCommands::stage(const Request& request, Clock::time_point deadline, const YDClientIdentity& sender)
{
    const YDDaemonRequest& members = request.members;
    // The path, both parameter sets, the deadline and the sender go to the deployment; the text it
    // returns becomes the answer's data.
    return successAnswer(_service.stage(
        members.text(YDWireContract::PACKAGE_PATH),
        members.parameters(YDWireContract::YARL_PARAMS), members.parameters(YDWireContract::USER_PARAMS), deadline,
        sender));
}

QByteArray YDDaemonCommands::activate(const Request& request, Clock::time_point deadline, const YDClientIdentity&)
{
    _service.activate(request.members.text(YDWireContract::PRODUCT_ID), deadline,
                      request.members.flag(YDWireContract::EXEC_RUN_ONCE_SCRIPTS));
    return successAnswer();
}

QByteArray YDDaemonCommands::rollback(const Request& request, Clock::time_point deadline, const YDClientIdentity&)
{
    _service.rollback(request.members.text(YDWireContract::PRODUCT_ID), deadline);
    return successAnswer();
}

QByteArray YDDaemonCommands::remove(const Request& request, Clock::time_point deadline, const YDClientIdentity&)
{
    _service.remove(request.members.text(YDWireContract::PRODUCT_ID), deadline);
    return successAnswer();
}
