#ifndef YDDAEMONREQUESTPARSER_H
#define YDDAEMONREQUESTPARSER_H

#include "JsonParser.h"
#include "YDDaemonRequest.h"

// Reads a request payload with the event parser. Members of the top-level object become
// request members; the values of "yarlParams" and "userParams" are taken in raw-value
// mode, as the JSON text that YDParameterParser reads later. Anything nested deeper is
// only noted as a container. Syntax errors throw JsonException.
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
    static bool isJsonValued(const QByteArray& key);
    // A value of the top-level object ends the member named by the last key.
    void setValue(YDDaemonRequest::Kind kind, const QByteArray& bytes = QByteArray(), long number = 0);
    void enterContainer();

    YDDaemonRequest _request;
    QByteArray _key;
    int _depth;
    bool _isObject;
};

#endif
