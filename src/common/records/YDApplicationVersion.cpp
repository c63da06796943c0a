#include "YDApplicationVersion.h"

#include "JsonString.h"
#include "YDDatabase.h"
#include "YDLog.h"
#include "YDWireContract.h"

namespace {

const char* const STORE_TAG = "YDApplicationVersion::store():";
const char* const UPDATE_TAG = "YDApplicationVersion::update():";

// Whether preparing the statement just made on db failed; if so the failure is logged
// under the operation's tag.
bool prepareFailed(const YDDatabase& db, const char* tag)
{
    if (db.error() == 0)
        return false;
    YDebug::yDebugError(YD_LOG) << tag << db.errorString() << endl;
    return true;
}

// Texts that repeat from row to row (the application's name and base URL on every
// joined row, parameter sets that stay the same from one version to the next) are taken
// over from the previous row's record rather than decoded again; implicit sharing keeps
// the records independent.
QString textFrom(const YDDatabasePreparedStatement& s, int col, const QString& previous)
{
    const QLatin1StringView text = s.getLatin1(col);
    if (text == previous && text.isNull() == previous.isNull())
        return previous;
    return QString(text);
}

// Parameter columns hold the serialised form of their sets, kept undecoded until used.
// A set read from the same text as previous shares its copy of the text.
YDPackageParameters paramsFrom(const YDDatabasePreparedStatement& s, int col, const YDPackageParameters& previous)
{
    const QLatin1StringView text = s.getLatin1(col);
    if (previous.isUndecodedTextOf(text))
        return previous;
    return YDPackageParameters::fromSerialized(text);
}

qint64 now()
{
    return qint64(time(nullptr));
}

} // namespace

YDApplicationVersion::YDApplicationVersion()
    : _id(-1), _applicationId(-1), _status(0), _lastUpdated(0)
{
}

QString YDApplicationVersion::toJson() const
{
    using W = YDWireContract;
    return '{' + W::key(W::BASE_URL) + jsonString(_baseUrl)
           + ',' + W::key(W::NAME) + jsonString(_name)
           + ',' + W::key(W::VERSION_STATUS) + QString::number(_status)
           + ',' + W::key(W::VERSION) + jsonString(_version)
           + ',' + W::key(W::VERSION_LAST_UPDATED) + QString::number(qint64(_lastUpdated))
           + ',' + W::key(W::VERSION_USER_PARAMS) + jsonString(_userParams.serialize())
           + ',' + W::key(W::VERSION_YD_PARAMS) + jsonString(_ydParams.serialize()) + '}';
}

bool YDApplicationVersion::store(YDDatabase& db)
{
    YDDatabasePreparedStatementPtr lookup(
        db.prepare("select * from APPLICATION_VERSION where version=? and application_id=?"));
    if (prepareFailed(db, STORE_TAG))
        return false;
    lookup->bindValue(_version, 1);
    lookup->bindValue(_applicationId, 2);
    if (lookup->step() && lookup->hasRow()) {
        _id = lookup->getInt(0);
        YDebug::yDebug1(YD_LOG) << "Updating application ID" << _applicationId << "with version" << _version << endl;
        const bool updated = update(db);
        if (!updated)
            YDebug::yDebugError(YD_LOG) << UPDATE_TAG << db.errorString() << endl;
        return updated;
    }

    YDDatabasePreparedStatementPtr insert(
        db.prepare("insert or replace into APPLICATION_VERSION values (NULL, ?, ?, ?, ?, ?, ?, ?)"));
    if (prepareFailed(db, STORE_TAG))
        return false;
    insert->reset();
    insert->bindValue(_version, 1);
    insert->bindValue(_applicationId, 2);
    insert->bindValue(_status, 3);
    insert->bindValue(now(), 4);
    insert->bindValue(_installedPath, 5);
    insert->bindValue(_userParams.serialize(), 6);
    insert->bindValue(_ydParams.serialize(), 7);
    if (!insert->step())
        return false;
    _id = db.lastRowId();
    return true;
}

