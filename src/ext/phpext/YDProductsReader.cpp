#include "YDProductsReader.h"

#include "JsonException.h"
#include "YDWireContract.h"

#include <QByteArrayView>
#include <climits>
#include <cstring>

namespace {

// Thrown by a callback at the first thing the reader does not take.
struct UnusualAnswer
{
};

// The members of product and version objects, one bit each.
enum Member : unsigned {
    OTHER = 0,
    BASE_URL = 1,
    NAME = 2,
    VERSIONS = 4,
    VERSION = 8,
    STATUS = 16,
    LAST_UPDATED = 32,
    USER_PARAMS = 64,
    YD_PARAMS = 128,
};
const unsigned PRODUCT_MEMBERS = BASE_URL | NAME | VERSIONS;
const unsigned VERSION_MEMBERS = BASE_URL | NAME | VERSION | STATUS | LAST_UPDATED | USER_PARAMS | YD_PARAMS;
// Members whose values the parser hands over as JSON text: the integers are checked on
// their text, the parameter sets are not used.
const unsigned RAW_VERSION_MEMBERS = STATUS | LAST_UPDATED | USER_PARAMS | YD_PARAMS;

struct MemberName
{
    std::string_view name;
    Member member;
};
using W = YDWireContract;
const MemberName PRODUCT_MEMBER_NAMES[] = {{W::BASE_URL, BASE_URL}, {W::NAME, NAME}, {W::PRODUCT_VERSIONS, VERSIONS}};
const MemberName VERSION_MEMBER_NAMES[] = {
    {W::BASE_URL, BASE_URL}, {W::NAME, NAME}, {W::VERSION, VERSION}, {W::VERSION_STATUS, STATUS},
    {W::VERSION_LAST_UPDATED, LAST_UPDATED}, {W::VERSION_USER_PARAMS, USER_PARAMS}, {W::VERSION_YD_PARAMS, YD_PARAMS}};

template <size_t N>
unsigned memberNamed(std::string_view key, const MemberName (&names)[N])
{
    for (const MemberName& candidate : names) {
        if (key == candidate.name)
            return candidate.member;
    }
    return OTHER;
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The code unit of the \u escape at p (its backslash), or -1.
long escapedUnit(const char* p, const char* end)
{
    if (end - p < 6 || p[1] != 'u')
        return -1;
    bool ok = false;
    const ushort unit = QByteArrayView(p + 2, 4).toUShort(&ok, 16);
    return ok ? unit : -1;
}

bool isHighSurrogate(long unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool isLowSurrogate(long unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// True when an escape \uD800 to \uDFFF stands without its partner: json_decode refuses
// it, the parser writes its three bytes. Backslashes occur only in strings (elsewhere the
// parser fails anyway), each starting an escape, so one pass from the start finds them.
bool hasUnpairedSurrogateEscape(const char* p, const char* end)
{
    while ((p = static_cast<const char*>(std::memchr(p, '\\', size_t(end - p))))) {
        const long unit = escapedUnit(p, end);
        if (isLowSurrogate(unit))
            return true;
        if (isHighSurrogate(unit)) {
            if (!isLowSurrogate(escapedUnit(p + 6, end)))
                return true;
            p += 12;
        } else {
            p += unit < 0 ? 2 : 6;
        }
        if (p >= end)
            break;
    }
    return false;
}

// True when json_decode reads the raw JSON value as the parser does. A string is one
// token; elsewhere the parser takes a '-' without digits for 0, which json_decode refuses
// (a '-' inside a string of a list or object may give a false alarm: the answer then
// goes the general way, which is never wrong).
bool rawValueAgrees(const char* text, int length)
{
    if (length > 0 && text[0] == '"')
        return true;
    const char* const end = text + length;
    for (const char* p = text; (p = static_cast<const char*>(std::memchr(p, '-', size_t(end - p)))); ++p) {
        if (p + 1 == end || !isDigit(p[1]))
            return false;
    }
    return true;
}

// The integer a raw JSON value stands for. Only a plain integer is taken: within 32 bits
// (the parser has checked that), not "-" alone, without fraction or exponent.
zend_long integerValue(const char* text, int length)
{
    const char* p = text;
    const char* const end = text + length;
    const bool negative = p < end && *p == '-';
    if (negative)
        ++p;
    if (p == end)
        throw UnusualAnswer();
    zend_long value = 0;
    for (; p < end; ++p) {
        if (!isDigit(*p))
            throw UnusualAnswer();
        value = value * 10 + (*p - '0');
    }
    return negative ? -value : value;
}

void setText(zend_string*& slot, const char* text, int length)
{
    zend_string_release(slot);
    slot = stringMemberText(text, size_t(length));
}

} // namespace

bool YDProductsReader::read(const QByteArray& answer, std::vector<YDProductValues>& products)
{
    const char* const begin = answer.constData();
    const qsizetype size = answer.size();
    // What the parser would read apart from json_decode, checked on the whole text: the
    // parser takes a form feed for a blank and does not check UTF-8.
    if (size > INT_MAX || std::memchr(begin, '\f', size_t(size)) || !QByteArrayView(answer).isValidUtf8()
        || hasUnpairedSurrogateEscape(begin, begin + size))
        return false;

    QByteArray text(begin, size); // the parser writes into its text; the answer stays as it is
    YDProductsReader reader(products);
    try {
        reader.parse(text.data(), int(size));
        return true;
    } catch (const UnusualAnswer&) {
    } catch (const JsonException&) {
    }
    products.clear();
    return false;
}

YDProductsReader::YDProductsReader(std::vector<YDProductValues>& products) : JsonParser(false), _products(products)
{
}

void YDProductsReader::unusual()
{
    throw UnusualAnswer();
}

void YDProductsReader::noteMember(unsigned member, unsigned& seen)
{
    if (member == OTHER)
        return;
    if (seen & member)
        unusual();
    seen |= member;
}

void YDProductsReader::onKey(char* key, int length)
{
    const std::string_view name(key, size_t(length));
    switch (_level) {
    case IN_ANSWER:
        if (!_productKeys.insert(name).second)
            unusual();
        break;
    case IN_PRODUCT:
        _member = memberNamed(name, PRODUCT_MEMBER_NAMES);
        noteMember(_member, _productMembers);
        if (_member == OTHER)
            useAsJson();
        break;
    case IN_VERSIONS:
        if (!_versionKeys.insert(name).second)
            unusual();
        break;
    case IN_VERSION:
        _member = memberNamed(name, VERSION_MEMBER_NAMES);
        noteMember(_member, _versionMembers);
        if (_member == OTHER || (_member & RAW_VERSION_MEMBERS))
            useAsJson();
        break;
    default:
        unusual();
    }
}

void YDProductsReader::onString(char* text, int length)
{
    if (_level == IN_PRODUCT)
        readProductMember(text, length);
    else if (_level == IN_VERSION)
        readVersionMember(text, length);
    else
        unusual();
}

void YDProductsReader::readProductMember(char* text, int length)
{
    switch (_member) {
    case BASE_URL:
        setText(_product.baseUrl, text, length);
        break;
    case NAME:
        setText(_product.name, text, length);
        break;
    case OTHER:
        if (!rawValueAgrees(text, length))
            unusual();
        break;
    default:
        unusual();
    }
}

void YDProductsReader::readVersionMember(char* text, int length)
{
    switch (_member) {
    case BASE_URL:
        setText(_version.baseUrl, text, length);
        break;
    case NAME:
        setText(_version.name, text, length);
        break;
    case VERSION:
        setText(_version.version, text, length);
        break;
    case STATUS:
        _version.status = integerValue(text, length);
        break;
    case LAST_UPDATED:
        _version.lastUpdated = integerValue(text, length);
        break;
    default: // the parameter sets and members no object shows
        if (!rawValueAgrees(text, length))
            unusual();
    }
}

void YDProductsReader::onObjectStart()
{
    switch (_level) {
    case OUTSIDE:
        _level = IN_ANSWER;
        break;
    case IN_ANSWER:
        _productMembers = 0;
        _level = IN_PRODUCT;
        break;
    case IN_PRODUCT: // versions keyed by version
        if (_member != VERSIONS)
            unusual();
        _versionKeys.clear();
        _level = IN_VERSIONS;
        break;
    case IN_VERSIONS:
        _versionMembers = 0;
        _level = IN_VERSION;
        break;
    default:
        unusual();
    }
}

void YDProductsReader::onArrayStart()
{
    if (_level != IN_PRODUCT || _member != VERSIONS)
        unusual();
    _level = IN_VERSIONS;
}

void YDProductsReader::onObjectEnd()
{
    switch (_level) {
    case IN_VERSION:
        finishVersion();
        _level = IN_VERSIONS;
        break;
    case IN_VERSIONS:
        _level = IN_PRODUCT;
        break;
    case IN_PRODUCT:
        finishProduct();
        _level = IN_ANSWER;
        break;
    default:
        _level = OUTSIDE;
    }
}

void YDProductsReader::onArrayEnd()
{
    _level = IN_PRODUCT; // only a list of versions gets here
}

void YDProductsReader::finishVersion()
{
    if (_versionMembers != VERSION_MEMBERS)
        unusual();
    YDVersionValues version(std::move(_version));
    if (ZSTR_LEN(version.baseUrl) > 0) // as productFromZval, a version without base URL is left out
        _product.versions.push_back(std::move(version));
}

void YDProductsReader::finishProduct()
{
    if (_productMembers != PRODUCT_MEMBERS)
        unusual();
    _products.push_back(std::move(_product));
}
