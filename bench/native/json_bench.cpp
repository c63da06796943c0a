// The JSON event parser against RapidJSON's SAX reader on the same bytes: about 1 MB of
// records, a request and the daemon's answer to a stage (both about 200 bytes). Both parse
// in place (our parser always does; RapidJSON in its insitu mode), so every iteration
// first copies the document into the same writable buffer for either of them: the copy
// is part of both timings. RapidJSON is compiled here with -O3, as its users build it.
#include "JsonException.h"
#include "JsonParser.h"
#include "SampleJson.h"

#include <benchmark/benchmark.h>
#include <cstring>
#include <rapidjson/reader.h>
#include <vector>

namespace {

const QByteArray& largeDocument()
{
    static const QByteArray json = SampleJson::recordArray(1 << 20);
    return json;
}

const QByteArray& smallDocument()
{
    static const QByteArray json = SampleJson::request();
    return json;
}

const QByteArray& answerDocument()
{
    static const QByteArray json = SampleJson::stageAnswer();
    return json;
}

// The document and a NUL after it, as RapidJSON's insitu stream needs it.
void copyInto(std::vector<char>& buffer, const QByteArray& json)
{
    std::memcpy(buffer.data(), json.constData(), size_t(json.size()) + 1);
}

bool parsesWithJsonParser(char* buf, int len)
{
    // The base class's callbacks do nothing.
    JsonParser parser(false);
    try {
        parser.parse(buf, len);
        return true;
    } catch (const JsonException&) {
        return false;
    }
}

bool parsesWithRapidJson(char* buf)
{
    rapidjson::BaseReaderHandler<> handler; // every event accepted, nothing kept
    rapidjson::Reader reader;
    rapidjson::InsituStringStream stream(buf);
    return !reader.Parse<rapidjson::kParseInsituFlag>(stream, handler).IsError();
}

void finish(benchmark::State& state, const QByteArray& json, bool parsed)
{
    if (!parsed)
        state.SkipWithError("the document did not parse");
    state.SetBytesProcessed(state.iterations() * json.size());
    state.SetLabel(std::to_string(json.size()) + " bytes");
}

void jsonParser(benchmark::State& state, const QByteArray& (*document)())
{
    const QByteArray& json = document();
    std::vector<char> buffer(size_t(json.size()) + 1);
    bool parsed = true;
    for (auto _ : state) {
        copyInto(buffer, json);
        parsed &= parsesWithJsonParser(buffer.data(), int(json.size()));
    }
    finish(state, json, parsed);
}

void rapidJsonReader(benchmark::State& state, const QByteArray& (*document)())
{
    const QByteArray& json = document();
    std::vector<char> buffer(size_t(json.size()) + 1);
    bool parsed = true;
    for (auto _ : state) {
        copyInto(buffer, json);
        parsed &= parsesWithRapidJson(buffer.data());
    }
    finish(state, json, parsed);
}

} // namespace

BENCHMARK_CAPTURE(jsonParser, large, largeDocument)->UseRealTime();
BENCHMARK_CAPTURE(rapidJsonReader, large, largeDocument)->UseRealTime();
BENCHMARK_CAPTURE(jsonParser, small, smallDocument)->UseRealTime();
BENCHMARK_CAPTURE(rapidJsonReader, small, smallDocument)->UseRealTime();
BENCHMARK_CAPTURE(jsonParser, answer, answerDocument)->UseRealTime();
BENCHMARK_CAPTURE(rapidJsonReader, answer, answerDocument)->UseRealTime();

BENCHMARK_MAIN();
