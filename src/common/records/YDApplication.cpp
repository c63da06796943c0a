/*
 * Keeps an application record (name, base URL and an in-memory version list) and moves it between
 * a hand-built JSON object using the wire keys, a JSON text read through YDJsonParser, and a row
 * of the APPLICATIONS table. Rows are read by column position: id, then name, then base URL, the
 * order store() inserts them in. The persistency id stays -1 until store() succeeds or the record
 * is read from a row. The database readers do not fill the version list.
 */
#include "YDApplication.h"

#include "JsonException.h"
#include "JsonString.h"
#include "YDDatabase.h"
#include "YDJsonParser.h"
#include "YDLog.h"
#include "YDWireContract.h"

#include <climits>

YDApplication::YDApplication()
    : _persistencyId(-1)
{
}

YDApplication::YDApplication(const QString& name, const QString& baseUrl)
    : _persistencyId(-1), _name(name), _baseUrl(baseUrl)
{
}

// Columns 0, 1 and 2 of the current row are the id, name and base URL, so the statement must
// already stand on a row.
YDApplication::YDApplication(const YDDatabasePreparedStatementPtr& s)
    : _persistencyId(s->getInt(0)), _name(s->getString(1)), _baseUrl(s->getString(2))
{
}

void YDApplication::addApplicationVersion(const QString& version, const YDApplicationVersion& appVersion)
{
    YDebug::yDebug3(YD_LOG) << "Adding application version" << version << "to base" << _baseUrl << endl;
    _applicationVersions.append(appVersion);
}

QString YDApplication::toJson() const
{
    using W = YDWireContract;
    // The versions object opened here is closed by the first brace of the final "}}". Each key is
    // the version text the entry itself carries, not the text passed to addApplicationVersion().
    QString json = '{' + W::key(W::BASE_URL) + jsonString(_baseUrl) + ',' + W::key(W::NAME) + jsonString(_name)
                   + ',' + W::key(W::PRODUCT_VERSIONS) + '{';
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
    // The parser takes an int length, so a longer text is refused rather than cut short.
    if (bytes.size() > INT_MAX)
        throw JsonException("JSON text too long");
    YDJsonParser parser;
    parser.parse(bytes.data(), int(bytes.size()));

    const JsonValues& values = parser.getJsonValues();
    // Only the string list of the first value is read; further strings and values are ignored.
    if (values.empty() || values.front().getValueStringList().size() < 2)
        throw JsonException("No application name and base URL in JSON text");
    const QStringList& strings = values.front().getValueStringList();
    return YDApplication(strings[0], strings[1]);
}

bool YDApplication::store(YDDatabase& db)
{
    YDDatabasePreparedStatementPtr s(db.prepare("insert into APPLICATIONS values(NULL, ?, ?)"));
    s->bindValue(_name, 1);
    s->bindValue(_baseUrl, 2);
    if (!s->step())
        return false;
    // The id is set only after a successful insert; on failure it keeps its old value.
    _persistencyId = db.lastRowId();
    return true;
}

bool YDApplication::update(YDDatabase&)
{
    return true;
}

bool YDApplication::erase(YDDatabase& db)
{
    YDDatabasePreparedStatementPtr s(db.prepare("DELETE from APPLICATIONS WHERE base_url=?"));
    s->bindValue(_baseUrl, 1);
    return s->step();
}

QList<YDApplicationVersion> YDApplication::getApplicationVersions(YDDatabase& db) const
{
    return YDApplicationVersion::getByApplicationId(db, _persistencyId);
}

YDApplication YDApplication::getByBaseURL(YDDatabase& db, const QString& baseUrl)
{
    YDDatabasePreparedStatementPtr s(db.prepare("select * from APPLICATIONS WHERE base_url=?"));
    s->reset();
    s->bindValue(baseUrl, 1);
    // A failed step and an empty result both give a default record, which is recognisable by its
    // id of -1.
    if (!s->step() || !s->hasRow())
        return YDApplication();

    YDApplication app(s);
    YDebug::yDebug3(YD_LOG) << "YDApplication::getByBaseURL(): 'select * from APPLICATIONS WHERE base_url="
                            << baseUrl << "' returned:" << endl;
    YDebug::yDebug3(YD_LOG) << "ID     :" << app._persistencyId << endl;
    YDebug::yDebug3(YD_LOG) << "BaseURL:" << app._baseUrl << endl;
    YDebug::yDebug3(YD_LOG) << "Name   :" << app._name << endl;
    return app;
}

QMap<QString, YDApplication> YDApplication::getApplicationsList(YDDatabase& db)
{
    QMap<QString, YDApplication> applications;
    YDDatabasePreparedStatementPtr s(db.prepare("select * from APPLICATIONS"));
    while (s->step() && s->hasRow()) {
        YDApplication app(s);
        // QMap::insert replaces an existing key, so a later row with the same base URL wins.
        applications.insert(app._baseUrl, app);
    }
    return applications;
}
