/*
 * Drives the daemon's deployment commands in-process over a temporary directory. start builds the
 * registry, install tree, service and commands in that order, each taking the earlier ones by
 * reference. Tests send JSON payloads through answer or call, and the helpers build requests,
 * stage freshly zipped packages and read back version statuses and the current symlink.
 */
#include "DeploymentTest.h"

#include "JsonString.h"
#include "TestPackage.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonValue>
#include <sys/stat.h>
#include <unistd.h>

void DeploymentTest::SetUp()
{
    // As a daemon's data directory: others may pass through to the applications (and
    // package scripts to their working directory), but not list or read anything else.
    ::chmod(QFile::encodeName(_dir.path()).constData(), 0711);
    QDir().mkpath(path("tmp"));
    start();
}

void DeploymentTest::start()
{
    // Stopping first lets a test call start again to reopen the same registry and tree, as a
    // restarted daemon would.
    stop();
    _registry = std::make_unique<YDRegistry>();
    _registry->open(path("registry.db"));
    _tree = std::make_unique<YDInstallTree>(path("apps"));
    _service = std::make_unique<YDDeploymentService>(*_registry, *_tree);
    // Tests run as root, which runs package scripts only as another user.
    if (::geteuid() == 0)
        _service->packageScripts().setUser(SCRIPT_USER);
    // Recovery runs before any command can arrive, as in the daemon's own start-up.
    _service->recover();
    _commands = std::make_unique<YDDaemonCommands>(*_service);
}

void DeploymentTest::stop()
{
    // Torn down in reverse order of creation, because the commands refer to the service and the
    // service to the registry and tree.
    _commands.reset();
    _service.reset();
    _tree.reset();
    _registry.reset();
}

// Commands make no temporary directories: TMPDIR points at a directory of the test that
// must stay empty.
QByteArray DeploymentTest::answer(const QByteArray& payload)
{
    const bool tempDirSet = qEnvironmentVariableIsSet("TMPDIR");
    // Whether TMPDIR was set is kept apart from its value, so an unset variable is unset again
    // rather than left empty.
    const QByteArray savedTempDir = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(path("tmp")));
    const QByteArray answer = _commands->answer(payload);
    tempDirSet ? qputenv("TMPDIR", savedTempDir) : qunsetenv("TMPDIR");
    return answer;
}

QJsonObject DeploymentTest::call(const QByteArray& payload)
{
    const QByteArray text = answer(payload);
    // A payload that is not JSON, or is an array, fails the expectation and yields an empty
    // object, so later field checks fail too.
    const QJsonDocument document = QJsonDocument::fromJson(text);
    EXPECT_TRUE(document.isObject()) << text.constData();
    return document.object();
}

QByteArray DeploymentTest::stageRequest(const QString& packagePath, const QByteArray& yarlParams,
                                        const QByteArray& userParams)
{
    return "{\"cmd\":\"stage\",\"packagePath\":" + jsonString(packagePath).toUtf8() + ",\"yarlParams\":" + yarlParams
           + ",\"userParams\":" + userParams + "}";
}

QByteArray DeploymentTest::idRequest(const char* command, const QString& id)
{
    return "{\"cmd\":\"" + QByteArray(command) + "\",\"productId\":" + jsonString(id).toUtf8() + "}";
}

QJsonObject DeploymentTest::stage(const QString& name, const QString& version, const QString& baseUrl)
{
    TestPackage package(name, version);
    const QString packagePath = package.build();
    const QJsonObject answer = call(stageRequest(packagePath, "{\"baseUrl\":" + jsonString(baseUrl).toUtf8() + "}"));
    EXPECT_EQ(1, answer["status"].toInt()) << answer["errorString"].toString().toStdString();
    return answer["data"].toObject();
}

void DeploymentTest::expectSuccess(const QByteArray& payload)
{
    const QJsonObject answer = call(payload);
    // Success means an answer holding only status 1; any extra field, such as data, fails the
    // comparison.
    EXPECT_EQ(QJsonObject({{"status", 1}}), answer)
        << payload.constData() << " -> " << answer["errorString"].toString().toStdString();
}

QMap<QString, int> DeploymentTest::statuses(const QString& baseUrl)
{
    const QJsonObject product = call(idRequest("getProductById", baseUrl))["data"].toObject();
    QMap<QString, int> result;
    // versions is an object whose values each hold a version and a status; its keys are not used.
    for (const QJsonValue& version : product["versions"].toObject())
        result[version["version"].toString()] = version["status"].toInt();
    return result;
}

QString DeploymentTest::currentTarget(const QString& baseUrl) const
{
    // The target of apps/<baseUrl>/current, or an empty text when that path is no symlink.
    return QFile::symLinkTarget(path("apps" + baseUrl + "/current"));
}
