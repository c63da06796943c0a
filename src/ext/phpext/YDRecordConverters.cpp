#include "YDRecordConverters.h"

#include "YDWireContract.h"
#include "php_yarl_deployment.h"

#include <QStringDecoder>
#include <utility>

namespace {

using W = YDWireContract;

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

const char UTF8_BYTE_ORDER_MARK[] = "\xEF\xBB\xBF";
const size_t MARK_LENGTH = sizeof UTF8_BYTE_ORDER_MARK - 1;

bool startsWithByteOrderMark(const char* bytes, size_t length)
{
    return length >= MARK_LENGTH && memcmp(bytes, UTF8_BYTE_ORDER_MARK, MARK_LENGTH) == 0;
}

// A member's text: a string as it is; a number as PHP writes it; anything else (a list,
// an object, null) gives an empty text. Texts have always been read as the system's 8-bit
// encoding, UTF-8, and that reading drops one leading byte order mark: so does this.
zend_string* text(zval* member)
{
    if (!member || Z_TYPE_P(member) == IS_ARRAY || Z_TYPE_P(member) == IS_OBJECT || Z_TYPE_P(member) == IS_NULL)
        return ZSTR_EMPTY_ALLOC();
    zend_string* bytes = zval_get_string(member);
    if (!startsWithByteOrderMark(ZSTR_VAL(bytes), ZSTR_LEN(bytes)))
        return bytes;
    zend_string* unmarked = zend_string_init(ZSTR_VAL(bytes) + MARK_LENGTH, ZSTR_LEN(bytes) - MARK_LENGTH, false);
    zend_string_release(bytes);
    return unmarked;
}

zend_long number(zval* member)
{
    return member ? zval_get_long(member) : 0;
}

// Puts text in place of an empty text.
void fill(zend_string*& slot, zend_string* text)
{
    zend_string_release(slot);
    slot = text;
}

} // namespace

YDVersionValues::YDVersionValues()
    : name(ZSTR_EMPTY_ALLOC()), version(ZSTR_EMPTY_ALLOC()), baseUrl(ZSTR_EMPTY_ALLOC())
{
}

YDVersionValues::YDVersionValues(YDVersionValues&& other) noexcept
    : name(std::exchange(other.name, ZSTR_EMPTY_ALLOC())), version(std::exchange(other.version, ZSTR_EMPTY_ALLOC())),
      baseUrl(std::exchange(other.baseUrl, ZSTR_EMPTY_ALLOC())), status(other.status), lastUpdated(other.lastUpdated)
{
}

YDVersionValues::~YDVersionValues()
{
    zend_string_release(name);
    zend_string_release(version);
    zend_string_release(baseUrl);
}

YDProductValues::YDProductValues() : baseUrl(ZSTR_EMPTY_ALLOC()), name(ZSTR_EMPTY_ALLOC())
{
}

YDProductValues::YDProductValues(YDProductValues&& other) noexcept
    : baseUrl(std::exchange(other.baseUrl, ZSTR_EMPTY_ALLOC())), name(std::exchange(other.name, ZSTR_EMPTY_ALLOC())),
      versions(std::move(other.versions))
{
}

YDProductValues::~YDProductValues()
{
    zend_string_release(baseUrl);
    zend_string_release(name);
}

bool applicationFromZval(zval* version, YDVersionValues& values)
{
    MemberReader reader(version);
    zval* baseUrl = reader.find(W::BASE_URL);
    zval* name = reader.find(W::NAME);
    zval* versionText = reader.find(W::VERSION);
    zval* status = reader.find(W::VERSION_STATUS);
    zval* lastUpdated = reader.find(W::VERSION_LAST_UPDATED);
    reader.find(W::VERSION_USER_PARAMS);
    reader.find(W::VERSION_YD_PARAMS);
    if (reader.missing())
        return false;

    fill(values.baseUrl, text(baseUrl));
    fill(values.name, text(name));
    fill(values.version, text(versionText));
    values.status = int(number(status)); // a status has always been an int
    values.lastUpdated = number(lastUpdated);
    return true;
}

bool productFromZval(zval* product, YDProductValues& values)
{
    MemberReader reader(product);
    zval* baseUrl = reader.find(W::BASE_URL);
    zval* name = reader.find(W::NAME);
    zval* versions = reader.find(W::PRODUCT_VERSIONS);
    if (reader.missing())
        return false;

    fill(values.baseUrl, text(baseUrl));
    fill(values.name, text(name));
    if (Z_TYPE_P(versions) == IS_ARRAY) {
        values.versions.reserve(zend_hash_num_elements(Z_ARRVAL_P(versions)));
        zval* decoded;
        ZEND_HASH_FOREACH_VAL(Z_ARRVAL_P(versions), decoded) {
            YDVersionValues version;
            if (applicationFromZval(decoded, version) && ZSTR_LEN(version.baseUrl) > 0)
                values.versions.push_back(std::move(version));
        } ZEND_HASH_FOREACH_END();
    }
    return true;
}

zend_string* stringMemberText(const char* bytes, size_t length)
{
    if (startsWithByteOrderMark(bytes, length))
        return zend_string_init(bytes + MARK_LENGTH, length - MARK_LENGTH, false);
    // json_decode gives the one empty string for "", a new string otherwise.
    return length == 0 ? ZSTR_EMPTY_ALLOC() : zend_string_init(bytes, length, false);
}

QString qtext(const zend_string* text)
{
    // A mark still at the start was not the one the reading dropped: keep it.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    return utf8.decode(QByteArrayView(ZSTR_VAL(text), qsizetype(ZSTR_LEN(text))));
}
