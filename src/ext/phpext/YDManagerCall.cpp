#include "YDManagerCall.h"

#include "PhpObjectSupport.h"
#include "YDManagerObjectData.h"
#include "YDRequestConnection.h"
#include "php_yarl_deployment.h"

YDManagerCall::YDManagerCall(zval* self, const char* command) : _self(self), _command(command)
{
}

YDManagerCall::~YDManagerCall()
{
    if (_connected)
        _connection->disconnect();
}

bool YDManagerCall::connect(YD_ERROR_CODE connectFailureCode, bool logConnecting, bool raiseOnFailure)
{
    auto* data = static_cast<YDManagerObjectData*>(
        fetchObjectData(_self, YD_MANAGER_DATATYPE, YD_MANAGER_DATATYPE_NAME));
    if (!data)
        return false;
    _connection = data->getRequestConnection();
    if (logConnecting)
        YDebug::yDebug1(YD_LOG) << "Connecting to daemon..." << endl;
    if (!_connection->connect()) {
        if (raiseOnFailure)
            raiseAndLog(connectFailureCode, _connection->errorString());
        return false;
    }
    _connected = true;
    if (logConnecting)
        YDebug::yDebug1(YD_LOG) << "Successfully connected to daemon" << endl;
    return true;
}

QByteArray YDManagerCall::send(const ProtocolRequestArgsList& args)
{
    YDExtProtocol* protocol = YDExtProtocol::instance();
    QByteArray answer = protocol->processRequest(_connection, _command, args);
    if (answer.isNull())
        raiseAndLog(protocol->errorCode(), protocol->errorString());
    return answer;
}

void YDManagerCall::raiseBadAnswer(const char* what)
{
    raiseAndLog(YD_ERROR_SERVER_ERR,
                QString("Bad response from Yarl Deployment server to a %1 request: %2.")
                    .arg(QLatin1String(_command), QLatin1String(what)));
}
