#ifndef YPRINTABLE_H
#define YPRINTABLE_H

#include <QString>

// Base of objects that can describe themselves as text.
class YPrintable
{
public:
    virtual QString toString() const = 0;
    virtual ~YPrintable() = default;
};

#endif
