#ifndef YDMANAGERCALL_H
#define YDMANAGERCALL_H

#include "YDExtProtocol.h"
#include "YDGuardedCall.h"
#include "YDManagerCommand.h"
#include "YDPHPRequestResponse.h"

#include <QByteArray>
#include <QString>
#include <optional>

extern "C" {
#include "php.h"
}

class YDRequestConnection;

// One call of a manager method that talks to the daemon. run() does the steps every such
// method shares, in the order its YDManagerCommand row gives: log the call, check the
// argument count, parse the arguments before or after connecting, find the object's
// connection, connect (raising the row's code, or answering 0), run the method's body,
// and close the connection again on every path. Any C++ exception becomes one
// YarlDeploymentException; after a raise the method returns nothing.
class YDManagerCall
{
public:
    // parse() parses the method's arguments (false once the engine has raised);
    // body(call) does the rest with the connected call and sets return_value.
    template <typename Parse, typename Body>
    static void run(const YDManagerCommand& command, zend_execute_data* execute_data, zval* return_value,
                    Parse&& parse, Body&& body)
    {
        run(command, execute_data, return_value, [] { return true; }, parse, body);
    }

    // The same, with a check that runs before connecting (false once it has raised).
    template <typename Check, typename Parse, typename Body>
    static void run(const YDManagerCommand& command, zend_execute_data* execute_data, zval* return_value,
                    Check&& checkBeforeConnecting, Parse&& parse, Body&& body);

    // Sends the request; a null result means the protocol's error has been raised. An
    // answer that the script's memory_limit cannot hold is refused before it is read.
    QByteArray send(const ProtocolRequestArgsList& args = ProtocolRequestArgsList());

    // The decoded envelope of a successful answer. A null record when the answer is no
    // envelope or reports the daemon's failure: that failure has been raised then, unless
    // the command answers 0 on failure.
    YDPHPRequestResponse successfulResponse(const QByteArray& answer);
    // The same for an answer that json_decode has decoded already.
    YDPHPRequestResponse successfulResponse(zval* decoded);

    // Raises a failure of an answer that cannot be used, with the command's bad-answer code
    // unless the failure names its own.
    void raiseBadAnswer(const char* what, std::optional<YD_ERROR_CODE> code = std::nullopt);
    void raiseBadAnswer(const QString& what, std::optional<YD_ERROR_CODE> code = std::nullopt);

    YDManagerCall(const YDManagerCall&) = delete;
    YDManagerCall& operator=(const YDManagerCall&) = delete;

private:
    YDManagerCall(zval* self, const YDManagerCommand& command);
    ~YDManagerCall();

    // Finds the native state and connects; false when that failed (raised, or 0 set as
    // the result for a command that answers 0).
    bool connect(zval* return_value);

    // The response when it is a successful envelope; else a null record, as above.
    YDPHPRequestResponse successful(const YDPHPRequestResponse& response);

    // The largest answer the script's remaining memory_limit can take, decoded.
    static qint64 roomForAnswer();
    static void logApiCalled(const YDManagerCommand& command);
    static bool argumentCountFits(const YDManagerCommand& command, uint32_t count);
    // The engine's ValueError for an id with a NUL byte, as PHP's file functions refuse
    // such paths: cut short on its way, it would name another application.
    static bool idArgumentFits(const YDManagerCommand& command, zend_execute_data* execute_data);

    zval* _self;
    const YDManagerCommand& _command;
    YDRequestConnection* _connection = nullptr;
    bool _connected = false;
};

template <typename Check, typename Parse, typename Body>
void YDManagerCall::run(const YDManagerCommand& command, zend_execute_data* execute_data, zval* return_value,
                        Check&& checkBeforeConnecting, Parse&& parse, Body&& body)
{
    logApiCalled(command);
    if (!argumentCountFits(command, ZEND_NUM_ARGS()) || !idArgumentFits(command, execute_data))
        RETURN_THROWS();
    const bool succeeded = runGuarded(command.name, [&] {
        if (!checkBeforeConnecting())
            return false;
        if (command.parsing == YDManagerCommand::BEFORE_CONNECTING && !parse())
            return false;
        YDManagerCall call(ZEND_THIS, command);
        if (!call.connect(return_value))
            return false;
        if (command.parsing == YDManagerCommand::AFTER_CONNECTING && !parse())
            return false;
        return body(call);
    });
    finishMethod(succeeded, return_value);
}

#endif
