// The descriptor reader and the form description built from it; and the quick scanner
// against the stream parser: a text the scanner reads, the stream parser must read alike.
#include "FuzzSupport.h"
#include "YDDescriptorBuilder.h"
#include "YDDescriptorScanner.h"
#include "YDDescriptorStreamParser.h"
#include "YDPackageDescriptorHandler.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::silenceLog();
    return 0;
}

namespace {

void scannerReadsAsTheStreamParser(const QByteArray& xml)
{
    YDDescriptorBuilder scanned;
    if (!YDDescriptorScanner::scan(xml, scanned))
        return;
    YDDescriptorBuilder parsed;
    if (!YDDescriptorStreamParser::parse(xml, parsed) || !(scanned.contents() == parsed.contents()))
        abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray xml(reinterpret_cast<const char*>(data), qsizetype(size));
    scannerReadsAsTheStreamParser(xml);
    YDPackageDescriptorHandler descriptor;
    descriptor.setContents(xml, "fuzz");
    descriptor.getApplicationName();
    descriptor.getApplicationVersion();
    descriptor.getApplicationIcon();
    descriptor.getApplicationEula();
    descriptor.getPrerequisites();
    descriptor.createParametersIni();
    return 0;
}
