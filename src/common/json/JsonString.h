#ifndef JSONSTRING_H
#define JSONSTRING_H

#include <QString>

// The JSON string literal for a text, quotes included. Escapes what JSON requires plus
// the solidus; every other character, ASCII or not, is copied unchanged.
QString jsonString(const QString& s);

// The most bytes that writeJsonString writes for a Latin-1 text of that many characters.
constexpr qsizetype jsonStringMaxSize(qsizetype latin1Size)
{
    return 6 * latin1Size + 2;
}

// Writes the UTF-8 bytes of jsonString(QString(text)) at out, which has room for
// jsonStringMaxSize(text.size()) bytes, and answers where they end: the literal of a
// Latin-1 text as the store reads it, without making the QString.
char* writeJsonString(char* out, QLatin1StringView text);


// Like jsonString, but ASCII-safe for a wire that carries Latin-1: every character
// outside ASCII becomes a \u escape (surrogate pairs stay pairs), and the solidus is
// left as it is.
QString jsonAsciiString(const QString& s);

#endif
