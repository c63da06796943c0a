// The JSON parser and what is built on it: the named-value parser, the application
// record's JSON form, the daemon's request reader and the serialised parameter sets.
#include "FuzzSupport.h"
#include "JsonException.h"
#include "YDApplication.h"
#include "YDDaemonError.h"
#include "YDDaemonRequest.h"
#include "YDJsonParser.h"
#include "YDPackageParameters.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::silenceLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    // The parser works on a buffer of exactly the input's size, so that reading past its
    // end is caught.
    std::vector<char> buffer(bytes.begin(), bytes.end());
    YDJsonParser parser;
    try {
        parser.parse(buffer.data(), int(buffer.size()));
        for (const JsonValue& value : parser.getJsonValues())
            value.getName();
    } catch (const JsonException&) {
    }
    try {
        YDApplication::fromJson(QString::fromUtf8(bytes)).toJson();
    } catch (const JsonException&) {
    }
    try {
        YDDaemonRequest::parse(bytes);
    } catch (const YDDaemonError&) {
    }
    YDPackageParameters::fromSerialized(QString::fromUtf8(bytes)).serialize();
    return 0;
}
