/*
 * Drives the JSON event parser over a payload, using a depth count to keep only members of the
 * top-level object. After a "yarlParams" or "userParams" key at depth 1, every event goes to a
 * YDParameterParser until its nesting is back to zero. The finished set, or the reason it was
 * refused, then becomes that member. Other values inside containers are skipped, and a container
 * given as a member's value is recorded as kind OTHER.
 */
#include "YDDaemonRequestParser.h"

#include "YDWireContract.h"

YDDaemonRequestParser::YDDaemonRequestParser() : JsonParser(false), _depth(0), _isObject(false)
{
}

YDDaemonRequest YDDaemonRequestParser::parseRequest(char* payload, int length)
{
    // Each call starts afresh, so one parser object can read several payloads.
    _request = YDDaemonRequest();
    _key.clear();
    _depth = 0;
    _isObject = false;
    _parameters.reset();
    parse(payload, length);
    return _request;
}

bool YDDaemonRequestParser::isParameterSet(const QByteArray& key)
{
    return key == YDWireContract::YARL_PARAMS || key == YDWireContract::USER_PARAMS;
}

template <typename Event>
bool YDDaemonRequestParser::forwardToParameters(Event event, int nesting)
{
    if (!_parameters)
        return false;
    // The first refusal is the set's; what follows it is only counted, to find its end.
    if (!_parametersRefusal) {
        try {
            event(*_parameters);
        } catch (const YDDaemonError& refusal) {
            _parametersRefusal = refusal;
        }
    }
    // For "yarlParams": {"a": [1]} nesting goes 1, 1, 2, 2, 1, 0 and the set ends on its closing
    // brace; a scalar such as "yarlParams": 5 ends it at once, at 0.
    _parametersNesting += nesting;
    if (_parametersNesting == 0)
        finishParameters();
    return true;
}

void YDDaemonRequestParser::finishParameters()
{
    YDDaemonRequest::Member member;
    member.kind = YDDaemonRequest::PARAMETERS;
    try {
        // parameters() may itself refuse the finished set; the refusal is stored instead of ending
        // the parse.
        if (!_parametersRefusal)
            member.parameters = _parameters->parameters();
    } catch (const YDDaemonError& refusal) {
        _parametersRefusal = refusal;
    }
    member.refusal = _parametersRefusal;
    _request.setMember(_key, member);
    _key = QByteArray();
    _parameters.reset();
}

void YDDaemonRequestParser::setValue(YDDaemonRequest::Kind kind, const QByteArray& bytes, long number)
{
    // Ignores values nested below the top level, members of a top-level array, and values with no
    // pending key, which is cleared after each member.
    if (_depth != 1 || !_isObject || _key.isNull())
        return;
    YDDaemonRequest::Member member;
    member.kind = kind;
    member.bytes = bytes;
    member.number = number;
    // A repeated key replaces the earlier member.
    _request.setMember(_key, member);
    _key = QByteArray();
}

void YDDaemonRequestParser::onKey(char* data, int len)
{
    if (forwardToParameters([&](YDParameterParser& set) { set.onKey(data, len); }, 0))
        return;
    if (_depth != 1)
        return;
    _key = QByteArray(data, len);
    // A repeated set key starts a fresh set, dropping any earlier refusal.
    if (isParameterSet(_key)) {
        _parameters.emplace(QString::fromLatin1(_key));
        _parametersRefusal.reset();
        _parametersNesting = 0;
    }
}

void YDDaemonRequestParser::onString(char* data, int len)
{
    if (!forwardToParameters([&](YDParameterParser& set) { set.onString(data, len); }, 0))
        setValue(YDDaemonRequest::STRING, QByteArray(data, len));
}

void YDDaemonRequestParser::onNull()
{
    if (!forwardToParameters([](YDParameterParser& set) { set.onNull(); }, 0))
        setValue(YDDaemonRequest::NULL_VALUE);
}

void YDDaemonRequestParser::onFalse()
{
    if (!forwardToParameters([](YDParameterParser& set) { set.onFalse(); }, 0))
        setValue(YDDaemonRequest::BOOLEAN, QByteArray(), 0);
}

void YDDaemonRequestParser::onTrue()
{
    if (!forwardToParameters([](YDParameterParser& set) { set.onTrue(); }, 0))
        setValue(YDDaemonRequest::BOOLEAN, QByteArray(), 1);
}

void YDDaemonRequestParser::onLong(long value)
{
    if (!forwardToParameters([&](YDParameterParser& set) { set.onLong(value); }, 0))
        setValue(YDDaemonRequest::NUMBER, QByteArray(), value);
}

void YDDaemonRequestParser::onDouble(double value)
{
    // No argument is a fraction; the member is there, but of no usable type.
    if (!forwardToParameters([&](YDParameterParser& set) { set.onDouble(value); }, 0))
        setValue(YDDaemonRequest::OTHER);
}

void YDDaemonRequestParser::enterContainer()
{
    // A container as a member's value makes that member OTHER before the depth rises, so for
    // example "cmd": [] is refused as no string.
    setValue(YDDaemonRequest::OTHER);
    ++_depth;
}

void YDDaemonRequestParser::onObjectStart()
{
    if (forwardToParameters([](YDParameterParser& set) { set.onObjectStart(); }, 1))
        return;
    if (_depth == 0)
        _isObject = true;
    enterContainer();
}

void YDDaemonRequestParser::onArrayStart()
{
    if (!forwardToParameters([](YDParameterParser& set) { set.onArrayStart(); }, 1))
        enterContainer();
}

void YDDaemonRequestParser::onObjectEnd()
{
    // The closing event of a set's value is taken by the set, just as its opening was, so _depth
    // stays matched.
    if (!forwardToParameters([](YDParameterParser& set) { set.onObjectEnd(); }, -1))
        --_depth;
}

void YDDaemonRequestParser::onArrayEnd()
{
    if (!forwardToParameters([](YDParameterParser& set) { set.onArrayEnd(); }, -1))
        --_depth;
}
