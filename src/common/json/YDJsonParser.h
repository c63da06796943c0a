#ifndef YDJSONPARSER_H
#define YDJSONPARSER_H

#include "JsonParser.h"
#include "JsonValue.h"

// Builds a list of named values from a JSON document of a fixed, shallow shape: a
// top-level object whose members are integers, strings, arrays of strings or objects of
// string members. Values outside that shape (null, booleans, floating-point numbers,
// deeper nesting) are dropped or flattened, never reported as errors; syntax errors
// throw JsonException.
class YDJsonParser : public JsonParser
{
public:
    YDJsonParser();
    virtual ~YDJsonParser() = default;

    // Starts from an empty result on every call.
    void parse(char* buf, int len) override;

    // One value per completed top-level member, in document order; valid until the
    // next parse.
    const JsonValues& getJsonValues() const { return _jsonValues; }

    void onNull() override {}
    void onFalse() override {}
    void onTrue() override {}
    void onLong(long value) override;
    void onDouble(double) override {}
    void onString(char* data, int len) override;
    void onKey(char* data, int len) override;
    void onArrayStart() override;
    void onArrayEnd() override;
    void onObjectStart() override;
    void onObjectEnd() override;

protected:
    // Fresh work values and an empty result, as parse() starts: for a derived reader that
    // is fed another parser's events instead.
    void startDocument();
    // Back to waiting for a top-level key; the work values keep their names only.
    void initState();

private:
    enum State {
        WaitingForKey = -1,
        WaitingForValue = 0,
        InArray = 1,
        InObject = 2
    };

    void appendCurrentValue(JsonValue::JsonValueKind kind);

    JsonValues _jsonValues;
    JsonValue _curValue;
    JsonValue _curObjectItem;
    int _state;
    bool _first;
};

#endif
