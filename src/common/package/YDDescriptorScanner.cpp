#include "YDDescriptorScanner.h"

#include "YDDescriptorBuilder.h"

#include <QByteArrayAlgorithms>
#include <cstring>

namespace {

// What each byte can be, one bit per class, so that the loops over names and plain text
// test a byte with one look-up.
enum ByteClass : unsigned char { SPACE = 1, NAME_START = 2, NAME = 4, PLAIN_TEXT = 8 };

struct ByteClasses
{
    unsigned char of[256] = {};
    constexpr ByteClasses()
    {
        for (int c = 0x20; c < 0x7F; ++c) {
            if (c != '&' && c != '<' && c != ']')
                of[c] |= PLAIN_TEXT;
            const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
            if (letter)
                of[c] |= NAME_START;
            if (letter || (c >= '0' && c <= '9') || c == '.' || c == '-')
                of[c] |= NAME;
        }
        for (char c : {' ', '\t', '\n', '\r'})
            of[static_cast<unsigned char>(c)] |= SPACE;
    }
};

constexpr ByteClasses BYTE_CLASSES;

bool is(char c, ByteClass byteClass)
{
    return BYTE_CLASSES.of[static_cast<unsigned char>(c)] & byteClass;
}

bool isSpace(char c)
{
    return is(c, SPACE);
}

bool isNameStart(char c)
{
    return is(c, NAME_START);
}

bool isNameChar(char c)
{
    return is(c, NAME);
}

bool onlySpace(std::string_view text)
{
    for (char c : text) {
        if (!isSpace(c))
            return false;
    }
    return true;
}

// Text that reads as it is written: printable ASCII without markup or references.
bool isPlain(std::string_view text)
{
    for (char c : text) {
        if (!is(c, PLAIN_TEXT))
            return false;
    }
    return true;
}

bool equalsIgnoringCase(std::string_view text, std::string_view expected)
{
    return text.size() == expected.size() && qstrnicmp(text.data(), expected.data(), text.size()) == 0;
}

// Characters XML allows, less those that XML or Qt may refuse or treat apart and that no
// descriptor needs (controls, noncharacters): such a text goes to the stream parser.
bool isPlainCharacter(char32_t c)
{
    if (c < 0x20)
        return c == '\t' || c == '\n' || c == '\r';
    return !(c >= 0x7F && c <= 0x9F) && !(c >= 0xD800 && c <= 0xDFFF) && !(c >= 0xFDD0 && c <= 0xFDEF)
        && (c & 0xFFFE) != 0xFFFE && c <= 0x10FFFF;
}

int digitValue(char digit, bool hex)
{
    if (digit >= '0' && digit <= '9')
        return digit - '0';
    if (hex && digit >= 'a' && digit <= 'f')
        return digit - 'a' + 10;
    if (hex && digit >= 'A' && digit <= 'F')
        return digit - 'A' + 10;
    return -1;
}

} // namespace

bool YDDescriptorScanner::scan(const QByteArray& xml, YDDescriptorBuilder& builder)
{
    return YDDescriptorScanner(xml, builder).document();
}

YDDescriptorScanner::YDDescriptorScanner(const QByteArray& xml, YDDescriptorBuilder& builder)
    : _at(xml.constData()), _end(xml.constData() + xml.size()), _builder(builder)
{
}

bool YDDescriptorScanner::document()
{
    skip("\xEF\xBB\xBF"); // the UTF-8 byte order mark
    if (!declaration() || !misc())
        return false;
    if (_end - _at < 2 || _at[0] != '<' || !isNameStart(_at[1]))
        return false;
    return elements() && misc() && _at == _end;
}

