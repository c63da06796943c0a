/*
 * Builds JSON string literals in three ways: as a QString, as UTF-8 bytes written straight into a
 * caller's buffer from Latin-1 text, and as an ASCII-only QString. controlEscape and the
 * COPIED_AS_IS table are shared, so the three agree on how control characters, quotes, backslashes
 * and the solidus are written.
 */
#include "JsonString.h"

#include <algorithm>
#include <array>

namespace {

// The escape of a control character (below 0x20), backslash included.
QLatin1StringView controlEscape(char16_t unit, char (&buffer)[6])
{
    static const char hexDigits[] = "0123456789ABCDEF";
    switch (unit) {
    case '\n': return QLatin1StringView("\\n");
    case '\r': return QLatin1StringView("\\r");
    case '\t': return QLatin1StringView("\\t");
    case '\f': return QLatin1StringView("\\f");
    case '\b': return QLatin1StringView("\\b");
    default:
        buffer[0] = '\\';
        buffer[1] = 'u';
        buffer[2] = '0';
        buffer[3] = '0';
        buffer[4] = hexDigits[unit >> 4];
        buffer[5] = hexDigits[unit & 0xF];
        // The view points into the caller's buffer, so it is used at once, while that buffer still
        // exists.
        return QLatin1StringView(buffer, 6);
    }
}

constexpr bool escapedWithBackslash(char16_t unit)
{
    return unit == '"' || unit == '\\' || unit == '/';
}

// The Latin-1 characters that a literal holds as they are, one byte each in UTF-8.
constexpr std::array<bool, 256> COPIED_AS_IS = [] {
    // Value-initialised to all false: control characters, the three backslash-escaped characters
    // and every byte from 0x80 up stay false and fall through to the other branches of
    // writeJsonString.
    std::array<bool, 256> copied{};
    for (char16_t unit = 0x20; unit < 0x80; ++unit)
        copied[unit] = !escapedWithBackslash(unit);
    return copied;
}();

} // namespace

QString jsonString(const QString& s)
{
    QString result;
    // Quotes plus one unit per character; escapes can still grow the string past this.
    result.reserve(s.size() + 2);
    result.append(QLatin1Char('"'));
    for (QChar c : s) {
        const char16_t unit = c.unicode();
        // Characters from 0x20 up, non-ASCII and lone surrogates included, are appended as the
        // same UTF-16 unit.
        if (unit >= 0x20) {
            if (escapedWithBackslash(unit))
                result.append(QLatin1Char('\\'));
            result.append(c);
            continue;
        }
        char buffer[6];
        result.append(controlEscape(unit, buffer));
    }
    result.append(QLatin1Char('"'));
    return result;
}

// Latin-1 beyond ASCII takes two bytes in UTF-8.
char* writeJsonString(char* out, QLatin1StringView text)
{
    *out++ = '"';
    for (const char c : text) {
        const uchar unit = uchar(c);
        // A byte from 0x80 up becomes two bytes, 0xE9 giving 0xC3 0xA9, and a control character up
        // to six. Those six bytes are why jsonStringMaxSize allows six per character.
        if (COPIED_AS_IS[unit]) {
            *out++ = c;
        } else if (unit >= 0x80) {
            *out++ = char(0xC0 | (unit >> 6));
            *out++ = char(0x80 | (unit & 0x3F));
        } else if (unit >= 0x20) {
            *out++ = '\\';
            *out++ = c;
        } else {
            char buffer[6];
            const QLatin1StringView escape = controlEscape(unit, buffer);
            // std::copy answers the end of what it wrote, so out moves past the escape.
            out = std::copy(escape.begin(), escape.end(), out);
        }
    }
    *out++ = '"';
    return out;
}

QString jsonAsciiString(const QString& s)
{
    QString result;
    result.reserve(s.size() + 2);
    result.append(QLatin1Char('"'));
    for (QChar c : s) {
        const char16_t unit = c.unicode();
        if (unit < 0x20) {
            // The control escapes are taken from jsonString with the surrounding quotes cut off:
            // U+000A yields "\n", and mid(1, size - 2) keeps \n.
            QString escaped = jsonString(QString(c)); // the control escapes, quoted
            result.append(QStringView(escaped).mid(1, escaped.size() - 2));
        } else if (unit >= 0x7F) {
            result.append(QString::asprintf("\\u%04X", unsigned(unit)));
        } else {
            if (unit == '"' || unit == '\\')
                result.append(QLatin1Char('\\'));
            result.append(c);
        }
    }
    result.append(QLatin1Char('"'));
    return result;
}
