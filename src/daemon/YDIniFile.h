#ifndef YDINIFILE_H
#define YDINIFILE_H

#include <QByteArray>
#include <QMap>
#include <QString>

// The directives of a php.ini-style file: "name = value" lines; lines starting with ";"
// or "#" are comments, "[section]" lines are ignored (every directive counts, whatever its
// section), and a value in double or single quotes loses them. A later line for the same
// name wins, as in PHP.
class YDIniFile
{
public:
    // Throws YException when the file cannot be read.
    static YDIniFile read(const QString& path);
    static YDIniFile fromText(const QByteArray& text);

    // A null byte array when the file does not set it.
    QByteArray value(const QByteArray& name) const { return _values.value(name); }

private:
    QMap<QByteArray, QByteArray> _values;
};

#endif
