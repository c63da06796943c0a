#ifndef YDAPPLICATIONVERSION_H
#define YDAPPLICATIONVERSION_H

#include "YDPackageParameters.h"
#include "YDPersistentObject.h"

#include <QList>
#include <QString>
#include <ctime>

class YDDatabasePreparedStatement;

// One version of a deployed web application, with the parameter values it was
// deployed with. A plain value type.
class YDApplicationVersion : public YDPersistentObject
{
public:
    // A version not yet stored and not attached to an application: ids -1, status 0,
    // no time of change.
    YDApplicationVersion();

    void setId(int id) { _id = id; }
    int getId() const { return _id; }
    void setVersion(const QString& version) { _version = version; }
    QString getVersion() const { return _version; }
    void setApplicationId(int applicationId) { _applicationId = applicationId; }
    int getApplicationId() const { return _applicationId; }
    void setStatus(int status) { _status = status; }
    int getStatus() const { return _status; }
    void setLastUpdated(time_t seconds) { _lastUpdated = seconds; }
    time_t getLastUpdated() const { return _lastUpdated; }
    void setName(const QString& name) { _name = name; }
    QString getName() const { return _name; }
    void setBaseUrl(const QString& baseUrl) { _baseUrl = baseUrl; }
    QString getBaseUrl() const { return _baseUrl; }
    void setInstalledPath(const QString& installedPath) { _installedPath = installedPath; }
    QString getInstalledPath() const { return _installedPath; }
    void setUserParams(const YDPackageParameters& params) { _userParams = params; }
    YDPackageParameters getUserParams() const { return _userParams; }
    void setYdParams(const YDPackageParameters& params) { _ydParams = params; }
    YDPackageParameters getYdParams() const { return _ydParams; }

    // The version as one JSON object; the parameter sets travel as JSON strings holding
    // their serialised text. Ids and the installed path are not part of it.
    QString toJson() const;

    // Inserts the version, or updates the stored one with the same version text and
    // application id (keeping its id). The stored time of change is always now.
    bool store(YDDatabase& db) override;
    bool update(YDDatabase& db) override;
    bool erase(YDDatabase& db) override;
    // The application's versions, newest change first, with its name and base URL.
    static QList<YDApplicationVersion> getByApplicationId(YDDatabase& db, int applicationId);
    static QList<YDApplicationVersion> getApplicationVersionsList(YDDatabase& db);

private:
    // The records of the rows s yields, in order; joined rows carry the application's
    // name and base URL.
    static QList<YDApplicationVersion> allRows(YDDatabasePreparedStatement& s, bool joined);
    static YDApplicationVersion fromRow(const YDDatabasePreparedStatement& s, bool joined,
                                        const YDApplicationVersion& previous);

    int _id;
    QString _version;
    int _applicationId;
    int _status;
    time_t _lastUpdated;
    QString _name;
    QString _baseUrl;
    QString _installedPath;
    YDPackageParameters _userParams;
    YDPackageParameters _ydParams;
};

#endif
