#include "YDRecordConverters.h"

#include "php_yarl_deployment.h"

namespace {

// Looks up the members of one decoded object; the first missing one is logged.
class MemberReader
{
public:
    explicit MemberReader(zval* object) : _members(Z_TYPE_P(object) == IS_ARRAY ? Z_ARRVAL_P(object) : nullptr) {}

    zval* find(const char* name)
    {
        if (_missing)
            return nullptr;
        zval* member = _members ? zend_hash_str_find(_members, name, strlen(name)) : nullptr;
        if (!member) {
            YDebug::yDebugError(YD_LOG) << QString("Missing \"%1\" field in json").arg(QLatin1String(name)) << endl;
            _missing = true;
        }
        return member;
    }

    bool missing() const { return _missing; }

private:
    HashTable* _members;
    bool _missing = false;
};

// A member's text: a string's bytes as UTF-8; a number as PHP writes it; anything
// else (a list, an object, null) gives an empty text.
QString text(zval* member)
{
    if (!member || Z_TYPE_P(member) == IS_ARRAY || Z_TYPE_P(member) == IS_OBJECT || Z_TYPE_P(member) == IS_NULL)
        return QString();
    zend_string* bytes = zval_get_string(member);
    QString result = QString::fromLocal8Bit(ZSTR_VAL(bytes), ZSTR_LEN(bytes));
    zend_string_release(bytes);
    return result;
}

zend_long number(zval* member)
{
    return member ? zval_get_long(member) : 0;
}

} // namespace

YDApplicationVersion applicationFromZval(zval* version)
{
    MemberReader reader(version);
    QString baseUrl = text(reader.find("baseUrl"));
    QString name = text(reader.find("name"));
    QString versionText = text(reader.find("version"));
    zend_long status = number(reader.find("status"));
    zend_long lastUpdated = number(reader.find("lastUpdated"));
    // The parameter sets must be there, but no script object shows them: not decoded.
    reader.find("userParams");
    reader.find("ydParams");
    if (reader.missing())
        return YDApplicationVersion();

    YDApplicationVersion record;
    record.setBaseUrl(baseUrl);
    record.setName(name);
    record.setVersion(versionText);
    record.setStatus(int(status));
    record.setLastUpdated(time_t(lastUpdated));
    return record;
}

YDApplication productFromZval(zval* product)
{
    MemberReader reader(product);
    QString baseUrl = text(reader.find("baseUrl"));
    QString name = text(reader.find("name"));
    zval* versions = reader.find("versions");
    if (reader.missing())
        return YDApplication();

    YDApplication record(name, baseUrl);
    QList<YDApplicationVersion> converted;
    if (Z_TYPE_P(versions) == IS_ARRAY) {
        zval* version;
        ZEND_HASH_FOREACH_VAL(Z_ARRVAL_P(versions), version) {
            YDApplicationVersion entry = applicationFromZval(version);
            if (!entry.getBaseUrl().isEmpty()) // a version that did not convert is dropped
                converted.append(entry);
        } ZEND_HASH_FOREACH_END();
    }
    record.setApplicationVersions(converted);
    return record;
}
