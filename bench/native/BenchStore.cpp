/*
 * Prepares a benchmark store: the constructor opens the database in a private directory, creates
 * the schema and stores one application. That application's persistency id is attached to every
 * sample version. Any failure leaves the id at -1, so isOk reports false. sampleVersion builds
 * versions in memory only, and addVersions stores them in bulk.
 */
#include "BenchStore.h"

#include "YDApplication.h"

BenchStore::BenchStore()
    : _applicationId(-1)
{
    // On a failed open or schema creation the constructor returns early and the id stays -1.
    if (!_db.openDb(path().constData()) || !_db.createSchema())
        return;
    YDApplication application("shop", "/shop");
    if (application.store(_db))
        _applicationId = application.getPersistencyId();
}

QByteArray BenchStore::path() const
{
    return _dir.filePath("store.db").toLocal8Bit();
}

YDApplicationVersion BenchStore::sampleVersion(int number, Parameters parameters) const
{
    const bool own = parameters == OWN_PARAMETERS;
    YDPackageParameters user;
    user.addParam("adminEmail", "ops@example.com");
    user.addParam("dbHost", "db-01.internal");
    user.addParam("title", "Shop");
    if (own)
        user.addParam("releaseNote", QStringLiteral("Release %1 of the shop").arg(number));
    YDPackageParameters yd;
    yd.addParam("baseUrl", "/shop");
    yd.addParam("docRoot", own ? QStringLiteral("/var/www/shop/releases/%1").arg(number) : QStringLiteral("/var/www/shop"));

    YDApplicationVersion version;
    // The number makes the version text unique, for example 3 gives "1.0.3".
    version.setVersion(QStringLiteral("1.0.%1").arg(number));
    version.setApplicationId(_applicationId);
    version.setStatus(1);
    version.setInstalledPath(QStringLiteral("/var/www/shop/releases/%1").arg(number));
    version.setUserParams(user);
    version.setYdParams(yd);
    return version;
}

bool BenchStore::addVersions(int count, Parameters parameters)
{
    // One transaction: filling the store is set-up, not what is measured.
    _db.begin();
    bool stored = true;
    // The loop stops at the first version that fails to store.
    for (int i = 0; i < count && stored; ++i) {
        YDApplicationVersion version = sampleVersion(i, parameters);
        stored = version.store(_db);
    }
    // The commit runs even after a failure, keeping the versions stored before it.
    _db.commit();
    return stored;
}
