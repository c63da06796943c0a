#include "YDApplication.h"

#include "YDLog.h"

YDApplication::YDApplication()
    : _persistencyId(-1)
{
}

YDApplication::YDApplication(const QString& name, const QString& baseUrl)
    : _persistencyId(-1), _name(name), _baseUrl(baseUrl)
{
}

void YDApplication::addApplicationVersion(const QString& version, const YDApplicationVersion& appVersion)
{
    YDebug::yDebug3(YD_LOG) << "Adding application version" << version << "to base" << _baseUrl << endl;
    _applicationVersions.append(appVersion);
}