// <?xml version="1.0" encoding="UTF-8" standalone="yes"?>, encoding and standalone
// optional, or no declaration at all (UTF-8 then, too).
bool YDDescriptorScanner::declaration()
{
    if (!lookingAt("<?xml") || _end - _at < 6 || !isSpace(_at[5]))
        return true;
    _at += 5;
    std::string_view value;
    if (!pseudoAttribute("version", &value) || value != "1.0")
        return false;
    if (pseudoAttribute("encoding", &value) && !equalsIgnoringCase(value, "UTF-8"))
        return false;
    if (pseudoAttribute("standalone", &value) && value != "yes" && value != "no")
        return false;
    skipSpace();
    return skip("?>");
}

// One name="value" of the declaration after blanks; false, with the position unmoved, when
// the next one is not of that name.
bool YDDescriptorScanner::pseudoAttribute(std::string_view attributeName, std::string_view* value)
{
    const char* const start = _at;
    if (skipSpace() && skip(attributeName) && equals() && quoted(value))
        return true;
    _at = start;
    return false;
}

// Blanks, comments and processing instructions before and after the root element.
bool YDDescriptorScanner::misc()
{
    while (true) {
        skipSpace();
        if (lookingAt("<!--")) {
            if (!comment())
                return false;
        } else if (lookingAt("<?")) {
            if (!processingInstruction())
                return false;
        } else {
            return true;
        }
    }
}

// The root element and everything inside it, up to the root's end tag.
bool YDDescriptorScanner::elements()
{
    do {
        if (_at == _end)
            return false;
        const bool read = *_at != '<' ? text()
            : lookingAt("</")         ? endTag()
            : lookingAt("<!--")       ? comment()
            : lookingAt("<![CDATA[")  ? cdata()
            : lookingAt("<?")         ? processingInstruction()
                                      : startTag();
        if (!read)
            return false;
    } while (!_open.empty());
    return true;
}

bool YDDescriptorScanner::startTag()
{
    ++_at;
    const std::string_view elementName = name();
    if (elementName.empty() || !attributes())
        return false;
    const bool empty = skip("/");
    return skip(">") && reportElement(elementName, empty);
}

// The attributes of a start tag, each after blanks, checked and kept raw.
bool YDDescriptorScanner::attributes()
{
    _attributes.clear();
    while (true) {
        const bool spaced = skipSpace();
        if (_at == _end)
            return false;
        if (*_at == '>' || *_at == '/')
            return true;
        Attribute attribute;
        attribute.name = name();
        if (!spaced || attribute.name.empty() || !equals() || !quoted(&attribute.value)
            || (!isPlain(attribute.value) && !decode(attribute.value, ATTRIBUTE)))
            return false;
        for (const Attribute& other : _attributes) {
            if (other.name == attribute.name)
                return false;
        }
        _attributes.push_back(attribute);
    }
}

bool YDDescriptorScanner::reportElement(std::string_view elementName, bool empty)
{
    if (!_builder.startElement(widened(elementName)))
        return false;
    if (_builder.takesAttributes()) {
        for (const Attribute& attribute : _attributes) {
            decode(attribute.value, ATTRIBUTE);
            _builder.attribute(widened(attribute.name), decoded());
        }
    }
    if (empty)
        _builder.endElement();
    else
        _open.push_back(elementName);
    return true;
}

bool YDDescriptorScanner::endTag()
{
    _at += 2;
    const std::string_view elementName = name();
    skipSpace();
    if (elementName != _open.back() || !skip(">"))
        return false;
    _open.pop_back();
    _builder.endElement();
    return true;
}

// Character data up to the next markup. Blanks alone are no node to the builder: skipped.
bool YDDescriptorScanner::text()
{
    const void* const markup = memchr(_at, '<', size_t(_end - _at));
    if (!markup)
        return false;
    const std::string_view raw(_at, size_t(static_cast<const char*>(markup) - _at));
    _at += raw.size();
    if (onlySpace(raw))
        return true;
    return decode(raw, CONTENT) && _builder.characters(decoded(), false);
}

