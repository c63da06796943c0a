#include "YDDaemonRequestParser.h"

#include "YDWireContract.h"

YDDaemonRequestParser::YDDaemonRequestParser() : JsonParser(false), _depth(0), _isObject(false)
{
}

YDDaemonRequest YDDaemonRequestParser::parseRequest(char* payload, int length)
{
    _request = YDDaemonRequest();
    _key.clear();
    _depth = 0;
    _isObject = false;
    parse(payload, length);
    return _request;
}

bool YDDaemonRequestParser::isJsonValued(const QByteArray& key)
{
    return key == YDWireContract::YARL_PARAMS || key == YDWireContract::USER_PARAMS;
}

void YDDaemonRequestParser::setValue(YDDaemonRequest::Kind kind, const QByteArray& bytes, long number)
{
    if (_depth != 1 || !_isObject || _key.isNull())
        return;
    YDDaemonRequest::Member member;
    member.kind = kind;
    member.bytes = bytes;
    member.number = number;
    _request.setMember(_key, member);
    _key = QByteArray();
}

void YDDaemonRequestParser::onKey(char* data, int len)
{
    if (_depth != 1)
        return;
    _key = QByteArray(data, len);
    if (isJsonValued(_key))
        useAsJson();
}

void YDDaemonRequestParser::onString(char* data, int len)
{
    // A raw value is not NUL-terminated yet: only its length marks its end.
    const bool raw = _depth == 1 && isJsonValued(_key);
    setValue(raw ? YDDaemonRequest::JSON_TEXT : YDDaemonRequest::STRING, QByteArray(data, len));
}

void YDDaemonRequestParser::onNull()
{
    setValue(YDDaemonRequest::NULL_VALUE);
}

void YDDaemonRequestParser::onFalse()
{
    setValue(YDDaemonRequest::BOOLEAN, QByteArray(), 0);
}

void YDDaemonRequestParser::onTrue()
{
    setValue(YDDaemonRequest::BOOLEAN, QByteArray(), 1);
}

void YDDaemonRequestParser::onLong(long value)
{
    setValue(YDDaemonRequest::NUMBER, QByteArray(), value);
}

void YDDaemonRequestParser::onDouble(double)
{
    // No argument is a fraction; the member is there, but of no usable type.
    setValue(YDDaemonRequest::OTHER);
}

void YDDaemonRequestParser::enterContainer()
{
    setValue(YDDaemonRequest::OTHER);
    ++_depth;
}

void YDDaemonRequestParser::onObjectStart()
{
    if (_depth == 0)
        _isObject = true;
    enterContainer();
}

void YDDaemonRequestParser::onArrayStart()
{
    enterContainer();
}

void YDDaemonRequestParser::onObjectEnd()
{
    --_depth;
}

void YDDaemonRequestParser::onArrayEnd()
{
    --_depth;
}
