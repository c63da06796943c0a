#include "YDApplicationVersion.h"

YDApplicationVersion::YDApplicationVersion()
    : _id(-1), _applicationId(-1), _status(0), _lastUpdated(0)
{
}
