// Writes the daemon's getProducts answer for a registry of PRODUCTS applications with
// VERSIONS versions each, built from the daemon's own records the way the daemon builds
// it: an object mapping each base URL to the application's JSON form.
//
//   bench-products-answer PRODUCTS VERSIONS > answer.json
#include "JsonString.h"
#include "YDApplication.h"

#include <QStringList>
#include <cstdio>
#include <cstdlib>

namespace {

enum VersionStatus { STAGED = 0, ACTIVE = 1, INACTIVE = 2 };

// Versions come newest change first, as the registry lists them: the newest is staged,
// the one before it active, the older ones inactive.
YDApplicationVersion version(const QString& name, const QString& baseUrl, int index, int count)
{
    YDApplicationVersion record;
    record.setName(name);
    record.setBaseUrl(baseUrl);
    record.setVersion(QString("1.%1").arg(count - 1 - index));
    record.setStatus(index == 0 ? STAGED : index == 1 ? ACTIVE : INACTIVE);
    record.setLastUpdated(1767225600 - index * 86400);
    YDPackageParameters yarlParams;
    yarlParams.addParam("baseUrl", baseUrl);
    record.setYdParams(yarlParams);
    YDPackageParameters userParams;
    userParams.addParam("admin_email", "admin@example.com");
    userParams.addParam("admin_password", "changeme");
    userParams.addParam("shop_title", name + " shop");
    record.setUserParams(userParams);
    return record;
}

YDApplication application(int number, int versions)
{
    const QString name = QString("Application %1").arg(number, 2, 10, QChar('0'));
    const QString baseUrl = QString("/app-%1").arg(number, 2, 10, QChar('0'));
    YDApplication record(name, baseUrl);
    QList<YDApplicationVersion> list;
    for (int i = 0; i < versions; ++i)
        list.append(version(name, baseUrl, i, versions));
    record.setApplicationVersions(list);
    return record;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3 || std::atoi(argv[1]) < 1 || std::atoi(argv[2]) < 1) {
        std::fprintf(stderr, "usage: %s PRODUCTS VERSIONS\n", argv[0]);
        return 2;
    }
    QStringList members;
    for (int i = 1; i <= std::atoi(argv[1]); ++i) {
        const YDApplication app = application(i, std::atoi(argv[2]));
        members.append(jsonString(app.getBaseUrl()) + ":" + app.toJson());
    }
    const QByteArray answer = ("{" + members.join(',') + "}").toUtf8();
    std::fwrite(answer.constData(), 1, size_t(answer.size()), stdout);
    return 0;
}
