// YarlDeploymentManager: the script's handle on the deployment daemon.
#include "PhpObjectSupport.h"
#include "YDManagerCall.h"
#include "YDManagerObjectData.h"
#include "YDNodesReader.h"
#include "YDPHPRequestResponse.h"
#include "YDPhpBridge.h"
#include "YDProductsReader.h"
#include "YDRecordConverters.h"
#include "YDRequestConnection.h"
#include "YDWireContract.h"
#include "YDZval.h"
#include "YException.h"
#include "JsonString.h"
#include "YarlDeploymentApplication.h"
#include "YarlDeploymentPackage.h"
#include "YarlDeploymentProduct.h"
#include "php_yarl_deployment.h"
#include "yarl_directives.h"

#include <memory>
#include <vector>

// The binding a manager uses: the argument, or the configured default when it is empty.
static QByteArray bindingFor(zend_string* binding)
{
    if (binding && ZSTR_LEN(binding) > 0)
        return QByteArray(ZSTR_VAL(binding), ZSTR_LEN(binding));
    return QByteArray(YARL_G(default_binding) ? YARL_G(default_binding) : "");
}

ZEND_METHOD(YarlDeploymentManager, __construct)
{
    YDebug::yDebug1(YD_LOG) << "YarlDeploymentManager:: CTOR called" << endl;
    const zend_long timeout = YARL_G(daemon_connection_timeout);
    zend_string* bindingArgument = nullptr;
    ZEND_PARSE_PARAMETERS_START(0, 1)
        Z_PARAM_OPTIONAL
        Z_PARAM_STR(bindingArgument)
    ZEND_PARSE_PARAMETERS_END();
    if (!requireObject(ZEND_THIS, "YarlDeploymentManager"))
        return;

    const QByteArray binding = bindingFor(bindingArgument);
    runGuarded("YarlDeploymentManager::__construct", [&] {
        const char* tempDir = yarl_get_temp_dir();
        // A binding that cannot be read throws; there is always a connection.
        std::unique_ptr<YDRequestConnection> connection(YDRequestConnection::createConnection(
            binding, long(timeout * 1000), QByteArray(tempDir ? tempDir : "")));
        auto* data = new YDManagerObjectData(connection.release());
        add_property_resource(ZEND_THIS, "_objectData", zend_register_resource(data, YD_MANAGER_DATATYPE));
        YDebug::yDebug3(YD_LOG) << "Connected to binding" << binding << endl;
        return true;
    });
}

using namespace YDManagerCommands;

// Commands without arguments parse nothing.
static bool noArguments()
{
    return true;
}

ZEND_METHOD(YarlDeploymentManager, getStatus)
{
    YDManagerCall::run(GET_STATUS, INTERNAL_FUNCTION_PARAM_PASSTHRU, noArguments, [&](YDManagerCall& call) {
        const QByteArray answer = call.send();
        if (answer.isNull())
            return false;
        const bool on = !call.successfulResponse(answer).isNull();
        if (EG(exception))
            return false;
        RETVAL_LONG(on ? YD_STATUS_ON : YD_STATUS_OFF);
        return true;
    });
}

// A product object made from a product's values; false once the failure is raised.
static bool makeProductObject(const YDProductValues& product, zval* object)
{
    if (createDeploymentProductObject(product, object))
        return true;
    raiseAndLog(YD_ERROR_UNKNOWN, "Unable to create a product object for " + qtext(product.baseUrl));
    return false;
}

// A product object made from a decoded product; false once the failure is raised.
static bool makeProduct(zval* productValue, zval* object, YDProductValues& product)
{
    productFromZval(productValue, product);
    return makeProductObject(product, object);
}

// Puts a product object into the result keyed by base URL: a later product with the same
// base URL replaces an earlier one where that one stood.
static void addProduct(zval* products, const YDProductValues& product, zval* object)
{
    zend_symtable_update(Z_ARRVAL_P(products), product.baseUrl, object);
}

// The products of an answer the module's own reader took.
static bool readProducts(const std::vector<YDProductValues>& values, zval* return_value)
{
    array_init(return_value);
    for (const YDProductValues& product : values) {
        zval object;
        if (!makeProductObject(product, &object))
            return false;
        addProduct(return_value, product, &object);
    }
    return true;
}

// A products answer: every member value is a product object.
static bool isProductMap(HashTable* answer)
{
    zval* value;
    ZEND_HASH_FOREACH_VAL(answer, value) {
        if (Z_TYPE_P(value) != IS_ARRAY)
            return false;
    } ZEND_HASH_FOREACH_END();
    return true;
}

static bool hasMember(HashTable* answer, const char* name)
{
    return zend_hash_str_exists(answer, name, strlen(name));
}

// A getProducts that fails answers with the error envelope: a status false or 0, an error
// code and an error text.
static bool isErrorEnvelope(HashTable* answer)
{
    zval* status = zend_hash_str_find(answer, YDWireContract::STATUS, strlen(YDWireContract::STATUS));
    return status && !zend_is_true(status) && hasMember(answer, YDWireContract::ERROR_CODE)
        && hasMember(answer, YDWireContract::ERROR_STRING);
}

