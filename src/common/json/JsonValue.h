#ifndef JSONVALUE_H
#define JSONVALUE_H

#include <QString>
#include <QStringList>
#include <vector>

class JsonValue;
typedef std::vector<JsonValue> JsonValues;

// One named value of the value tree: an integer, a string, a list of strings or a map
// of named strings (a nested object's members, each a String value). A plain value
// type; copying copies the nested values too.
class JsonValue
{
public:
    enum JsonValueKind {
        JsonValueKind_Unknown = -1,
        JsonValueKind_Int = 0,
        JsonValueKind_String = 1,
        JsonValueKind_StringList = 2,
        JsonValueKind_StringMap = 3
    };

    JsonValue();

    // Empties every value and makes the kind Unknown; the name stays.
    void clear();

    void setKind(JsonValueKind kind) { _kind = kind; }
    void setName(const QString& name) { _name = name; }
    void setValueInt(int value) { _valueInt = value; }
    void setValueString(const QString& value) { _valueString = value; }
    void setValueStringList(const QStringList& values) { _valueStringList = values; }
    void setValueStringMap(const JsonValues& values) { _valueJsonValues = values; }

    JsonValueKind getKind() const { return _kind; }
    const QString& getName() const { return _name; }
    int getValueInt() const { return _valueInt; }
    const QString& getValueString() const { return _valueString; }
    QStringList& getValueStringList() { return _valueStringList; }
    const QStringList& getValueStringList() const { return _valueStringList; }
    JsonValues& getValueStringMap() { return _valueJsonValues; }
    const JsonValues& getValueStringMap() const { return _valueJsonValues; }

    // Writes the value to standard output, for debugging.
    void print() const;

private:
    QString _name;
    JsonValueKind _kind;
    int _valueInt;
    QString _valueString;
    QStringList _valueStringList;
    JsonValues _valueJsonValues;
};

#endif
