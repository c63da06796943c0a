// The descriptor reader and the form description built from it.
#include "FuzzSupport.h"
#include "YDPackageDescriptorHandler.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::silenceLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    YDPackageDescriptorHandler descriptor;
    descriptor.setContents(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)), "fuzz");
    descriptor.getApplicationName();
    descriptor.getApplicationVersion();
    descriptor.getApplicationIcon();
    descriptor.getApplicationEula();
    descriptor.getPrerequisites();
    descriptor.createParametersIni();
    return 0;
}