// The products of an answer that the module's own reader does not take, decoded once by
// json_decode: an error envelope among them.
static bool decodeProducts(YDManagerCall& call, const QByteArray& answer, zval* return_value)
{
    YDZval products;
    jsonToPhp(answer, products.get());
    if (EG(exception))
        return false;
    if (Z_TYPE_P(products.get()) != IS_ARRAY) {
        call.raiseBadAnswer("the products are not a JSON object");
        return false;
    }
    if (!isProductMap(Z_ARRVAL_P(products.get()))) {
        if (isErrorEnvelope(Z_ARRVAL_P(products.get())))
            call.successfulResponse(products.get()); // raises the envelope's code and text
        else
            call.raiseBadAnswer("the answer is neither a product map nor an error envelope", YD_ERROR_SCHEMA);
        return false;
    }
    array_init(return_value);
    zval* productValue;
    ZEND_HASH_FOREACH_VAL(Z_ARRVAL_P(products.get()), productValue) {
        YDProductValues product;
        zval object;
        if (!makeProduct(productValue, &object, product))
            return false;
        addProduct(return_value, product, &object);
    } ZEND_HASH_FOREACH_END();
    return true;
}

ZEND_METHOD(YarlDeploymentManager, getProducts)
{
    YDManagerCall::run(GET_PRODUCTS, INTERNAL_FUNCTION_PARAM_PASSTHRU, noArguments, [&](YDManagerCall& call) {
        const QByteArray answer = call.send();
        if (answer.isNull())
            return false;
        // An envelope, the daemon's failure, is told first: it never meets the reader.
        std::vector<YDProductValues> products;
        if (!YDWireContract::startsAsEnvelope(answer) && YDProductsReader::read(answer, products))
            return readProducts(products, return_value);
        return decodeProducts(call, answer, return_value);
    });
}

// Sends a request whose successful answer carries a data object and keeps that object in
// data; false once the failure is raised.
static bool answerData(YDManagerCall& call, const ProtocolRequestArgsList& args, const char* missingData, YDZval& data)
{
    const QByteArray answer = call.send(args);
    if (answer.isNull())
        return false;
    YDPHPRequestResponse response = call.successfulResponse(answer);
    if (response.isNull())
        return false;
    zval* received = response.getData();
    if (!received || Z_TYPE_P(received) != IS_ARRAY) {
        call.raiseBadAnswer(missingData);
        return false;
    }
    ZVAL_COPY(data.get(), received);
    return true;
}

// The argument list of the commands that name an application: its id as a JSON string.
static ProtocolRequestArgsList productIdArgument(zend_string* id)
{
    ProtocolRequestArgsList args;
    const QString text = QString::fromUtf8(ZSTR_VAL(id), ZSTR_LEN(id));
    args.append(qMakePair(QString::fromLatin1(YDWireContract::PRODUCT_ID), jsonAsciiString(text)));
    return args;
}

// Parses the one application id ("s") of getProductById, rollback and remove into id.
static auto idParser(zend_execute_data* execute_data, zend_string*& id)
{
    return [execute_data, &id] {
        ZEND_PARSE_PARAMETERS_START(1, 1)
            Z_PARAM_STR(id)
        ZEND_PARSE_PARAMETERS_END_EX(return false);
        return true;
    };
}

ZEND_METHOD(YarlDeploymentManager, getProductById)
{
    zend_string* id = nullptr;
    YDManagerCall::run(GET_PRODUCT_BY_ID, INTERNAL_FUNCTION_PARAM_PASSTHRU, idParser(execute_data, id),
                       [&](YDManagerCall& call) {
        YDZval data;
        YDProductValues product;
        return answerData(call, productIdArgument(id), "the answer carries no product object", data)
            && makeProduct(data.get(), return_value, product);
    });
}

ZEND_METHOD(YarlDeploymentManager, getApplicationById)
{
    YDebug::yDebug1(YD_LOG) << "YarlDeploymentManager::" << "getApplicationById" << "API called" << endl;
    zend_string* id;
    ZEND_PARSE_PARAMETERS_START(1, 1)
        Z_PARAM_STR(id)
    ZEND_PARSE_PARAMETERS_END();
    (void)id; // the daemon has no command that fetches one version by id

    if (!createDeploymentApplicationObject(YDVersionValues(), return_value))
        RETURN_FALSE;
}

ZEND_METHOD(YarlDeploymentManager, getNodes)
{
    YDManagerCall::run(GET_NODES, INTERNAL_FUNCTION_PARAM_PASSTHRU, noArguments, [&](YDManagerCall& call) {
        const QByteArray answer = call.send();
        if (answer.isNull())
            return false;
        YDPHPRequestResponse response = call.successfulResponse(answer);
        if (response.isNull())
            return false;
        QString reason;
        if (YDNodesReader::read(response.getData(), return_value, reason))
            return true;
        call.raiseBadAnswer(reason);
        return false;
    });
}

