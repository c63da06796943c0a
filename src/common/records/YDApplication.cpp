#include "YDApplication.h"

#include "JsonException.h"
#include "JsonString.h"
#include "YDJsonParser.h"
#include "YDLog.h"

#include <climits>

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

QString YDApplication::toJson() const
{
    QString json = QStringLiteral("{\"baseUrl\":") + jsonString(_baseUrl) + QStringLiteral(",\"name\":")
                   + jsonString(_name) + QStringLiteral(",\"versions\":{");
    for (qsizetype i = 0; i < _applicationVersions.size(); ++i) {
        if (i > 0)
            json += QLatin1Char(',');
        json += jsonString(_applicationVersions[i].getVersion()) + QLatin1Char(':')
                + _applicationVersions[i].toJson();
    }
    return json + QStringLiteral("}}");
}

YDApplication YDApplication::fromJson(const QString& text)
{
    QByteArray bytes = text.toLocal8Bit();
    if (bytes.size() > INT_MAX)
        throw JsonException("JSON text too long");
    YDJsonParser parser;
    parser.parse(bytes.data(), int(bytes.size()));

    const JsonValues& values = parser.getJsonValues();
    if (values.empty() || values.front().getValueStringList().size() < 2)
        throw JsonException("No application name and base URL in JSON text");
    const QStringList& strings = values.front().getValueStringList();
    return YDApplication(strings[0], strings[1]);
}
