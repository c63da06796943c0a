#include "YDApplicationVersion.h"

#include "JsonString.h"

YDApplicationVersion::YDApplicationVersion()
    : _id(-1), _applicationId(-1), _status(0), _lastUpdated(0)
{
}

QString YDApplicationVersion::toJson() const
{
    return QStringLiteral("{\"baseUrl\":") + jsonString(_baseUrl)
           + QStringLiteral(",\"name\":") + jsonString(_name)
           + QStringLiteral(",\"status\":") + QString::number(_status)
           + QStringLiteral(",\"version\":") + jsonString(_version)
           + QStringLiteral(",\"lastUpdated\":") + QString::number(qint64(_lastUpdated))
           + QStringLiteral(",\"userParams\":") + jsonString(_userParams.serialize())
           + QStringLiteral(",\"ydParams\":") + jsonString(_ydParams.serialize()) + QLatin1Char('}');
}
