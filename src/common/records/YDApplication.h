#ifndef YDAPPLICATION_H
#define YDAPPLICATION_H

#include "YDApplicationVersion.h"
#include "YDDatabasePreparedStatement.h"
#include "YDPersistentObject.h"

#include <QList>
#include <QMap>
#include <QString>

// A deployed web application, identified by its base URL, with the versions attached
// to this record. A plain value type.
class YDApplication : public YDPersistentObject
{
public:
    YDApplication();
    YDApplication(const QString& name, const QString& baseUrl);
    // From the current row of a query on the APPLICATIONS table.
    explicit YDApplication(const YDDatabasePreparedStatementPtr& s);

    void setPersistencyId(int id) { _persistencyId = id; }
    int getPersistencyId() const { return _persistencyId; }
    void setName(const QString& name) { _name = name; }
    QString getName() const { return _name; }
    void setBaseUrl(const QString& baseUrl) { _baseUrl = baseUrl; }
    QString getBaseUrl() const { return _baseUrl; }

    QList<YDApplicationVersion> getApplicationVersions() const { return _applicationVersions; }
    void setApplicationVersions(const QList<YDApplicationVersion>& versions) { _applicationVersions = versions; }
    // Appends a copy of appVersion; version names it in the log line only, and two
    // entries with the same version text may coexist.
    void addApplicationVersion(const QString& version, const YDApplicationVersion& appVersion);

    // The application with its versions as one JSON object; the versions object maps
    // each version text to the version's own form, in list order.
    QString toJson() const;
    // Reads a JSON text whose first value holds at least two strings, the name and the
    // base URL, such as an array of two strings; the record has no versions and no id.
    // Throws JsonException for a malformed text or one without those two strings.
    static YDApplication fromJson(const QString& text);

    bool store(YDDatabase& db) override;
    // Nothing of an application's row changes after it is stored.
    bool update(YDDatabase& db) override;
    // Removes every row with this base URL; the version rows stay.
    bool erase(YDDatabase& db) override;
    // The stored versions of this record, newest change first.
    QList<YDApplicationVersion> getApplicationVersions(YDDatabase& db) const;
    // The first stored record with that base URL, versions not loaded; a record with
    // id -1 when there is none.
    static YDApplication getByBaseURL(YDDatabase& db, const QString& baseUrl);
    // Every stored record by base URL (the later row of two with the same base URL),
    // versions not loaded.
    static QMap<QString, YDApplication> getApplicationsList(YDDatabase& db);

private:
    int _persistencyId;
    QString _name;
    QString _baseUrl;
    QList<YDApplicationVersion> _applicationVersions;
};

#endif
