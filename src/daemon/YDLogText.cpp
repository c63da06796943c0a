/*
 * Makes client text loggable on one line. QString input is copied character by character, escaping
 * C0 and C1 controls, DEL, the Unicode line and paragraph separators and the backslash. Byte input
 * is decoded as UTF-8 when it is valid and is otherwise escaped byte by byte.
 */
#include "YDLogText.h"

namespace {

bool needsEscape(char16_t c)
{
    return c < 0x20 || c == 0x7f || (c >= 0x80 && c < 0xa0) || c == 0x2028 || c == 0x2029 || c == '\\';
}

QString escape(char16_t c)
{
    switch (c) {
    case '\n':
        return "\\n";
    case '\r':
        return "\\r";
    case '\t':
        return "\\t";
    case '\\':
        return "\\\\";
    default:
        return c < 0x100 ? QString("\\x%1").arg(uint(c), 2, 16, QChar('0'))
                         : QString("\\u%1").arg(uint(c), 4, 16, QChar('0'));
    }
}

} // namespace

QString YDLogText::escaped(const QString& text)
{
    QString result;
    result.reserve(text.size());
    for (const QChar c : text) {
        if (needsEscape(c.unicode()))
            result += escape(c.unicode());
        else
            result += c;
    }
    return result;
}

QString YDLogText::escaped(const QByteArray& bytes)
{
    if (bytes.isValidUtf8())
        return escaped(QString::fromUtf8(bytes));
    QString result;
    for (const char byte : bytes) {
        const uchar c = uchar(byte);
        result += c < 0x80 ? escaped(QString(QChar(c))) : QString("\\x%1").arg(uint(c), 2, 16, QChar('0'));
    }
    return result;
}
