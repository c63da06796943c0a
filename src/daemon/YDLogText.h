#ifndef YDLOGTEXT_H
#define YDLOGTEXT_H

#include <QByteArray>
#include <QString>

// Client-supplied text as it may go into the log: one line that says what it is. Line
// breaks, other control characters and the Unicode line separators are written as
// escapes (\n, \r, \t, \x1b, \u2028), and so is the backslash, so that no client can
// forge a log line or hide part of its input.
class YDLogText
{
public:
    static QString escaped(const QString& text);
    // Bytes that are no UTF-8 keep each odd byte as \xNN.
    static QString escaped(const QByteArray& bytes);
};

#endif
