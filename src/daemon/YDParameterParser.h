#ifndef YDPARAMETERPARSER_H
#define YDPARAMETERPARSER_H

#include "YDJsonParser.h"
#include "YDPackageParameters.h"

#include <QString>

// Reads a parameter set that a client sends as the value of a request member: a JSON
// object whose members are strings or integers, such as {"baseUrl":"\/shop"}; an empty
// array reads as an empty set. It is fed the events of the request's own parser for that
// value (YDDaemonRequestParser), so that a request is parsed once. Anything the set cannot
// hold unchanged is refused with YDDaemonError (YD_ERROR_INVALID_PARAMETER) rather than
// stored altered: a value that is no object, other value types, nested values, NUL bytes,
// characters outside Latin-1 (which the registry stores as "?") and the separator ";#*" of
// the stored form. The callbacks throw the refusal; parameters() throws the refusals of the
// set as a whole.
class YDParameterParser : public YDJsonParser
{
public:
    // what names the set in error texts, such as "yarlParams".
    explicit YDParameterParser(const QString& what);

    // Once the value's last event was fed.
    YDPackageParameters parameters() const;

    void onKey(char* data, int len) override;
    // A text with a NUL byte would be cut short where it is stored.
    void onString(char* data, int len) override;
    void onLong(long value) override;
    void onNull() override { refuseValue(); }
    void onFalse() override { refuseValue(); }
    void onTrue() override { refuseValue(); }
    void onDouble(double) override { refuseValue(); }
    // Only the set's own object may open: a nested value would be flattened or dropped.
    void onObjectStart() override;
    void onArrayStart() override;
    void onArrayEnd() override;

private:
    // Where in the value the events are: before it, in the set's object, or in a top-level
    // array, which may only be empty.
    enum Place { BEFORE_THE_VALUE, IN_THE_OBJECT, IN_AN_ARRAY };

    [[noreturn]] void refuseValue() const;
    [[noreturn]] void refuseNoObject() const;
    QString storable(const QString& text) const;

    QString _what;
    QString _key;
    Place _place = BEFORE_THE_VALUE;
};

#endif
