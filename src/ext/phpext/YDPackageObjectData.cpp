#include "YDPackageObjectData.h"

#include "YDPackageHandler.h"

YDPackageObjectData::YDPackageObjectData(YDPackageHandler* packageHandler) : _packageHandler(packageHandler)
{
}

// The handler's temporary directory stays on disk: the handler owns no files.
YDPackageObjectData::~YDPackageObjectData()
{
    delete _packageHandler;
    _packageHandler = nullptr;
}