// <!-- ... -->, without "--" inside.
bool YDDescriptorScanner::comment()
{
    _at += 4;
    std::string_view body;
    return until("--", &body) && skip(">") && decode(body, RAW) && _builder.otherNode();
}

// <?target ...?>, the target not "xml" in any case: that is a misplaced declaration.
bool YDDescriptorScanner::processingInstruction()
{
    _at += 2;
    const std::string_view target = name();
    if (target.empty() || target.find(':') != std::string_view::npos || equalsIgnoringCase(target, "xml"))
        return false;
    std::string_view body;
    return until("?>", &body) && (body.empty() || isSpace(body.front())) && decode(body, RAW)
        && _builder.otherNode();
}

bool YDDescriptorScanner::cdata()
{
    _at += 9;
    std::string_view body;
    return until("]]>", &body) && decode(body, CDATA) && _builder.characters(decoded(), true);
}

// An ASCII name with at most one colon, between two parts: empty when there is none here.
std::string_view YDDescriptorScanner::name()
{
    const char* const start = _at;
    const auto part = [this] {
        if (_at == _end || !isNameStart(*_at))
            return false;
        do
            ++_at;
        while (_at != _end && isNameChar(*_at));
        return true;
    };
    if (!part())
        return {};
    if (_at != _end && *_at == ':') {
        ++_at;
        if (!part() || (_at != _end && *_at == ':'))
            return {};
    }
    return std::string_view(start, size_t(_at - start));
}

// True when there was at least one blank.
bool YDDescriptorScanner::skipSpace()
{
    const char* const start = _at;
    while (_at != _end && isSpace(*_at))
        ++_at;
    return _at != start;
}

bool YDDescriptorScanner::equals()
{
    skipSpace();
    if (!skip("="))
        return false;
    skipSpace();
    return true;
}

bool YDDescriptorScanner::lookingAt(std::string_view expected) const
{
    return size_t(_end - _at) >= expected.size() && memcmp(_at, expected.data(), expected.size()) == 0;
}

bool YDDescriptorScanner::skip(std::string_view expected)
{
    if (!lookingAt(expected))
        return false;
    _at += expected.size();
    return true;
}

bool YDDescriptorScanner::quoted(std::string_view* value)
{
    if (_at == _end || (*_at != '"' && *_at != '\''))
        return false;
    const void* const close = memchr(_at + 1, *_at, size_t(_end - _at - 1));
    if (!close)
        return false;
    *value = std::string_view(_at + 1, size_t(static_cast<const char*>(close) - _at - 1));
    _at = static_cast<const char*>(close) + 1;
    return true;
}

bool YDDescriptorScanner::until(std::string_view delimiter, std::string_view* body)
{
    const std::string_view rest(_at, size_t(_end - _at));
    const size_t found = rest.find(delimiter);
    if (found == std::string_view::npos)
        return false;
    *body = rest.substr(0, found);
    _at += found + delimiter.size();
    return true;
}

QStringView YDDescriptorScanner::widened(std::string_view asciiName)
{
    if (_name.size() < asciiName.size())
        _name.resize(asciiName.size());
    std::copy(asciiName.begin(), asciiName.end(), _name.begin());
    return QStringView(_name.data(), qsizetype(asciiName.size()));
}

