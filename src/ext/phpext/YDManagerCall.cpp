/*
 * Carries out the shared steps of a daemon method. It checks the argument count and the id
 * argument before any connection, finds the object's request connection, and sends the request
 * with a size cap derived from memory_limit. It then sorts the decoded envelope into a success or
 * a raised failure. A YDManagerCall lives only inside run()'s guarded body, so its destructor
 * disconnects on every exit path once connect() succeeded. send() and successfulResponse() signal
 * failure by a null result after raising, and callers test that result instead of catching.
 */
#include "YDManagerCall.h"

#include "PhpObjectSupport.h"
#include "YDManagerObjectData.h"
#include "YDRequestConnection.h"
#include "php_yarl_deployment.h"

extern "C" {
#include "php_globals.h"
}

YDManagerCall::YDManagerCall(zval* self, const YDManagerCommand& command) : _self(self), _command(command)
{
}

YDManagerCall::~YDManagerCall()
{
    // _connected is set only after connect() succeeded, so a call whose connect failed never
    // disconnects a connection it did not open.
    if (_connected)
        _connection->disconnect();
}

void YDManagerCall::logApiCalled(const YDManagerCommand& command)
{
    YDebug::yDebug1(YD_LOG) << "YarlDeploymentManager::" << command.name << "API called" << endl;
}

// Checked before anything else, so a wrong call opens no connection.
bool YDManagerCall::argumentCountFits(const YDManagerCommand& command, uint32_t count)
{
    if (count >= command.minArguments && count <= command.maxArguments)
        return true;
    zend_wrong_parameters_count_error(command.minArguments, command.maxArguments);
    return false;
}

bool YDManagerCall::idArgumentFits(const YDManagerCommand& command, zend_execute_data* execute_data)
{
    // A command without an id argument, or an optional id that was not passed, needs no check; a
    // non-string id is not examined here.
    if (command.idArgument == 0 || ZEND_NUM_ARGS() < command.idArgument)
        return true;
    zval* argument = ZEND_CALL_ARG(execute_data, command.idArgument);
    ZVAL_DEREF(argument);
    if (Z_TYPE_P(argument) != IS_STRING || !memchr(Z_STRVAL_P(argument), 0, Z_STRLEN_P(argument)))
        return true;
    zend_argument_value_error(command.idArgument, "must not contain any null bytes");
    return false;
}

bool YDManagerCall::connect(zval* return_value)
{
    auto* data = static_cast<YDManagerObjectData*>(
        fetchObjectData(_self, YD_MANAGER_DATATYPE, YD_MANAGER_DATATYPE_NAME));
    if (!data)
        return false;
    _connection = data->getRequestConnection();
    if (_command.logsConnecting)
        YDebug::yDebug1(YD_LOG) << "Connecting to daemon..." << endl;
    // For a command that answers 0 on failure, the failed connect becomes the result
    // YD_STATUS_OFF, and no exception is raised.
    if (!_connection->connect()) {
        if (_command.answersOffOnFailure)
            RETVAL_LONG(YD_STATUS_OFF);
        else
            raiseAndLog(_command.connectFailure, _connection->errorString());
        return false;
    }
    _connected = true;
    if (_command.logsConnecting)
        YDebug::yDebug1(YD_LOG) << "Successfully connected to daemon" << endl;
    return true;
}

// Engine memory an answer can take per byte of its text, the result included. Many small
// products cost the most: 200,000 of them (a 13 MB answer) peaked at 10 bytes per byte
// through the module's own reader and at 18 through json_decode; an error text at 3.
static const qint64 ANSWER_COST_PER_BYTE = 20;

qint64 YDManagerCall::roomForAnswer()
{
    const zend_long limit = PG(memory_limit);
    if (limit <= 0 || limit == ZEND_LONG_MAX)
        return YDExtProtocol::MAX_ANSWER_LENGTH; // no memory_limit
    const qint64 used = qint64(zend_memory_usage(false));
    // Example: a 128 MB limit with 28 MB used leaves 100 MB, and 100 MB / 20 accepts answers of up
    // to 5 MB.
    return used >= limit ? 0 : (qint64(limit) - used) / ANSWER_COST_PER_BYTE;
}

QByteArray YDManagerCall::send(const ProtocolRequestArgsList& args)
{
    YDExtProtocol protocol;
    QByteArray answer = protocol.processRequest(_connection, _command.name, args, roomForAnswer());
    if (answer.isNull())
        raiseAndLog(protocol.errorCode(), protocol.errorString());
    return answer;
}

YDPHPRequestResponse YDManagerCall::successfulResponse(const QByteArray& answer)
{
    const YDPHPRequestResponse response = jsonResponseToRequestResponse(answer);
    // When decoding raised an engine exception, a null record is returned here, so successful()
    // cannot raise a second exception over it.
    if (EG(exception))
        return YDPHPRequestResponse();
    return successful(response);
}

YDPHPRequestResponse YDManagerCall::successfulResponse(zval* decoded)
{
    return successful(decodedResponseToRequestResponse(decoded));
}

YDPHPRequestResponse YDManagerCall::successful(const YDPHPRequestResponse& response)
{
    if (response.isNull()) {
        if (!_command.answersOffOnFailure)
            raiseBadAnswer("the answer is not a JSON envelope");
        return response;
    }
    if (!response.isSuccessful()) {
        if (!_command.answersOffOnFailure)
            raiseAndLog(response.errorCode(), response.errorString());
        // A daemon failure is returned as a null record rather than the failed response, so
        // callers only ever test isNull().
        return YDPHPRequestResponse();
    }
    return response;
}

void YDManagerCall::raiseBadAnswer(const char* what, std::optional<YD_ERROR_CODE> code)
{
    raiseBadAnswer(QLatin1String(what), code);
}

void YDManagerCall::raiseBadAnswer(const QString& what, std::optional<YD_ERROR_CODE> code)
{
    raiseAndLog(code.value_or(_command.badAnswer), QString("Bad response from Yarl Deployment server to a %1 request: %2.")
                                                       .arg(QLatin1String(_command.name), what));
}
