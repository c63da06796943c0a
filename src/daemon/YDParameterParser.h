#ifndef YDPARAMETERPARSER_H
#define YDPARAMETERPARSER_H

#include "YDJsonParser.h"
#include "YDPackageParameters.h"

#include <QByteArray>
#include <QString>

// Reads a parameter set that a client sent as the JSON text of an object whose members
// are strings or integers, such as {"baseUrl":"\/shop"}, with the value tree. An empty
// text or an empty array reads as an empty set. Anything the set cannot hold unchanged is
// refused with YDDaemonError (YD_ERROR_INVALID_PARAMETER) rather than stored altered:
// other value types, nested values, NUL bytes, characters outside Latin-1 (which the
// registry stores as "?") and the separator ";#*" of the stored form.
class YDParameterParser : public YDJsonParser
{
public:
    // what names the set in error texts, such as "yarlParams".
    static YDPackageParameters read(const QByteArray& json, const QString& what);

    void onKey(char* data, int len) override;
    // A text with a NUL byte would be cut short where it is stored.
    void onString(char* data, int len) override;
    void onNull() override { refuseValue(); }
    void onFalse() override { refuseValue(); }
    void onTrue() override { refuseValue(); }
    void onDouble(double) override { refuseValue(); }
    // Only the set's own object may open: a nested value would be flattened or dropped.
    void onObjectStart() override;
    void onArrayStart() override { refuseValue(); }

private:
    explicit YDParameterParser(const QString& what) : _what(what), _rootOpened(false) {}

    [[noreturn]] void refuseValue() const;
    YDPackageParameters parameters() const;
    QString storable(const QString& text) const;

    QString _what;
    QString _key;
    bool _rootOpened;
};

#endif