bool YDApplicationVersion::update(YDDatabase& db)
{
    YDDatabasePreparedStatementPtr s(
        db.prepare("update or replace APPLICATION_VERSION SET status=?, last_updated=?, installed_path=?, "
                   "user_params=?, yd_params=? where  (version=? AND application_id=?)"));
    if (prepareFailed(db, UPDATE_TAG))
        return false;
    s->bindValue(_status, 1);
    s->bindValue(now(), 2);
    s->bindValue(_installedPath, 3);
    s->bindValue(_userParams.serialize(), 4);
    s->bindValue(_ydParams.serialize(), 5);
    s->bindValue(_version, 6);
    s->bindValue(_applicationId, 7);
    return s->step();
}

bool YDApplicationVersion::erase(YDDatabase& db)
{
    YDDatabasePreparedStatementPtr s(db.prepare("delete from APPLICATION_VERSION where id=?"));
    if (prepareFailed(db, "YDApplicationVersion::erase():"))
        return false;
    s->reset();
    s->bindValue(_id, 1);
    return s->step();
}

// A row of "select * from APPLICATION_VERSION", or, when joined, of the query that
// joins each version with its application: the joined row has the application's name
// and base URL after the first five columns. previous is the record of the row before,
// or a default one for the first row; its fields are read directly, since every getter
// call would copy them.
YDApplicationVersion YDApplicationVersion::fromRow(const YDDatabasePreparedStatement& s, bool joined,
                                                   const YDApplicationVersion& previous)
{
    YDApplicationVersion v;
    v._id = s.getInt(0);
    v._version = s.getString(1);
    v._applicationId = s.getInt(2);
    v._status = s.getInt(3);
    v._lastUpdated = time_t(s.getInt64(4));
    int col = 5;
    if (joined) {
        v._name = textFrom(s, col++, previous._name);
        v._baseUrl = textFrom(s, col++, previous._baseUrl);
    }
    v._installedPath = s.getString(col++);
    v._userParams = paramsFrom(s, col++, previous._userParams);
    v._ydParams = paramsFrom(s, col, previous._ydParams);
    return v;
}

QList<YDApplicationVersion> YDApplicationVersion::allRows(YDDatabasePreparedStatement& s, bool joined)
{
    const YDApplicationVersion none;
    QList<YDApplicationVersion> versions;
    while (s.step() && s.hasRow()) {
        const YDApplicationVersion& previous = versions.isEmpty() ? none : versions.constLast();
        versions.append(fromRow(s, joined, previous));
    }
    return versions;
}

QList<YDApplicationVersion> YDApplicationVersion::getApplicationVersionsList(YDDatabase& db)
{
    YDDatabasePreparedStatementPtr s(db.prepare("select * from APPLICATION_VERSION"));
    if (prepareFailed(db, "YDApplicationVersion::getApplicationVersionsList():"))
        return {};
    return allRows(*s, false);
}

QList<YDApplicationVersion> YDApplicationVersion::getByApplicationId(YDDatabase& db, int applicationId)
{
    YDDatabasePreparedStatementPtr s(db.prepare(
        "select APPLICATION_VERSION.id, APPLICATION_VERSION.version, APPLICATION_VERSION.application_id, "
        "APPLICATION_VERSION.status, APPLICATION_VERSION.LAST_UPDATED, APPLICATIONS.name, APPLICATIONS.base_url, "
        "APPLICATION_VERSION.installed_path, APPLICATION_VERSION.user_params, APPLICATION_VERSION.yd_params "
        "from APPLICATION_VERSION,APPLICATIONS where APPLICATION_VERSION.application_id=? AND "
        "APPLICATION_VERSION.application_id=APPLICATIONS.id ORDER BY APPLICATION_VERSION.LAST_UPDATED DESC"));
    if (prepareFailed(db, "YDApplicationVersion::getByApplicationId():"))
        return {};
    s->bindValue(applicationId, 1);
    return allRows(*s, true);
}
