// YarlDeploymentPackage: a deployment package file, read through its package handler.
#include "YarlDeploymentPackage.h"

#include "PhpObjectSupport.h"
#include "YDErrorCode.h"
#include "YDGuardedCall.h"
#include "YDPackageHandler.h"
#include "YDPackageObjectData.h"
#include "php_yarl_deployment.h"

bool packageFileAllowed(const zend_string* path)
{
    // A NUL byte would let the check see another path than the one that is used.
    if (PG(open_basedir) && *PG(open_basedir) && strlen(ZSTR_VAL(path)) != ZSTR_LEN(path))
        return false;
    return php_check_open_basedir(ZSTR_VAL(path)) == 0;
}

ZEND_METHOD(YarlDeploymentPackage, __construct)
{
    zend_string* packageFile;
    // A path with a NUL byte would name another file than the script gave.
    ZEND_PARSE_PARAMETERS_START(1, 1)
        Z_PARAM_PATH_STR(packageFile)
    ZEND_PARSE_PARAMETERS_END();
    if (!requireObject(ZEND_THIS, "YarlDeploymentPackage"))
        return;
    if (ZSTR_LEN(packageFile) == 0) {
        raiseAndLog(YD_ERROR_INVALID_PARAMETER, QStringLiteral("Empty package file"));
        return;
    }

    runGuardedMethod("YarlDeploymentPackage::__construct", return_value, [&] {
        const QString path = QString::fromLocal8Bit(ZSTR_VAL(packageFile), ZSTR_LEN(packageFile));
        YDebug::yDebug3(YD_LOG) << "YarlDeploymentPackage: new object instantiated for" << path << endl;
        // No unzip directory: the handler extracts in-process and starts no program.
        auto* handler = new YDPackageHandler(path, QString());
        if (!packageFileAllowed(packageFile))
            handler->refuseReading(QStringLiteral("open_basedir restriction in effect"));
        auto* data = new YDPackageObjectData(handler);
        add_property_str(ZEND_THIS, PACKAGE_FILE_MEMBER, zend_string_copy(packageFile));
        zend_resource* resource = zend_register_resource(data, YD_PACKAGE_DATATYPE);
        add_property_resource(ZEND_THIS, PACKAGE_OBJECT_DATA_MEMBER, resource);
        return true;
    });
}

// The handler behind the object; null, with the failure raised, when the object has none.
static YDPackageHandler* packageHandler(zval* self)
{
    auto* data = static_cast<YDPackageObjectData*>(fetchObjectData(self, YD_PACKAGE_DATATYPE, YD_PACKAGE_DATATYPE_NAME));
    return data ? data->getPackageHandler() : nullptr;
}

ZEND_METHOD(YarlDeploymentPackage, getPath)
{
    returnPropertyCopy(ZEND_THIS, PACKAGE_FILE_MEMBER, return_value);
}

// The icon is binary: its bytes go to the script as they are, NUL bytes included.
static void addBytes(zval* array, const char* key, const QByteArray& bytes)
{
    add_assoc_stringl(array, key, bytes.constData(), bytes.size());
}

// Whatever the handler holds, also after a failed read: validate() reports failures.
ZEND_METHOD(YarlDeploymentPackage, getInfo)
{
    runGuardedMethod("YarlDeploymentPackage::getInfo", return_value, [&] {
        YDPackageHandler* handler = packageHandler(ZEND_THIS);
        if (!handler)
            return false;
        array_init(return_value);
        addBytes(return_value, "name", handler->getApplicationName().toUtf8());
        addBytes(return_value, "version", handler->getApplicationVersion().toUtf8());
        addBytes(return_value, "icon", handler->getApplicationIcon());
        addBytes(return_value, "eulaContent", handler->getApplicationEulaUtf8());
        zval userData;
        array_init(&userData);
        add_assoc_zval(return_value, "userData", &userData);
        return true;
    });
}

ZEND_METHOD(YarlDeploymentPackage, validate)
{
    runGuardedMethod("YarlDeploymentPackage::validate", return_value, [&] {
        YDPackageHandler* handler = packageHandler(ZEND_THIS);
        if (!handler)
            return false;
        if (handler->initData()) {
            RETVAL_TRUE;
            return true;
        }

        // The path as the script sees it now; a value of another type is converted like PHP does.
        zend_string* packageFile = propertyAsString(ZEND_THIS, PACKAGE_FILE_MEMBER);
        const QString path = QString::fromLocal8Bit(ZSTR_VAL(packageFile), ZSTR_LEN(packageFile));
        zend_string_release(packageFile);
        raiseAndLog(handler->errorCode(), QString("Error reading package file %1. %2").arg(path, handler->errorString()));
        return false;
    });
}

ZEND_METHOD(YarlDeploymentPackage, getPrerequisites)
{
    runGuardedMethod("YarlDeploymentPackage::getPrerequisites", return_value, [&] {
        YDPackageHandler* handler = packageHandler(ZEND_THIS);
        if (handler)
            setUtf8String(return_value, handler->getPrerequisites());
        return handler != nullptr;
    });
}

// The form description lines in order, with the empty line after each parameter's block.
ZEND_METHOD(YarlDeploymentPackage, getRequiredParams)
{
    runGuardedMethod("YarlDeploymentPackage::getRequiredParams", return_value, [&] {
        YDPackageHandler* handler = packageHandler(ZEND_THIS);
        if (!handler)
            return false;
        const QStringList lines = handler->getPackageParameters();
        array_init_size(return_value, uint32_t(lines.size()));
        for (const QString& line : lines) {
            zval value;
            setUtf8String(&value, line);
            add_next_index_zval(return_value, &value);
        }
        return true;
    });
}
