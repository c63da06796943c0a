#ifndef RECORDINGPARSER_H
#define RECORDINGPARSER_H

#include "JsonParser.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// A parser that writes every event down as a short text, and can ask for the values of
// chosen keys (or of every key) as raw JSON text.
class RecordingParser : public JsonParser
{
public:
    explicit RecordingParser(bool phpCompatible = false) : JsonParser(phpCompatible) {}

    std::vector<std::string> events;
    std::string rawKey;    // the key whose value is taken as JSON text
    bool allRaw = false;   // take every member value as JSON text
    bool textsTerminated = true; // every event text was followed by a NUL when it arrived

    void onNull() override { events.push_back("null"); }
    void onFalse() override { events.push_back("false"); }
    void onTrue() override { events.push_back("true"); }
    void onLong(long value) override { events.push_back("long:" + std::to_string(value)); }
    void onDouble(double value) override
    {
        char text[40];
        snprintf(text, sizeof text, "double:%.17g", value);
        events.push_back(text);
    }
    void onString(char* data, int len) override
    {
        events.push_back("string:" + std::string(data, len));
        if (!_rawPending)
            textsTerminated = textsTerminated && data[len] == '\0';
        _rawPending = false;
    }
    void onKey(char* data, int len) override
    {
        events.push_back("key:" + std::string(data, len));
        textsTerminated = textsTerminated && data[len] == '\0';
        if (allRaw || std::string(data, len) == rawKey) {
            useAsJson();
            _rawPending = true;
        }
    }
    void onArrayStart() override { events.push_back("["); }
    void onArrayEnd() override { events.push_back("]"); }
    void onObjectStart() override { events.push_back("{"); }
    void onObjectEnd() override { events.push_back("}"); }

private:
    bool _rawPending = false;
};

// The bytes of a document in a heap block of exactly their size, so that the address
// sanitizer reports any read or write past the end.
class ExactBuffer
{
public:
    explicit ExactBuffer(const std::string& text)
        : _size(int(text.size())), _data(static_cast<char*>(malloc(text.size())))
    {
        if (!text.empty())
            memcpy(_data, text.data(), text.size());
    }
    ~ExactBuffer() { free(_data); }
    ExactBuffer(const ExactBuffer&) = delete;
    ExactBuffer& operator=(const ExactBuffer&) = delete;

    char* data() { return _data; }
    int size() const { return _size; }
    std::string contents() const { return std::string(_data, _size); }

private:
    int _size;
    char* _data;
};

// depth copies of open, then inner, then depth copies of close.
inline std::string nested(int depth, const std::string& open, const std::string& close,
                          const std::string& inner = std::string())
{
    std::string text;
    for (int i = 0; i < depth; ++i)
        text += open;
    text += inner;
    for (int i = 0; i < depth; ++i)
        text += close;
    return text;
}

#endif
