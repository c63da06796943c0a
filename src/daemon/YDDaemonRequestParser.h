#ifndef YDDAEMONREQUESTPARSER_H
#define YDDAEMONREQUESTPARSER_H

#include "JsonParser.h"
#include "YDDaemonRequest.h"
#include "YDParameterParser.h"

#include <optional>

// Reads a request payload with the event parser. Members of the top-level object become
// request members; the events of the values of "yarlParams" and "userParams" go to a
// YDParameterParser, so that the parameter sets are read in the same pass. Anything else
// nested deeper is only noted as a container. Syntax errors throw JsonException.
class YDDaemonRequestParser : public JsonParser
{
public:
    YDDaemonRequestParser();

    // The payload buffer is unescaped in place.
    YDDaemonRequest parseRequest(char* payload, int length);
    bool isObject() const { return _isObject; }

    void onNull() override;
    void onFalse() override;
    void onTrue() override;
    void onLong(long value) override;
    void onDouble(double value) override;
    void onString(char* data, int len) override;
    void onKey(char* data, int len) override;
    void onArrayStart() override;
    void onArrayEnd() override;
    void onObjectStart() override;
    void onObjectEnd() override;

private:
    static bool isParameterSet(const QByteArray& key);
    // Hands an event to the parameter set being read, if one is: nesting is +1 for a
    // container's start, -1 for its end, 0 for a scalar. Returns whether it was taken.
    template <typename Event>
    bool forwardToParameters(Event event, int nesting);
    void finishParameters();
    // A value of the top-level object ends the member named by the last key.
    void setValue(YDDaemonRequest::Kind kind, const QByteArray& bytes = QByteArray(), long number = 0);
    void enterContainer();

    YDDaemonRequest _request;
    std::optional<YDParameterParser> _parameters; // the set whose value is being read
    std::optional<YDDaemonError> _parametersRefusal;
    int _parametersNesting = 0;
    QByteArray _key;
    int _depth;
    bool _isObject;
};

#endif
