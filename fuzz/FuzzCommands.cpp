// The daemon's whole command handling: request payloads through YDDaemonCommands, the
// deployment service, a real registry and install tree. The state persists from one input
// to the next, so that sequences of stage, activate, rollback and remove are explored.
//
// An input is a list of request payloads, one a line. "@1" to "@3" in a line stand for the
// paths of three packages made at start-up (two versions of one application and another
// application with a parameter). Every answer must be one JSON object with a known status
// and, on failure, a known error code and a text.
#include "FuzzSupport.h"
#include "YDDaemonCommands.h"
#include "YDDeploymentService.h"
#include "YDInstallTree.h"
#include "YDRegistry.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

// Inputs after which the registry and tree start afresh, so that what earlier inputs
// installed does not fill the disk.
const int INPUTS_PER_STATE = 2000;
const int MAX_REQUESTS_PER_INPUT = 16;

struct Daemon
{
    QString root;
    std::unique_ptr<YDRegistry> registry;
    std::unique_ptr<YDInstallTree> tree;
    std::unique_ptr<YDDeploymentService> service;
    std::unique_ptr<YDDaemonCommands> commands;
    QList<QByteArray> packages;
    int inputs = 0;
};

Daemon& daemon()
{
    static Daemon instance;
    return instance;
}

QByteArray descriptor(const QByteArray& name, const QByteArray& version, const QByteArray& parameters)
{
    return "<package_descriptor><name>" + name + "</name><version><release>" + version + "</release></version>"
           + "<parameters>" + parameters + "</parameters></package_descriptor>\n";
}

// A package zipped by the zip program from a descriptor and one data file.
QByteArray makePackage(const QString& dir, const QByteArray& descriptorText, const QByteArray& page)
{
    const QString tree = dir + ".tree";
    QDir().mkpath(tree + "/data");
    QFile descriptorFile(tree + "/package_descriptor.xml");
    QFile pageFile(tree + "/data/index.html");
    if (!descriptorFile.open(QIODevice::WriteOnly) || descriptorFile.write(descriptorText) != descriptorText.size()
        || !pageFile.open(QIODevice::WriteOnly) || pageFile.write(page) != page.size())
        abort();
    descriptorFile.close();
    pageFile.close();
    QProcess zip;
    zip.setWorkingDirectory(tree);
    zip.start("zip", {"-q", "-r", dir + ".zip", "."});
    if (!zip.waitForFinished(30000) || zip.exitCode() != 0)
        abort();
    return QFile::encodeName(dir + ".zip");
}

void startAfresh()
{
    Daemon& d = daemon();
    d.commands.reset();
    d.service.reset();
    d.tree.reset();
    d.registry.reset();
    QDir(d.root + "/state").removeRecursively();
    QDir().mkpath(d.root + "/state");
    d.registry = std::make_unique<YDRegistry>();
    d.registry->open(d.root + "/state/registry.db");
    d.tree = std::make_unique<YDInstallTree>(d.root + "/state/apps");
    d.service = std::make_unique<YDDeploymentService>(*d.registry, *d.tree);
    d.service->recover();
    d.commands = std::make_unique<YDDaemonCommands>(*d.service);
}

QByteArray withPackagePaths(QByteArray request)
{
    const QList<QByteArray>& packages = daemon().packages;
    for (int i = 0; i < packages.size(); ++i)
        request.replace("@" + QByteArray::number(i + 1), packages[i]);
    return request;
}

void checkAnswer(const QByteArray& answer)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(answer, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        abort();
    const QJsonObject object = document.object();
    if (!object.contains("status"))
        return; // getProducts answers with the bare map of products
    const int status = object.value("status").toInt(-1);
    if (status == 1)
        return;
    const int code = object.value("errorCode").toInt(-1);
    if (status != 0 || code < YD_ERROR_UNKNOWN || code > YD_ERROR_FILE_ERROR || !object.value("errorString").isString())
        abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::silenceLog();
    Daemon& d = daemon();
    d.root = FuzzSupport::scratchDir();
    const QByteArray parameter = "<parameter id=\"admin_email\" display=\"E-mail\" required=\"true\" type=\"string\">"
                                 "<defaultvalue>a@example.com</defaultvalue></parameter>";
    d.packages << makePackage(d.root + "/shop-1.0", descriptor("Shop", "1.0", ""), "<p>1.0</p>")
               << makePackage(d.root + "/shop-1.1", descriptor("Shop", "1.1", ""), "<p>1.1</p>")
               << makePackage(d.root + "/blog-2.0", descriptor("Blog", "2.0", parameter), "<p>blog</p>");
    startAfresh();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Daemon& d = daemon();
    if (++d.inputs % INPUTS_PER_STATE == 0)
        startAfresh();
    const QList<QByteArray> lines = QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)).split('\n');
    for (int i = 0; i < lines.size() && i < MAX_REQUESTS_PER_INPUT; ++i)
        checkAnswer(d.commands->answer(withPackagePaths(lines[i])));
    return 0;
}