// A command whose answer is only an envelope: true when the daemon reports success.
static bool runCommand(YDManagerCall& call, const ProtocolRequestArgsList& args, zval* return_value)
{
    const QByteArray answer = call.send(args);
    if (answer.isNull() || call.successfulResponse(answer).isNull())
        return false;
    RETVAL_TRUE;
    return true;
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
        return !EG(exception);
    YDebug::yDebugError(YD_LOG) << "Unable to call getPath() on a package object" << endl;
    return false;
}

// The request of "stage": the path and the two parameter arrays as JSON. False when a
// value cannot be encoded (the failure is raised): nothing is sent then.
static bool stageArguments(zval* path, zval* yarlParams, zval* userParams, ProtocolRequestArgsList& args)
{
    const std::pair<const char*, zval*> values[] = {
        {YDWireContract::PACKAGE_PATH, path},
        {YDWireContract::YARL_PARAMS, yarlParams},
        {YDWireContract::USER_PARAMS, userParams}};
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
    YDZval path;
    callGetPath(package, path.get());
    if (EG(exception))
        return false; // getPath() threw: the exception reaches the script, nothing is sent.
    if (Z_TYPE_P(path.get()) != IS_STRING || packageFileAllowed(Z_STR_P(path.get())))
        return true;
    raiseAndLog(YD_ERROR_FILE_ERROR, QString("Package file %1 is outside the allowed paths of open_basedir")
                                         .arg(QString::fromLocal8Bit(Z_STRVAL_P(path.get()), int(Z_STRLEN_P(path.get())))));
    return false;
}

ZEND_METHOD(YarlDeploymentManager, stage)
{
    zval* package;
    zval* yarlParams;
    zval* userParams;
    zval* unused = nullptr;
    auto parse = [&] {
        ZEND_PARSE_PARAMETERS_START(3, 4)
            Z_PARAM_ZVAL(package)
            Z_PARAM_ARRAY(yarlParams)
            Z_PARAM_ARRAY(userParams)
            Z_PARAM_OPTIONAL
            Z_PARAM_ZVAL(unused)
        ZEND_PARSE_PARAMETERS_END_EX(return false);
        return true;
    };
    auto allowed = [&] { return stagedPackageAllowed(ZEND_CALL_ARG(execute_data, 1)); };
    YDManagerCall::run(STAGE, INTERNAL_FUNCTION_PARAM_PASSTHRU, allowed, parse, [&](YDManagerCall& call) {
        YDZval path;
        if (!packagePath(package, path.get()))
            return false;
        if (Z_TYPE_P(path.get()) == IS_STRING && memchr(Z_STRVAL_P(path.get()), 0, Z_STRLEN_P(path.get()))) {
            zend_argument_value_error(1, "must not contain any null bytes");
            return false;
        }
        ProtocolRequestArgsList args;
        if (!stageArguments(path.get(), yarlParams, userParams, args))
            return false;
        YDZval data;
        if (!answerData(call, args, "the answer carries no version object", data))
            return false;
        YDVersionValues version;
        applicationFromZval(data.get(), version);
        if (createDeploymentApplicationObject(version, return_value))
            return true;
        raiseAndLog(YD_ERROR_UNKNOWN, "Unable to create an application object for version " + qtext(version.version));
        return false;
    });
}

ZEND_METHOD(YarlDeploymentManager, activate)
{
    zend_string* id = nullptr;
    bool execRunOnceScripts = false;
    auto parse = [&] {
        ZEND_PARSE_PARAMETERS_START(1, 2)
            Z_PARAM_STR(id)
            Z_PARAM_OPTIONAL
            Z_PARAM_BOOL(execRunOnceScripts)
        ZEND_PARSE_PARAMETERS_END_EX(return false);
        return true;
    };
    YDManagerCall::run(ACTIVATE, INTERNAL_FUNCTION_PARAM_PASSTHRU, parse, [&](YDManagerCall& call) {
        ProtocolRequestArgsList args = productIdArgument(id);
        args.append(qMakePair(QString::fromLatin1(YDWireContract::EXEC_RUN_ONCE_SCRIPTS),
                              QString::number(execRunOnceScripts ? 1 : 0)));
        return runCommand(call, args, return_value);
    });
}

// rollback and remove: one id, parsed once the connection is open.
static void runIdCommand(INTERNAL_FUNCTION_PARAMETERS, const YDManagerCommand& command)
{
    zend_string* id = nullptr;
    YDManagerCall::run(command, INTERNAL_FUNCTION_PARAM_PASSTHRU, idParser(execute_data, id), [&](YDManagerCall& call) {
        return runCommand(call, productIdArgument(id), return_value);
    });
}

ZEND_METHOD(YarlDeploymentManager, rollback)
{
    runIdCommand(INTERNAL_FUNCTION_PARAM_PASSTHRU, ROLLBACK);
}

ZEND_METHOD(YarlDeploymentManager, remove)
{
    runIdCommand(INTERNAL_FUNCTION_PARAM_PASSTHRU, REMOVE);
}
