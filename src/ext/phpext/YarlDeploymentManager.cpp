// YarlDeploymentManager: the script's handle on the deployment daemon.
#include "PhpObjectSupport.h"
#include "YDManagerCall.h"
#include "YDManagerObjectData.h"
#include "YDPHPRequestResponse.h"
#include "YDPhpBridge.h"
#include "YDRecordConverters.h"
#include "YDRequestConnection.h"
#include "YException.h"
#include "JsonString.h"
#include "YarlDeploymentApplication.h"
#include "YarlDeploymentPackage.h"
#include "YarlDeploymentProduct.h"
#include "php_yarl_deployment.h"
#include "yarl_directives.h"

static void logApiCalled(const char* method)
{
    YDebug::yDebug1(YD_LOG) << "YarlDeploymentManager::" << method << "API called" << endl;
}

// The binding a manager uses: the argument, or the configured default when it is empty.
static QByteArray bindingFor(zend_string* binding)
{
    if (binding && ZSTR_LEN(binding) > 0)
        return QByteArray(ZSTR_VAL(binding), ZSTR_LEN(binding));
    return QByteArray(deployment_globals.default_binding ? deployment_globals.default_binding : "");
}

ZEND_METHOD(YarlDeploymentManager, __construct)
{
    YDebug::yDebug1(YD_LOG) << "YarlDeploymentManager:: CTOR called" << endl;
    const zend_long timeout = deployment_globals.daemon_connection_timeout;
    zend_string* bindingArgument = nullptr;
    ZEND_PARSE_PARAMETERS_START(0, 1)
        Z_PARAM_OPTIONAL
        Z_PARAM_STR(bindingArgument)
    ZEND_PARSE_PARAMETERS_END();
    if (!requireObject(ZEND_THIS, "YarlDeploymentManager"))
        return;

    const QByteArray binding = bindingFor(bindingArgument);
    YDRequestConnection* connection = nullptr;
    try {
        const char* tempDir = yarl_get_temp_dir();
        connection = YDRequestConnection::createConnection(binding, long(timeout * 1000), QByteArray(tempDir ? tempDir : ""));
    } catch (const YException& e) {
        raiseAndLog(YD_ERROR_INVALID_PARAMETER, QString::fromLatin1(e.what()));
        return;
    }
    if (!connection) {
        raiseAndLog(YD_ERROR_UNKNOWN, "Unable to create connection for binding " + QString::fromLocal8Bit(binding));
        return;
    }

    zend_resource* resource = zend_register_resource(new YDManagerObjectData(connection), YD_MANAGER_DATATYPE);
    add_property_resource(ZEND_THIS, "_objectData", resource);
    YDebug::yDebug3(YD_LOG) << "Connected to binding" << binding << endl;
}

ZEND_METHOD(YarlDeploymentManager, getStatus)
{
    logApiCalled("getStatus");
    ZEND_PARSE_PARAMETERS_NONE();

    YDManagerCall call(ZEND_THIS, "getStatus");
    if (!call.connect(YD_ERROR_SERVER_ERR, true, false))
        RETURN_LONG(YD_STATUS_OFF);
    QByteArray answer = call.send();
    if (answer.isNull())
        RETURN_FALSE;
    YDPHPRequestResponse response = jsonResponseToRequestResponse(answer);
    RETURN_LONG(!response.isNull() && response.isSuccessful() ? YD_STATUS_ON : YD_STATUS_OFF);
}

// Stores one product object in the result under its base URL.
static bool addProduct(zval* result, zval* productValue)
{
    YDProductValues product;
    productFromZval(productValue, product);
    zval object;
    if (!createDeploymentProductObject(product, &object)) {
        raiseAndLog(YD_ERROR_UNKNOWN, "Unable to create a product object for " + qtext(product.baseUrl));
        return false;
    }
    zend_symtable_update(Z_ARRVAL_P(result), product.baseUrl, &object);
    return true;
}

ZEND_METHOD(YarlDeploymentManager, getProducts)
{
    logApiCalled("getProducts");
    ZEND_PARSE_PARAMETERS_NONE();

    YDManagerCall call(ZEND_THIS, "getProducts");
    if (!call.connect(YD_ERROR_SERVER_ERR, true))
        RETURN_FALSE;
    QByteArray answer = call.send();
    if (answer.isNull())
        RETURN_FALSE;

    zval products;
    jsonToPhp(answer, &products);
    if (EG(exception)) {
        zval_ptr_dtor(&products);
        RETURN_FALSE;
    }
    if (Z_TYPE(products) != IS_ARRAY) {
        zval_ptr_dtor(&products);
        call.raiseBadAnswer("the products are not a JSON object");
        RETURN_FALSE;
    }
    array_init(return_value);
    zval* product;
    ZEND_HASH_FOREACH_VAL(Z_ARRVAL(products), product) {
        if (!addProduct(return_value, product))
            break;
    } ZEND_HASH_FOREACH_END();
    zval_ptr_dtor(&products);
}

