#ifndef JSONSTRING_H
#define JSONSTRING_H

#include <QString>

// The JSON string literal for a text, quotes included. Escapes what JSON requires plus
// the solidus; every other character, ASCII or not, is copied unchanged.
QString jsonString(const QString& s);


// Like jsonString, but ASCII-safe for a wire that carries Latin-1: every character
// outside ASCII becomes a \u escape (surrogate pairs stay pairs), and the solidus is
// left as it is.
QString jsonAsciiString(const QString& s);

#endif
