#include "JsonString.h"

QString jsonString(const QString& s)
{
    static const char hexDigits[] = "0123456789ABCDEF";
    QString result;
    result.reserve(s.size() + 2);
    result.append(QLatin1Char('"'));
    for (QChar c : s) {
        const char16_t unit = c.unicode();
        if (unit >= 0x20) {
            if (unit == '"' || unit == '\\' || unit == '/')
                result.append(QLatin1Char('\\'));
            result.append(c);
            continue;
        }
        result.append(QLatin1Char('\\'));
        switch (unit) {
        case '\n': result.append(QLatin1Char('n')); break;
        case '\r': result.append(QLatin1Char('r')); break;
        case '\t': result.append(QLatin1Char('t')); break;
        case '\f': result.append(QLatin1Char('f')); break;
        case '\b': result.append(QLatin1Char('b')); break;
        default:
            result.append(QLatin1String("u00"));
            result.append(QLatin1Char(hexDigits[unit >> 4]));
            result.append(QLatin1Char(hexDigits[unit & 0xF]));
        }
    }
    result.append(QLatin1Char('"'));
    return result;
}

QString jsonAsciiString(const QString& s)
{
    QString result;
    result.reserve(s.size() + 2);
    result.append(QLatin1Char('"'));
    for (QChar c : s) {
        const char16_t unit = c.unicode();
        if (unit < 0x20) {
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
