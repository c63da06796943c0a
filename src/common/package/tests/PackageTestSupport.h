#ifndef PACKAGETESTSUPPORT_H
#define PACKAGETESTSUPPORT_H

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <ostream>

#include "YDebug.h"

void PrintTo(const QString& text, std::ostream* out);
void PrintTo(const QByteArray& bytes, std::ostream* out);

// Points the library's log stream at a fresh file at the most verbose level for as long as
// it lives, and reads back what was written, one entry per line as "LEVEL text" without the
// stream name and time stamp.
class LogCapture
{
public:
    LogCapture();
    ~LogCapture();
    QStringList lines() const;
    // The lines that start with the given text (after the level).
    QStringList linesStartingWith(const QString& level, const QString& text) const;

private:
    QTemporaryDir _dir;
    YDebug::StreamId _previous;
    YDebug::StreamId _stream;
};

// Writes bytes to a file, creating its directory; fails the test when that is impossible.
void writeFile(const QString& path, const QByteArray& contents);
QByteArray readFile(const QString& path);

// Every file and directory below dir, as relative paths, sorted.
QStringList treeBelow(const QString& dir);

#endif
