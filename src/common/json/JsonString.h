#ifndef JSONSTRING_H
#define JSONSTRING_H

#include <QString>

// The JSON string literal for a text, quotes included. Escapes what JSON requires plus
// the solidus; every other character, ASCII or not, is copied unchanged.
QString jsonString(const QString& s);

#endif