// Decodes raw text into _text as XML reads it: UTF-8 to UTF-16; every line end ("\r\n",
// "\r", "\n") to "\n", and in an attribute value every literal blank to a space;
// references to their characters in content and attribute values. False for anything
// left to the stream parser. No character takes more UTF-16 units than it has bytes.
bool YDDescriptorScanner::decode(std::string_view raw, TextKind kind)
{
    if (_text.size() < raw.size())
        _text.resize(raw.size());
    char16_t* const begin = _text.data();
    char16_t* out = begin;
    const char* at = raw.data();
    const char* const end = at + raw.size();
    while (at != end) {
        while (at != end && is(*at, PLAIN_TEXT))
            *out++ = char16_t(*at++);
        if (at == end)
            break;
        const char c = *at;
        switch (c) {
        case '&':
            if (kind == CONTENT || kind == ATTRIBUTE) {
                if (!reference(at, end, out))
                    return false;
                continue;
            }
            break;
        case '<':
            if (kind == ATTRIBUTE)
                return false;
            break;
        case ']':
            if (kind == CONTENT && end - at >= 3 && at[1] == ']' && at[2] == '>')
                return false;
            break;
        case '\r':
            ++at;
            if (at != end && *at == '\n')
                ++at;
            *out++ = kind == ATTRIBUTE ? u' ' : u'\n';
            continue;
        case '\n':
        case '\t':
            *out++ = kind == ATTRIBUTE ? u' ' : char16_t(c);
            ++at;
            continue;
        default:
            if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) {
                if (!character(at, end, out))
                    return false;
                continue;
            }
        }
        *out++ = char16_t(c);
        ++at;
    }
    _textSize = out - begin;
    return true;
}

// &name; of a predefined entity, &#digits; or &#xhex; of a character.
bool YDDescriptorScanner::reference(const char*& at, const char* end, char16_t*& out)
{
    static const struct {
        std::string_view name;
        char16_t character;
    } PREDEFINED[] = {{"lt", u'<'}, {"gt", u'>'}, {"amp", u'&'}, {"quot", u'"'}, {"apos", u'\''}};
    const void* const semicolon = memchr(at, ';', size_t(end - at));
    if (!semicolon)
        return false;
    const std::string_view body(at + 1, size_t(static_cast<const char*>(semicolon) - at - 1));
    at = static_cast<const char*>(semicolon) + 1;
    for (const auto& entity : PREDEFINED) {
        if (body == entity.name) {
            *out++ = entity.character;
            return true;
        }
    }
    if (body.size() < 2 || body[0] != '#')
        return false;
    const bool hex = body[1] == 'x';
    const std::string_view digits = body.substr(hex ? 2 : 1);
    if (digits.empty())
        return false;
    char32_t codePoint = 0;
    for (char digit : digits) {
        const int value = digitValue(digit, hex);
        if (value < 0)
            return false;
        codePoint = codePoint * (hex ? 16 : 10) + char32_t(value);
        if (codePoint > 0x10FFFF)
            return false;
    }
    if (!isPlainCharacter(codePoint))
        return false;
    appendCodePoint(codePoint, out);
    return true;
}

// One character beyond ASCII in UTF-8, shortest form; controls and DEL are refused here too.
bool YDDescriptorScanner::character(const char*& at, const char* end, char16_t*& out)
{
    static const char32_t SMALLEST[] = {0, 0, 0x80, 0x800, 0x10000};
    const unsigned char lead = static_cast<unsigned char>(*at);
    const int length = lead >= 0xC2 && lead <= 0xDF ? 2
        : lead >= 0xE0 && lead <= 0xEF              ? 3
        : lead >= 0xF0 && lead <= 0xF4              ? 4
                                                    : 0;
    if (length == 0 || end - at < length)
        return false;
    char32_t codePoint = lead & (0x7F >> length);
    for (int i = 1; i < length; ++i) {
        const unsigned char next = static_cast<unsigned char>(at[i]);
        if ((next & 0xC0) != 0x80)
            return false;
        codePoint = (codePoint << 6) | (next & 0x3F);
    }
    if (codePoint < SMALLEST[length] || !isPlainCharacter(codePoint))
        return false;
    at += length;
    appendCodePoint(codePoint, out);
    return true;
}

void YDDescriptorScanner::appendCodePoint(char32_t codePoint, char16_t*& out)
{
    if (codePoint < 0x10000) {
        *out++ = char16_t(codePoint);
        return;
    }
    codePoint -= 0x10000;
    *out++ = char16_t(0xD800 + (codePoint >> 10));
    *out++ = char16_t(0xDC00 + (codePoint & 0x3FF));
}
