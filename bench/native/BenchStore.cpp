#include "BenchStore.h"

#include "YDApplication.h"

BenchStore::BenchStore()
    : _applicationId(-1)
{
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

YDApplicationVersion BenchStore::sampleVersion(int number) const
{
    YDPackageParameters user;
    user.addParam("adminEmail", "ops@example.com");
    user.addParam("dbHost", "db-01.internal");
    user.addParam("title", "Shop");
    YDPackageParameters yd;
    yd.addParam("baseUrl", "/shop");
    yd.addParam("docRoot", "/var/www/shop");

    YDApplicationVersion version;
    version.setVersion(QStringLiteral("1.0.%1").arg(number));
    version.setApplicationId(_applicationId);
    version.setStatus(1);
    version.setInstalledPath(QStringLiteral("/var/www/shop/releases/%1").arg(number));
    version.setUserParams(user);
    version.setYdParams(yd);
    return version;
}

bool BenchStore::addVersions(int count)
{
    // One transaction: filling the store is set-up, not what is measured.
    _db.begin();
    bool stored = true;
    for (int i = 0; i < count && stored; ++i) {
        YDApplicationVersion version = sampleVersion(i);
        stored = version.store(_db);
    }
    _db.commit();
    return stored;
}
