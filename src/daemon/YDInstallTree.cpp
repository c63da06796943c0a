#include "YDInstallTree.h"

#include "YDDaemonError.h"
#include "YDLog.h"
#include "YDPackageHandler.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

const char* const CURRENT_LINK = "current";
const char* const NEW_CURRENT_LINK = ".current-new";
const char* const STAGING_PREFIX = ".staging-";
const char* const REMOVING_PREFIX = ".removing-";

[[noreturn]] void fail(const QString& text)
{
    throw YDDaemonError(YD_ERROR_FILE_ERROR, text);
}

QByteArray encoded(const QString& path)
{
    return QFile::encodeName(path);
}

void removeMatching(const QString& dir, const QString& prefix)
{
    const QStringList names = QDir(dir).entryList({prefix + "*"}, QDir::AllEntries | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        yDebugWarning(YD_LOG) << "Removing" << dir + "/" + name << "left by an interrupted run" << endl;
        YDInstallTree::discard(dir + "/" + name);
    }
}

} // namespace

YDInstallTree::YDInstallTree(const QString& root) : _root(QDir::cleanPath(root))
{
    if (!QDir::isAbsolutePath(_root))
        fail(QString("The install directory %1 is not an absolute path").arg(root));
    if (!QDir().mkpath(_root))
        fail(QString("Unable to create the install directory %1").arg(_root));
    _root = QFileInfo(_root).canonicalFilePath();
}

QString YDInstallTree::checkedPath(const QString& relativePath) const
{
    const QString path = QDir::cleanPath(_root + "/" + relativePath);
    if (!path.startsWith(_root + "/"))
        fail(QString("%1 lies outside the install directory %2").arg(path, _root));
    const QStringList parts = path.mid(_root.size() + 1).split('/');
    QString partial = _root;
    for (const QString& part : parts) {
        partial += "/" + part;
        if (QFileInfo(partial).isSymLink())
            fail(QString("%1 is a symbolic link; nothing is installed through it").arg(partial));
    }
    return path;
}

QString YDInstallTree::applicationDir(const QString& baseUrl) const
{
    return checkedPath(baseUrl);
}

QString YDInstallTree::versionDir(const QString& baseUrl, const QString& version) const
{
    return checkedPath(baseUrl + "/" + version);
}

void YDInstallTree::checkUnused(const QString& baseUrl) const
{
    const QString appDir = applicationDir(baseUrl);
    if (QFileInfo::exists(appDir) && !QDir(appDir).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
        fail(QString("%1 holds files of no registered application; remove them before staging at %2").arg(appDir, baseUrl));
}

QString YDInstallTree::stagingDir(const QString& appDir) const
{
    if (!QDir().mkpath(appDir))
        fail(QString("Unable to create the application directory %1").arg(appDir));
    QTemporaryDir staging(appDir + "/" + STAGING_PREFIX + "XXXXXX");
    if (!staging.isValid())
        fail(QString("Unable to create a staging directory in %1. %2").arg(appDir, staging.errorString()));
    staging.setAutoRemove(false);
    return staging.path();
}

QString YDInstallTree::extract(YDPackageHandler& package, const QString& baseUrl, const QString& version)
{
    const QString staging = stagingDir(applicationDir(baseUrl));
    const QString extracted = staging + "/" + version;
    if (!package.unZip("data/*", staging, version) || !QFileInfo(extracted).isDir()) {
        discard(staging);
        const QString reason = package.errorString();
        fail(QString("Bad package: its data/ directory cannot be extracted%1")
                 .arg(reason.isEmpty() ? QString() : ". " + reason));
    }
    return staging;
}

void YDInstallTree::renameOrThrow(const QString& from, const QString& to)
{
    if (::rename(encoded(from).constData(), encoded(to).constData()) != 0)
        fail(QString("Unable to move %1 to %2. %3").arg(from, to, QString::fromLocal8Bit(strerror(errno))));
}

void YDInstallTree::install(const QString& stagingDir, const QString& baseUrl, const QString& version)
{
    const QString target = versionDir(baseUrl, version);
    const QString previous = stagingDir + "/.previous";
    const bool replacing = QFileInfo::exists(target);
    if (replacing)
        renameOrThrow(target, previous);
    try {
        renameOrThrow(stagingDir + "/" + version, target);
    } catch (const YDDaemonError&) {
        if (replacing)
            ::rename(encoded(previous).constData(), encoded(target).constData());
        throw;
    }
    discard(stagingDir);
}

void YDInstallTree::discard(const QString& dir)
{
    if (QFileInfo(dir).isSymLink() || QFileInfo(dir).isFile())
        QFile::remove(dir);
    else if (QFileInfo::exists(dir))
        QDir(dir).removeRecursively();
}

void YDInstallTree::pointCurrentAt(const QString& baseUrl, const QString& version)
{
    const QString appDir = applicationDir(baseUrl);
    if (!QFileInfo(versionDir(baseUrl, version)).isDir())
        fail(QString("The files of %1@%2 are missing from %3").arg(baseUrl, version, appDir));
    const QString newLink = appDir + "/" + NEW_CURRENT_LINK;
    QFile::remove(newLink);
    // Relative, so that the whole tree can move.
    if (::symlink(encoded(version).constData(), encoded(newLink).constData()) != 0)
        fail(QString("Unable to create the link %1. %2").arg(newLink, QString::fromLocal8Bit(strerror(errno))));
    renameOrThrow(newLink, appDir + "/" + CURRENT_LINK);
}

QString YDInstallTree::moveAside(const QString& baseUrl)
{
    const QString appDir = applicationDir(baseUrl);
    if (!QFileInfo::exists(appDir))
        return QString();
    QTemporaryDir aside(_root + "/" + REMOVING_PREFIX + "XXXXXX");
    if (!aside.isValid())
        fail(QString("Unable to create a directory in %1. %2").arg(_root, aside.errorString()));
    aside.setAutoRemove(false);
    renameOrThrow(appDir, aside.path() + "/application");
    return aside.path();
}

void YDInstallTree::restore(const QString& movedAside, const QString& baseUrl)
{
    if (movedAside.isEmpty())
        return;
    renameOrThrow(movedAside + "/application", applicationDir(baseUrl));
    discard(movedAside);
}

void YDInstallTree::removeMovedAside(const QString& movedAside, const QString& baseUrl)
{
    if (!movedAside.isEmpty())
        discard(movedAside);
    removeEmptyDirectories(baseUrl);
}

void YDInstallTree::removeEmptyDirectories(const QString& baseUrl)
{
    for (QString relative = baseUrl.mid(1); relative != "."; relative = QFileInfo(relative).path()) {
        const QString dir = checkedPath(relative);
        if (QFileInfo::exists(dir) && !QDir().rmdir(dir))
            return;
    }
}

void YDInstallTree::removeLeftovers(const QStringList& baseUrls)
{
    removeMatching(_root, REMOVING_PREFIX);
    for (const QString& baseUrl : baseUrls) {
        const QString appDir = applicationDir(baseUrl);
        removeMatching(appDir, STAGING_PREFIX);
        QFile::remove(appDir + "/" + NEW_CURRENT_LINK);
    }
}
