/*
 * Creates, resets and dumps a JsonValue. The dump recurses into the members of a map value.
 */
#include "JsonValue.h"

#include <cstdio>

JsonValue::JsonValue()
{
    // A new value starts in the same state as a cleared one: kind Unknown, integer -1, every
    // container empty.
    clear();
}

void JsonValue::clear()
{
    _valueInt = -1;
    _valueString.clear();
    _valueStringList.clear();
    _valueJsonValues.clear();
    _kind = JsonValueKind_Unknown;
}

void JsonValue::print() const
{
    // Text goes through toLocal8Bit so that printf's %s gets bytes in the local encoding.
    printf("Name : %s\n", _name.toLocal8Bit().constData());
    switch (_kind) {
    case JsonValueKind_Int:
        printf("Kind : Int\n");
        printf("Value: %d\n", _valueInt);
        break;
    case JsonValueKind_String:
        printf("Kind : String\n");
        printf("Value: %s\n", _valueString.toLocal8Bit().constData());
        break;
    case JsonValueKind_StringList:
        printf("Kind : StringList\n--->\n");
        for (const QString& value : _valueStringList)
            printf("Value : %s\n", value.toLocal8Bit().constData());
        printf("<---\n");
        break;
    case JsonValueKind_StringMap:
        printf("Kind : StringMap\n--->\n");
        // Each member prints its own name and kind, one level deeper.
        for (const JsonValue& value : _valueJsonValues)
            value.print();
        printf("<---\n");
        break;
    // An Unknown value prints its name only.
    case JsonValueKind_Unknown:
        break;
    }
}
