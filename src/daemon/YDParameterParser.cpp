/*
 * Each JSON event of the parameter value is checked before it reaches the YDJsonParser base, and
 * the first one the set cannot hold throws. Events that pass go on to the base, which collects the
 * members. _place follows which top-level value opened, and _key holds the last name so that
 * refusals can name it. Once the value has been fed, parameters() turns the collected members into
 * a YDPackageParameters. It also refuses any name or text that the registry's stored form cannot
 * keep unchanged.
 */
#include "YDParameterParser.h"

#include "YDDaemonError.h"
#include "YDPackageFile.h"

#include <cstring>

namespace {

const char* const STORED_FORM_SEPARATOR = ";#*";

[[noreturn]] void refuse(const QString& text)
{
    throw YDDaemonError(YD_ERROR_INVALID_PARAMETER, text);
}

} // namespace

YDParameterParser::YDParameterParser(const QString& what) : _what(what)
{
    startDocument();
}

void YDParameterParser::onKey(char* data, int len)
{
    // The name is kept before the NUL check, so that the refusal, and any later refusal of this
    // member's value, can quote it. No _place check is needed: a name only comes inside an object,
    // and an object can only open through onObjectStart.
    _key = YDPackageFile::toText(QByteArray(data, len));
    if (memchr(data, 0, size_t(len)))
        refuse(QString("A name in %1 holds a NUL byte (after \"%2\")").arg(_what, _key));
    YDJsonParser::onKey(data, len);
}

void YDParameterParser::onString(char* data, int len)
{
    // Outside the object, a string is the whole value or an element of the top-level array, which
    // may only be empty; both are refused as "no object".
    if (_place != IN_THE_OBJECT)
        refuseNoObject();
    if (memchr(data, 0, size_t(len)))
        refuse(QString("The value of \"%1\" in %2 holds a NUL byte").arg(_key, _what));
    YDJsonParser::onString(data, len);
}

void YDParameterParser::onLong(long value)
{
    if (_place != IN_THE_OBJECT)
        refuseNoObject();
    YDJsonParser::onLong(value);
}

void YDParameterParser::onObjectStart()
{
    // An object inside the top-level array is refused as "no object". Once the set's object has
    // opened, _place stays IN_THE_OBJECT, so any later object start counts as a nested value of
    // the current key.
    if (_place == IN_AN_ARRAY)
        refuseNoObject();
    if (_place == IN_THE_OBJECT)
        refuseValue();
    _place = IN_THE_OBJECT;
    YDJsonParser::onObjectStart();
}

void YDParameterParser::onArrayStart()
{
    if (_place == IN_THE_OBJECT)
        refuseValue();
    if (_place == IN_AN_ARRAY)
        refuseNoObject();
    // The base is not told of the array, so nothing is collected and parameters() returns an empty
    // set.
    _place = IN_AN_ARRAY; // an empty one reads as an empty set
}

void YDParameterParser::onArrayEnd()
{
    // Only the empty top-level array gets here: anything inside it, or an array inside
    // the object, was refused when it began.
}

void YDParameterParser::refuseValue() const
{
    // A null, boolean or double outside the object is the whole value or an array element, so the
    // refusal says that the set must be an object rather than naming a key.
    if (_place != IN_THE_OBJECT)
        refuseNoObject();
    refuse(QString("The value of \"%1\" in %2 must be a string or an integer").arg(_key, _what));
}

void YDParameterParser::refuseNoObject() const
{
    refuse(QString("%1 must be a JSON object").arg(_what));
}

QString YDParameterParser::storable(const QString& text) const
{
    // For example, "a;#*b" is refused, and so is a name holding "€" (U+20AC, above 0xFF), while
    // "é" (0xE9) passes unchanged.
    if (text.contains(STORED_FORM_SEPARATOR))
        refuse(QString("%1 may not contain \"%2\"").arg(_what, STORED_FORM_SEPARATOR));
    for (QChar c : text) {
        if (c.unicode() > 0xFF)
            refuse(QString("%1 holds the character \"%2\", which the registry cannot store").arg(_what, c));
    }
    return text;
}

YDPackageParameters YDParameterParser::parameters() const
{
    YDPackageParameters parameters;
    for (const JsonValue& value : getJsonValues()) {
        const QString name = storable(value.getName());
        switch (value.getKind()) {
        case JsonValue::JsonValueKind_String:
            parameters.addParam(name, storable(value.getValueString()));
            break;
        case JsonValue::JsonValueKind_Int:
            // An integer becomes decimal digits and a possible minus sign, which can hold neither
            // the separator nor a character above 0xFF, so it is not checked.
            parameters.addParam(name, QString::number(value.getValueInt()));
            break;
        default:
            break; // nothing else gets past the callbacks
        }
    }
    return parameters;
}
