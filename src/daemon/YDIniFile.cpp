/*
 * Reads the whole file at once and parses its text line by line into the name-to-value map,
 * stripping one matching pair of quotes from each value.
 */
#include "YDIniFile.h"

#include "YException.h"

#include <QFile>

namespace {

QByteArray unquoted(const QByteArray& value)
{
    // Both ends must carry the same quote character, so a lone quote of size 1 or a value like 'a"
    // keeps its quotes.
    const bool quoted = value.size() >= 2 && (value.front() == '"' || value.front() == '\'')
                        && value.back() == value.front();
    return quoted ? value.mid(1, value.size() - 2) : value;
}

} // namespace

YDIniFile YDIniFile::read(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw YException(QString("Unable to read the configuration file %1. %2").arg(path, file.errorString()));
    return fromText(file.readAll());
}

YDIniFile YDIniFile::fromText(const QByteArray& text)
{
    YDIniFile ini;
    for (const QByteArray& rawLine : text.split('\n')) {
        const QByteArray line = rawLine.trimmed();
        if (line.isEmpty() || line.startsWith(';') || line.startsWith('#') || line.startsWith('['))
            continue;
        const qsizetype equals = line.indexOf('=');
        // Skips lines with no '=' (index -1) and lines starting with '=' (index 0), which have no
        // name.
        if (equals <= 0)
            continue;
        ini._values[line.left(equals).trimmed()] = unquoted(line.mid(equals + 1).trimmed());
    }
    return ini;
}
