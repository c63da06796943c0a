#include "YDJsonParser.h"

#include <QStringDecoder>

namespace {

// The parser hands out UTF-8 wherever escapes encode Unicode; bytes that are not valid
// UTF-8 are taken one character per byte so that nothing is lost.
QString decodeText(const char* data)
{
    const QByteArray bytes(data); // up to the terminating NUL
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8(bytes);
    return utf8.hasError() ? QString::fromLatin1(bytes) : text;
}

} // namespace

YDJsonParser::YDJsonParser()
    : JsonParser(false), _state(WaitingForKey), _first(true)
{
}

void YDJsonParser::parse(char* buf, int len)
{
    startDocument();
    JsonParser::parse(buf, len);
}

void YDJsonParser::startDocument()
{
    // Fresh work values, names included: a name left from an earlier document would
    // otherwise label a top-level array of this one.
    _curValue = JsonValue();
    _curObjectItem = JsonValue();
    _jsonValues.clear();
    _state = WaitingForKey;
    _first = true;
}

void YDJsonParser::initState()
{
    _state = WaitingForKey;
    _curObjectItem.clear();
    _curValue.clear();
}

void YDJsonParser::appendCurrentValue(JsonValue::JsonValueKind kind)
{
    _curValue.setKind(kind);
    _jsonValues.push_back(_curValue);
    initState();
}

void YDJsonParser::onLong(long value)
{
    if (_state == WaitingForValue) {
        _curValue.setValueInt(int(value));
        appendCurrentValue(JsonValue::JsonValueKind_Int);
    } else {
        initState();
    }
}

void YDJsonParser::onString(char* data, int)
{
    switch (_state) {
    case WaitingForValue:
        _curValue.setValueString(decodeText(data));
        appendCurrentValue(JsonValue::JsonValueKind_String);
        break;
    case InArray:
        _curValue.getValueStringList().append(decodeText(data));
        break;
    case InObject:
        _curObjectItem.setValueString(decodeText(data));
        _curObjectItem.setKind(JsonValue::JsonValueKind_String);
        _curValue.getValueStringMap().push_back(_curObjectItem);
        _curObjectItem.clear();
        break;
    default:
        break;
    }
}

void YDJsonParser::onKey(char* data, int)
{
    if (_state == WaitingForKey) {
        _curValue.setName(decodeText(data));
        _state = WaitingForValue;
    } else if (_state == InObject) {
        _curObjectItem.setName(decodeText(data));
    }
}

void YDJsonParser::onArrayStart()
{
    _curValue.clear();
    _state = InArray;
}

void YDJsonParser::onArrayEnd()
{
    appendCurrentValue(JsonValue::JsonValueKind_StringList);
}

void YDJsonParser::onObjectStart()
{
    if (_first) {
        _state = WaitingForKey;
        _first = false;
    } else {
        _state = InObject;
    }
}

void YDJsonParser::onObjectEnd()
{
    if (_state == InObject)
        appendCurrentValue(JsonValue::JsonValueKind_StringMap);
    else
        initState();
}
