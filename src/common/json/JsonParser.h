#ifndef JSONPARSER_H
#define JSONPARSER_H

// An event-driven JSON parser. It reports what it reads through the virtual callbacks,
// in document order, and builds nothing itself; a derived class overrides the callbacks
// it needs. Strings are unescaped in place in the caller's writable buffer, so string
// events point into that buffer and need no copy. Every syntax error, a nesting depth
// above MAX_DEPTH, an integer outside 32 bits and premature end of input throw
// JsonException "Failed to parse JSON".
//
// Raw-value mode: a derived onKey() may call useAsJson() to receive that member's value
// not as events but as its JSON text, in one onString() call.
class JsonParser
{
public:
    enum { MAX_DEPTH = 19 };

    // phpCompatible: any JSON value is accepted at the top level, as PHP's decoder
    // does; otherwise the top level must be an object or an array.
    explicit JsonParser(bool phpCompatible);

    // Parses the len bytes at buf (no terminating NUL needed). The buffer must be
    // writable: afterwards it holds the unescaped strings, each followed by a NUL.
    virtual void parse(char* buf, int len);

    virtual void onNull() {}
    virtual void onFalse() {}
    virtual void onTrue() {}
    virtual void onLong(long) {}
    virtual void onDouble(double) {}
    // data points into the buffer; len is the byte length of the unescaped text (UTF-8
    // where escapes encode Unicode), which is followed by a NUL by the time the callback
    // runs. A raw value is the exception: its NUL is written only once the parser has
    // read the character after it.
    virtual void onString(char*, int) {}
    virtual void onKey(char*, int) {}
    virtual void onArrayStart() {}
    virtual void onArrayEnd() {}
    virtual void onObjectStart() {}
    virtual void onObjectEnd() {}

protected:
    // Switches raw-value mode on for the value of the key being reported; call it from
    // onKey().
    void useAsJson() { _useAsJson = 1; }

private:
    char* skipWiteSpaces(char* p);
    char* parseValue(char* p);
    char* parseNumber(char* p);
    // The fraction and exponent of a number that has them; start is its first character.
    char* parseDoubleTail(char* start, char* p);
    char* parseString(char* p, int isKey);
    // The rest of a string whose plain text ends at p with something else than its
    // closing quote: an escape or an error.
    char* parseEscapedString(char* start, char* p, int isKey);
    void reportString(char* text, int length, int isKey);
    char* parseStringAsJson(char* p);
    char* parseArray(char* p);
    char* parseObject(char* p);

    char* parseLiteral(char* p, const char* word);
    char* parseDigits(char* p);
    char* parseEscape(char* p, unsigned& unit);
    // One object member up to its separator, which is handed back in separator: the
    // raw value's terminating NUL may already stand where the separator was.
    char* parseMember(char* p, char& separator);
    void enterContainer();
    void leaveContainer();
    [[noreturn]] static void fail();

    int _level;
    bool _phpCompatible;
    int _useAsJson;
    char* _end;
    // Nesting inside a raw value: no events are sent there, but it counts towards the
    // same depth limit so that no input can exhaust the stack.
    int _rawLevel;
};

#endif