// The decoded envelope of an answer, or a null record after raising the failure it
// reports: an undecodable answer or the daemon's own error.
static YDPHPRequestResponse successfulResponse(YDManagerCall& call, const QByteArray& answer)
{
    YDPHPRequestResponse response = jsonResponseToRequestResponse(answer);
    if (EG(exception))
        return YDPHPRequestResponse();
    if (response.isNull()) {
        call.raiseBadAnswer("the answer is not a JSON envelope");
        return response;
    }
    if (!response.isSuccessful()) {
        raiseAndLog(response.errorCode(), response.errorString());
        return YDPHPRequestResponse();
    }
    return response;
}

// Sends a request whose successful answer carries a data object, and hands that object to
// makeResult. False when any step fails; the failure has been raised.
template <typename MakeResult>
static bool withAnswerData(YDManagerCall& call, const ProtocolRequestArgsList& args, const char* missingData,
                           MakeResult makeResult)
{
    QByteArray answer = call.send(args);
    if (answer.isNull())
        return false;
    YDPHPRequestResponse response = successfulResponse(call, answer);
    if (response.isNull())
        return false;
    zval* data = response.getData();
    if (!data || Z_TYPE_P(data) != IS_ARRAY) {
        call.raiseBadAnswer(missingData);
        return false;
    }
    return makeResult(data);
}

// The argument list of the commands that name an application: its id as a JSON string.
static ProtocolRequestArgsList productIdArgument(zend_string* id)
{
    ProtocolRequestArgsList args;
    args.append(qMakePair(QStringLiteral("productId"), jsonAsciiString(QString::fromUtf8(ZSTR_VAL(id), ZSTR_LEN(id)))));
    return args;
}

ZEND_METHOD(YarlDeploymentManager, getProductById)
{
    logApiCalled("getProductById");
    zend_string* id;
    ZEND_PARSE_PARAMETERS_START(1, 1)
        Z_PARAM_STR(id)
    ZEND_PARSE_PARAMETERS_END();

    YDManagerCall call(ZEND_THIS, "getProductById");
    if (!call.connect(YD_ERROR_SERVER_ERR, true))
        RETURN_FALSE;
    bool made = withAnswerData(call, productIdArgument(id), "the answer carries no product object", [&](zval* data) {
        YDProductValues product;
        productFromZval(data, product);
        if (createDeploymentProductObject(product, return_value))
            return true;
        raiseAndLog(YD_ERROR_UNKNOWN, "Unable to create a product object for " + qtext(product.baseUrl));
        return false;
    });
    if (!made)
        RETURN_FALSE;
}

ZEND_METHOD(YarlDeploymentManager, getApplicationById)
{
    logApiCalled("getApplicationById");
    zend_string* id;
    ZEND_PARSE_PARAMETERS_START(1, 1)
        Z_PARAM_STR(id)
    ZEND_PARSE_PARAMETERS_END();
    (void)id; // the daemon has no command that fetches one version by id

    if (!createDeploymentApplicationObject(YDVersionValues(), return_value))
        RETURN_FALSE;
}

// Sends a command whose answer is only an envelope; true when the daemon reports success.
static bool runCommand(YDManagerCall& call, const ProtocolRequestArgsList& args)
{
    QByteArray answer = call.send(args);
    return !answer.isNull() && !successfulResponse(call, answer).isNull();
}

// Checks the argument count before anything else, so a wrong call opens no connection.
static bool argumentCountIn(uint32_t count, uint32_t min, uint32_t max)
{
    if (count >= min && count <= max)
        return true;
    zend_wrong_parameters_count_error(min, max);
    return false;
}

// Calls the package object's getPath() method; false when it cannot be called.
static bool callGetPath(zval* package, zval* path)
{
    ZVAL_UNDEF(path);
    if (Z_TYPE_P(package) != IS_OBJECT)
        return false;
    zend_string* method = zend_string_init(ZEND_STRL("getPath"), false);
    bool called = zend_call_method_if_exists(Z_OBJ_P(package), method, path, 0, nullptr) == SUCCESS;
    zend_string_release(method);
    return called;
}

// The package object's path, from its getPath() method; false when it cannot be called.
static bool packagePath(zval* package, zval* path)
{
    if (callGetPath(package, path))
        return true;
    YDebug::yDebugError(YD_LOG) << "Unable to call getPath() on a package object" << endl;
    return false;
}

// The request of "stage": the path and the two parameter arrays as JSON. False when a
// value cannot be encoded (the failure is raised): nothing is sent then.
static bool stageArguments(zval* path, zval* yarlParams, zval* userParams, ProtocolRequestArgsList& args)
{
    const std::pair<const char*, zval*> values[] = {
        {"packagePath", path}, {"yarlParams", yarlParams}, {"userParams", userParams}};
    for (const auto& [key, value] : values) {
        QString json = phpToJson(value);
        if (json.isNull())
            return false;
        args.append(qMakePair(QString::fromLatin1(key), json));
    }
    return true;
}

