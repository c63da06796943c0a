/*
 * Carries out the install tree's file changes as single renames, so that each step is atomic and
 * can be repeated after a crash. extract() unpacks into a hidden staging directory of the root,
 * moveIntoPlace() swaps the version directory in and keeps any earlier copy as .previous, and
 * install() or undoInstall() settles the outcome. Removals first rename a directory into a fresh
 * .removing- work directory and only then delete it, so no half-deleted tree sits at a checked
 * path. Every path goes through checkedPath(), which refuses anything outside the canonical root
 * or reached through a symbolic link. YDCrashPoint::reached() marks the points after a rename
 * where a crash must leave a state that can be resumed.
 */
#include "YDInstallTree.h"

#include "YDCrashPoint.h"
#include "YDDaemonError.h"
#include "YDLog.h"
#include "YDLogText.h"
#include "YDZipExtractor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <unistd.h>

namespace {

const char* const CURRENT_LINK = "current";
const char* const NEW_CURRENT_LINK = ".current-new";
// Work directories sit directly in the root, and stagingPath() accepts only bare names with this
// prefix.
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

// The names in dir that start with prefix, sorted, read straight from the directory: a
// name filter would compile a pattern and look at every entry's type, for each of the
// many directories that start-up looks into.
QStringList namesStartingWith(const QString& dir, const char* prefix)
{
    QStringList names;
    // A directory that cannot be opened, such as a missing one, yields no names.
    DIR* const stream = ::opendir(encoded(dir).constData());
    if (!stream)
        return names;
    const size_t prefixLength = std::strlen(prefix);
    while (const dirent* entry = ::readdir(stream)) {
        if (std::strncmp(entry->d_name, prefix, prefixLength) == 0)
            names.append(QFile::decodeName(entry->d_name));
    }
    ::closedir(stream);
    names.sort();
    return names;
}

// Logs and deletes each leftover entry; discard() handles files, links and directories alike.
void removeMatching(const QString& dir, const char* prefix)
{
    for (const QString& name : namesStartingWith(dir, prefix)) {
        yDebugWarning(YD_LOG) << "Removing" << YDLogText::escaped(dir + "/" + name) << "left by an interrupted run"
                              << endl;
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
    // Canonicalised after mkpath, because canonicalFilePath needs the directory to exist; links
    // above the root are resolved here, so the link check in checkedPath() covers only the parts
    // below it.
    _root = QFileInfo(_root).canonicalFilePath();
}

QString YDInstallTree::checkedPath(const QString& relativePath) const
{
    // cleanPath folds away "..": with root /srv/apps, "../x" becomes /srv/x and fails the prefix
    // test. The trailing slash also refuses the root itself and a sibling such as /srv/apps2/x.
    const QString path = QDir::cleanPath(_root + "/" + relativePath);
    if (!path.startsWith(_root + "/"))
        fail(QString("%1 lies outside the install directory %2").arg(path, _root));
    const QStringList parts = path.mid(_root.size() + 1).split('/');
    QString partial = _root;
    // Each prefix below the root is tested, so a link anywhere on the way is refused and not only
    // at the end; parts that do not exist yet pass.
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
    // Hidden entries count too, so even a leftover dot file blocks a new application here.
    if (QFileInfo::exists(appDir) && !QDir(appDir).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
        fail(QString("%1 holds files of no registered application; remove them before staging at %2").arg(appDir, baseUrl));
}

void YDInstallTree::checkVersionFiles(const QString& baseUrl, const QString& version) const
{
    if (!QFileInfo(versionDir(baseUrl, version)).isDir())
        fail(QString("The files of %1@%2 are missing from %3").arg(baseUrl, version, applicationDir(baseUrl)));
}

QString YDInstallTree::newWorkDir(const char* prefix) const
{
    // QTemporaryDir fills in XXXXXX with a unique suffix. Auto-removal is turned off because the
    // directory must outlive this call; discard() or removeLeftovers() deletes it.
    QTemporaryDir dir(_root + "/" + prefix + "XXXXXX");
    if (!dir.isValid())
        fail(QString("Unable to create a directory in %1. %2").arg(_root, dir.errorString()));
    dir.setAutoRemove(false);
    return dir.path();
}

QString YDInstallTree::stagingPath(const QString& staging) const
{
    // A name containing '/' is refused, so a stored staging name cannot lead anywhere but a direct
    // child of the root.
    if (!staging.startsWith(STAGING_PREFIX) || staging.contains('/'))
        fail(QString("%1 is no staging directory").arg(staging));
    return _root + "/" + staging;
}

QString YDInstallTree::extract(YDZipExtractor& archive, const QString& version)
{
    const QString staging = newWorkDir(STAGING_PREFIX);
    // The archive writes data/... under the staging directory, and the rename below puts it where
    // stagedFiles() looks, <staging>/<version>.
    if (!archive.extract("data/*", staging)) {
        discard(staging);
        return QString();
    }
    try {
        // A member named "data/." is a file named data.
        if (!QFileInfo(staging + "/data").isDir())
            fail("Bad package: its data/ directory cannot be extracted");
        renameOrThrow(staging + "/data", staging + "/" + version);
    } catch (const YDDaemonError&) {
        discard(staging);
        throw;
    }
    // Only the name is returned; stagingPath() rebuilds and rechecks the full path from it.
    return QFileInfo(staging).fileName();
}

void YDInstallTree::renameOrThrow(const QString& from, const QString& to)
{
    if (::rename(encoded(from).constData(), encoded(to).constData()) != 0)
        fail(QString("Unable to move %1 to %2. %3").arg(from, to, QString::fromLocal8Bit(strerror(errno))));
}

void YDInstallTree::install(const QString& staging, const QString& baseUrl, const QString& version)
{
    moveIntoPlace(staging, baseUrl, version);
    // The move comes first, so a crash before the discard leaves the staging directory in place. A
    // repeat then finds no extracted files, skips the move and only discards, taking any .previous
    // copy with it.
    discard(stagingPath(staging));
}

void YDInstallTree::tryInstall(const QString& staging, const QString& baseUrl, const QString& version)
{
    moveIntoPlace(staging, baseUrl, version);
}

// The files in place are the rejected ones exactly when the staging directory no longer
// holds them and has not taken them back yet; the staging directory is moved aside in
// one step before it is deleted, so that it is never seen half deleted.
void YDInstallTree::undoInstall(const QString& staging, const QString& baseUrl, const QString& version)
{
    const QString stagingDir = stagingPath(staging);
    const QString target = versionDir(baseUrl, version);
    const QString rejected = stagingDir + "/.rejected";
    // A missing staging directory means an earlier call finished the undo; only the empty parents
    // remain to clear.
    if (QFileInfo(stagingDir).isDir()) {
        if (!QFileInfo(stagingDir + "/" + version).isDir() && !QFileInfo::exists(rejected)
            && QFileInfo::exists(target)) {
            renameOrThrow(target, rejected);
            YDCrashPoint::reached();
        }
        // The earlier copy goes back only once the target is free. On a first install there is no
        // .previous, and the target simply stays absent.
        if (QFileInfo::exists(stagingDir + "/.previous") && !QFileInfo::exists(target)) {
            renameOrThrow(stagingDir + "/.previous", target);
            YDCrashPoint::reached();
        }
        const QString aside = newWorkDir(REMOVING_PREFIX);
        renameOrThrow(stagingDir, aside + "/staging");
        discard(aside);
    }
    // Also runs when nothing was undone, so parents that moveIntoPlace() created for a first
    // install are removed while empty.
    removeEmptyDirectories(baseUrl);
}

QString YDInstallTree::stagedFiles(const QString& staging, const QString& version) const
{
    return stagingPath(staging) + "/" + version;
}

void YDInstallTree::moveIntoPlace(const QString& staging, const QString& baseUrl, const QString& version)
{
    const QString stagingDir = stagingPath(staging);
    const QString extracted = stagingDir + "/" + version;
    // Without the extracted files, an earlier attempt has already moved them into place.
    if (QFileInfo(extracted).isDir()) {
        const QString appDir = applicationDir(baseUrl);
        // mkpath also creates the parents of a nested base URL, such as <root>/apps for
        // /apps/shop.
        if (!QDir().mkpath(appDir))
            fail(QString("Unable to create the application directory %1").arg(appDir));
        const QString target = versionDir(baseUrl, version);
        // A stale .previous is discarded before the existing version is kept there, so
        // undoInstall() can restore it.
        if (QFileInfo::exists(target)) {
            discard(stagingDir + "/.previous");
            renameOrThrow(target, stagingDir + "/.previous");
            YDCrashPoint::reached();
        }
        renameOrThrow(extracted, target);
        YDCrashPoint::reached();
    }
}

void YDInstallTree::discardStaging(const QString& staging)
{
    discard(stagingPath(staging));
}

void YDInstallTree::discard(const QString& dir)
{
    // A link is removed itself and never followed into its target; a missing path is left alone.
    if (QFileInfo(dir).isSymLink() || QFileInfo(dir).isFile())
        QFile::remove(dir);
    else if (QFileInfo::exists(dir))
        QDir(dir).removeRecursively();
}

void YDInstallTree::pointCurrentAt(const QString& baseUrl, const QString& version)
{
    checkVersionFiles(baseUrl, version);
    const QString appDir = applicationDir(baseUrl);
    const QString newLink = appDir + "/" + NEW_CURRENT_LINK;
    // A .current-new left by an interrupted call is removed first, since symlink() fails when the
    // name exists.
    QFile::remove(newLink);
    // Relative, so that the whole tree can move.
    if (::symlink(encoded(version).constData(), encoded(newLink).constData()) != 0)
        fail(QString("Unable to create the link %1. %2").arg(newLink, QString::fromLocal8Bit(strerror(errno))));
    YDCrashPoint::reached();
    // rename() replaces an existing current link in one step.
    renameOrThrow(newLink, appDir + "/" + CURRENT_LINK);
}

void YDInstallTree::removeCurrentLink(const QString& baseUrl)
{
    QFile::remove(applicationDir(baseUrl) + "/" + CURRENT_LINK);
}

void YDInstallTree::erase(const QString& baseUrl)
{
    const QString appDir = applicationDir(baseUrl);
    if (QFileInfo::exists(appDir)) {
        const QString aside = newWorkDir(REMOVING_PREFIX);
        renameOrThrow(appDir, aside + "/application");
        YDCrashPoint::reached();
        discard(aside);
    }
    // Also runs when the directory is already gone, so a repeat after a crash still prunes empty
    // parents.
    removeEmptyDirectories(baseUrl);
}

void YDInstallTree::eraseVersion(const QString& baseUrl, const QString& version)
{
    const QString dir = versionDir(baseUrl, version);
    if (QFileInfo::exists(dir)) {
        const QString aside = newWorkDir(REMOVING_PREFIX);
        renameOrThrow(dir, aside + "/version");
        YDCrashPoint::reached();
        discard(aside);
    }
}

void YDInstallTree::removeEmptyDirectories(const QString& baseUrl)
{
    // Walks from the base URL up toward the root. For /apps/shop it tries apps/shop, then apps,
    // and stops at "." without touching the root. rmdir fails on a non-empty directory, which ends
    // the walk, because every parent above it then holds it.
    for (QString relative = baseUrl.mid(1); relative != "."; relative = QFileInfo(relative).path()) {
        const QString dir = checkedPath(relative);
        if (QFileInfo::exists(dir) && !QDir().rmdir(dir))
            return;
    }
}

void YDInstallTree::removeLeftovers(const QStringList& baseUrls)
{
    removeMatching(_root, STAGING_PREFIX);
    removeMatching(_root, REMOVING_PREFIX);
    for (const QString& baseUrl : baseUrls) {
        const QString appDir = applicationDir(baseUrl);
        // Earlier daemons staged inside the application's directory.
        removeMatching(appDir, STAGING_PREFIX);
        // Only the half-made link is removed; the current link is left as it is.
        QFile::remove(appDir + "/" + NEW_CURRENT_LINK);
    }
}
