#include "JsonParser.h"

#include "JsonException.h"

#include <QtAlgorithms>
#include <QtEndian>

#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <string>

namespace {

const long long MAX_INT32 = 2147483647LL;

// Most characters tested are not blank: one comparison settles them.
bool isWhiteSpace(char c)
{
    return (unsigned char)c <= ' ' && (c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r');
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

int hexValue(char c)
{
    if (isDigit(c))
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The characters that end a run of string text taken as it is: the quote, the
// backslash and the control characters, which must not appear unescaped.
bool endsPlainText(unsigned char c)
{
    return c == '"' || c == '\\' || c < 0x20;
}

// The first character at or after p that ends plain string text, or end. Strings are
// most of a document's bytes, so they are scanned eight at a time: a byte is marked
// when it is a quote or a backslash (zero after the XOR) or is below 0x20. A borrow can
// mark bytes after the first marked one, never before it, so the lowest mark is exact.
char* skipPlainText(char* p, const char* end)
{
    const quint64 ones = 0x0101010101010101ULL;
    const quint64 highBits = 0x8080808080808080ULL;
    while (end - p >= 8) {
        const quint64 word = qFromLittleEndian<quint64>(p);
        const quint64 quotes = word ^ (ones * '"');
        const quint64 backslashes = word ^ (ones * '\\');
        const quint64 marks = (((quotes - ones) & ~quotes) | ((backslashes - ones) & ~backslashes)
                               | ((word - ones * 0x20) & ~word))
                              & highBits;
        if (marks)
            return p + qCountTrailingZeroBits(marks) / 8;
        p += 8;
    }
    while (p < end && !endsPlainText(*p))
        ++p;
    return p;
}

// The number's text is copied because the input buffer is not NUL-terminated, and
// converted in the C locale because the process's locale may use another decimal point.
double toDouble(const char* begin, const char* end)
{
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(0));
    const std::string text(begin, end);
    return strtod_l(text.c_str(), nullptr, cLocale);
}

// The three UTF-8 bytes of a high surrogate (U+D800 to U+DBFF) end at out.
bool endsWithHighSurrogate(const char* start, const char* out)
{
    if (out - start < 3)
        return false;
    const unsigned char b0 = out[-3], b1 = out[-2], b2 = out[-1];
    return b0 == 0xED && b1 >= 0xA0 && b1 <= 0xAF && b2 >= 0x80 && b2 <= 0xBF;
}

// Writes one UTF-16 code unit as UTF-8 at out. A low surrogate right after a high one
// replaces it by the four-byte form of the pair; an unpaired surrogate keeps its
// three-byte form. Never writes more bytes than the escape it came from occupied.
void writeUtf8(unsigned unit, const char* start, char*& out)
{
    if (unit >= 0xDC00 && unit <= 0xDFFF && endsWithHighSurrogate(start, out)) {
        const unsigned high = ((unsigned char)out[-3] & 0x0F) << 12 | ((unsigned char)out[-2] & 0x3F) << 6
                              | ((unsigned char)out[-1] & 0x3F);
        const unsigned codePoint = 0x10000 + ((high - 0xD800) << 10) + (unit - 0xDC00);
        out -= 3;
        *out++ = char(0xF0 | codePoint >> 18);
        *out++ = char(0x80 | (codePoint >> 12 & 0x3F));
        *out++ = char(0x80 | (codePoint >> 6 & 0x3F));
        *out++ = char(0x80 | (codePoint & 0x3F));
    } else if (unit < 0x80) {
        *out++ = char(unit);
    } else if (unit < 0x800) {
        *out++ = char(0xC0 | unit >> 6);
        *out++ = char(0x80 | (unit & 0x3F));
    } else {
        *out++ = char(0xE0 | unit >> 12);
        *out++ = char(0x80 | (unit >> 6 & 0x3F));
        *out++ = char(0x80 | (unit & 0x3F));
    }
}

} // namespace

JsonParser::JsonParser(bool phpCompatible)
    : _level(0), _phpCompatible(phpCompatible), _useAsJson(0), _end(nullptr), _rawLevel(0)
{
}

void JsonParser::fail()
{
    throw JsonException("Failed to parse JSON");
}

void JsonParser::parse(char* buf, int len)
{
    if (len < 0)
        fail();
    _end = buf + len;
    _level = 0;
    _rawLevel = 0;
    _useAsJson = 0;

    char* p = skipWiteSpaces(buf);
    if (p == _end)
        fail();
    if (_phpCompatible)
        p = parseValue(p);
    else if (*p == '[')
        p = parseArray(p + 1);
    else if (*p == '{')
        p = parseObject(p + 1);
    else
        fail();
    if (skipWiteSpaces(p) != _end)
        fail();
}

char* JsonParser::skipWiteSpaces(char* p)
{
    while (p < _end && isWhiteSpace(*p))
        ++p;
    return p;
}

char* JsonParser::parseValue(char* p)
{
    if (p >= _end)
        fail();
    switch (*p) {
    case '"':
        return _useAsJson ? parseStringAsJson(p + 1) : parseString(p + 1, 0);
    case '[':
        return parseArray(p + 1);
    case '{':
        return parseObject(p + 1);
    case 't':
        p = parseLiteral(p, "true");
        if (!_useAsJson)
            onTrue();
        return p;
    case 'f':
        p = parseLiteral(p, "false");
        if (!_useAsJson)
            onFalse();
        return p;
    case 'n':
        p = parseLiteral(p, "null");
        if (!_useAsJson)
            onNull();
        return p;
    default:
        if (*p == '-' || isDigit(*p))
            return parseNumber(p);
        fail();
    }
}

char* JsonParser::parseLiteral(char* p, const char* word)
{
    for (; *word; ++word, ++p) {
        if (p >= _end || *p != *word)
            fail();
    }
    return p;
}

char* JsonParser::parseNumber(char* p)
{
    char* const start = p;
    const bool negative = *p == '-';
    if (negative)
        ++p;

    // At most ten digits are accumulated: more can only overflow.
    char* const digits = p;
    long long value = 0;
    if (p < _end && *p == '0') {
        ++p;
    } else {
        for (; p < _end && isDigit(*p); ++p) {
            if (p - digits < 10)
                value = value * 10 + (*p - '0');
        }
    }
    if (p < _end && (*p == '.' || *p == 'e' || *p == 'E'))
        return parseDoubleTail(start, p);

    if (p - digits > 10 || value > (negative ? MAX_INT32 + 1 : MAX_INT32))
        fail();
    if (!_useAsJson)
        onLong(long(negative ? -value : value));
    return p;
}

char* JsonParser::parseDoubleTail(char* start, char* p)
{
    if (*p == '.')
        p = parseDigits(p + 1);
    if (p < _end && (*p == 'e' || *p == 'E')) {
        ++p;
        if (p < _end && (*p == '+' || *p == '-'))
            ++p;
        p = parseDigits(p);
    }
    if (!_useAsJson)
        onDouble(toDouble(start, p));
    return p;
}

char* JsonParser::parseDigits(char* p)
{
    if (p >= _end || !isDigit(*p))
        fail();
    while (p < _end && isDigit(*p))
        ++p;
    return p;
}

char* JsonParser::parseString(char* p, int isKey)
{
    char* const start = p;
    p = skipPlainText(p, _end);
    if (p == _end || *p != '"')
        return parseEscapedString(start, p, isKey);
    *p = '\0';
    reportString(start, int(p - start), isKey);
    return p + 1;
}

char* JsonParser::parseEscapedString(char* start, char* p, int isKey)
{
    // Up to the first escape the text stayed where it was; from here on, each run of
    // plain text moves down to where the unescaped text ends.
    char* out = p;
    while (p < _end && *p == '\\') {
        unsigned unit = 0;
        p = parseEscape(p + 1, unit);
        writeUtf8(unit, start, out);
        char* const plainEnd = skipPlainText(p, _end);
        std::memmove(out, p, size_t(plainEnd - p));
        out += plainEnd - p;
        p = plainEnd;
    }
    if (p == _end || *p != '"')
        fail();
    *out = '\0';
    reportString(start, int(out - start), isKey);
    return p + 1;
}

void JsonParser::reportString(char* text, int length, int isKey)
{
    if (isKey)
        onKey(text, length);
    else
        onString(text, length);
}

char* JsonParser::parseStringAsJson(char* p)
{
    p = skipPlainText(p, _end);
    while (p < _end && *p == '\\') {
        unsigned unit = 0;
        p = skipPlainText(parseEscape(p + 1, unit), _end);
    }
    if (p == _end || *p != '"')
        fail();
    return p + 1;
}

char* JsonParser::parseEscape(char* p, unsigned& unit)
{
    if (p >= _end)
        fail();
    switch (*p) {
    case '"': case '/': case '\\': unit = (unsigned char)*p; return p + 1;
    case 'b': unit = '\b'; return p + 1;
    case 'f': unit = '\f'; return p + 1;
    case 'n': unit = '\n'; return p + 1;
    case 'r': unit = '\r'; return p + 1;
    case 't': unit = '\t'; return p + 1;
    case 'u':
        if (_end - p <= 4)
            fail();
        unit = 0;
        for (int i = 1; i <= 4; ++i) {
            const int digit = hexValue(p[i]);
            if (digit < 0)
                fail();
            unit = unit << 4 | unsigned(digit);
        }
        return p + 5;
    default:
        fail();
    }
}

char* JsonParser::parseArray(char* p)
{
    p = skipWiteSpaces(p);
    if (p == _end)
        fail();
    if (!_useAsJson)
        onArrayStart();
    enterContainer();

    if (*p == ']') {
        ++p;
    } else {
        for (;;) {
            p = skipWiteSpaces(parseValue(p));
            if (p == _end)
                fail();
            if (*p == ']') {
                ++p;
                break;
            }
            if (*p != ',')
                fail();
            p = skipWiteSpaces(p + 1);
        }
    }

    leaveContainer();
    if (!_useAsJson)
        onArrayEnd();
    return p;
}

char* JsonParser::parseObject(char* p)
{
    p = skipWiteSpaces(p);
    if (p == _end)
        fail();
    if (!_useAsJson)
        onObjectStart();
    enterContainer();

    if (*p == '}') {
        ++p;
    } else {
        for (;;) {
            char separator = 0;
            p = parseMember(p, separator);
            if (separator == '}') {
                ++p;
                break;
            }
            if (separator != ',')
                fail();
            p = skipWiteSpaces(p + 1);
        }
    }

    leaveContainer();
    if (!_useAsJson)
        onObjectEnd();
    return p;
}

char* JsonParser::parseMember(char* p, char& separator)
{
    if (p >= _end || *p != '"')
        fail();
    const int rawBefore = _useAsJson;
    p = rawBefore ? parseStringAsJson(p + 1) : parseString(p + 1, 1);

    p = skipWiteSpaces(p);
    if (p == _end || *p != ':')
        fail();
    p = skipWiteSpaces(p + 1);

    char* const valueStart = p;
    p = parseValue(p);
    // The key's handler asked for this value as JSON text.
    char* rawValueEnd = nullptr;
    if (_useAsJson && !rawBefore) {
        onString(valueStart, int(p - valueStart));
        rawValueEnd = p;
    }
    _useAsJson = rawBefore;

    p = skipWiteSpaces(p);
    if (p == _end)
        fail();
    // The raw text may end right where the separator stands, so it is terminated only
    // once the separator has been read.
    separator = *p;
    if (rawValueEnd)
        *rawValueEnd = '\0';
    return p;
}

void JsonParser::enterContainer()
{
    if (_useAsJson)
        ++_rawLevel;
    else
        ++_level;
    if (_level + _rawLevel > MAX_DEPTH)
        fail();
}

void JsonParser::leaveContainer()
{
    if (_useAsJson)
        --_rawLevel;
    else
        --_level;
}