// Under open_basedir, a package that the script may not read never reaches the daemon:
// the path its getPath() gives is checked before connecting (getPath() is then called
// once more for the request). Without open_basedir, or when getPath() cannot give a
// string, stage goes on as usual.
static bool stagedPackageAllowed(zval* package)
{
    if (!PG(open_basedir) || !*PG(open_basedir))
        return true;
    zval path;
    callGetPath(package, &path);
    if (EG(exception)) {
        // getPath() threw: the exception reaches the script, nothing is sent.
        zval_ptr_dtor(&path);
        return false;
    }
    bool allowed = Z_TYPE(path) != IS_STRING || packageFileAllowed(Z_STR(path));
    if (!allowed)
        raiseAndLog(YD_ERROR_FILE_ERROR, QString("Package file %1 is outside the allowed paths of open_basedir")
                                             .arg(QString::fromLocal8Bit(Z_STRVAL(path), int(Z_STRLEN(path)))));
    zval_ptr_dtor(&path);
    return allowed;
}

ZEND_METHOD(YarlDeploymentManager, stage)
{
    logApiCalled("stage");
    if (!argumentCountIn(ZEND_NUM_ARGS(), 3, 4))
        RETURN_THROWS();
    if (!stagedPackageAllowed(ZEND_CALL_ARG(execute_data, 1)))
        RETURN_FALSE;

    YDManagerCall call(ZEND_THIS, "stage");
    if (!call.connect(YD_ERROR_NETWORK_ERR, false))
        RETURN_FALSE;
    zval* package;
    zval* yarlParams;
    zval* userParams;
    zval* unused = nullptr;
    ZEND_PARSE_PARAMETERS_START(3, 4)
        Z_PARAM_ZVAL(package)
        Z_PARAM_ARRAY(yarlParams)
        Z_PARAM_ARRAY(userParams)
        Z_PARAM_OPTIONAL
        Z_PARAM_ZVAL(unused)
    ZEND_PARSE_PARAMETERS_END();
    (void)unused;

    zval path;
    if (!packagePath(package, &path) || EG(exception)) {
        zval_ptr_dtor(&path);
        RETURN_FALSE;
    }
    ProtocolRequestArgsList args;
    bool encoded = stageArguments(&path, yarlParams, userParams, args);
    zval_ptr_dtor(&path);
    if (!encoded)
        RETURN_FALSE;

    bool made = withAnswerData(call, args, "the answer carries no version object", [&](zval* data) {
        YDVersionValues version;
        applicationFromZval(data, version);
        if (createDeploymentApplicationObject(version, return_value))
            return true;
        raiseAndLog(YD_ERROR_UNKNOWN, "Unable to create an application object for version " + qtext(version.version));
        return false;
    });
    if (!made)
        RETURN_FALSE;
}

ZEND_METHOD(YarlDeploymentManager, activate)
{
    logApiCalled("activate");
    zend_string* id;
    bool execRunOnceScripts = false;
    ZEND_PARSE_PARAMETERS_START(1, 2)
        Z_PARAM_STR(id)
        Z_PARAM_OPTIONAL
        Z_PARAM_BOOL(execRunOnceScripts)
    ZEND_PARSE_PARAMETERS_END();

    YDManagerCall call(ZEND_THIS, "activate");
    if (!call.connect(YD_ERROR_SERVER_ERR, false))
        RETURN_FALSE;
    ProtocolRequestArgsList args = productIdArgument(id);
    args.append(qMakePair(QStringLiteral("execRunOnceScripts"), QString::number(execRunOnceScripts ? 1 : 0)));
    RETURN_BOOL(runCommand(call, args));
}

// rollback and remove: one id, parsed once the connection is open.
static void runIdCommand(INTERNAL_FUNCTION_PARAMETERS, const char* command)
{
    logApiCalled(command);
    if (!argumentCountIn(ZEND_NUM_ARGS(), 1, 1))
        RETURN_THROWS();

    YDManagerCall call(ZEND_THIS, command);
    if (!call.connect(YD_ERROR_SERVER_ERR, false))
        RETURN_FALSE;
    zend_string* id;
    ZEND_PARSE_PARAMETERS_START(1, 1)
        Z_PARAM_STR(id)
    ZEND_PARSE_PARAMETERS_END();
    RETURN_BOOL(runCommand(call, productIdArgument(id)));
}

ZEND_METHOD(YarlDeploymentManager, rollback)
{
    runIdCommand(INTERNAL_FUNCTION_PARAM_PASSTHRU, "rollback");
}

ZEND_METHOD(YarlDeploymentManager, remove)
{
    runIdCommand(INTERNAL_FUNCTION_PARAM_PASSTHRU, "remove");
}
