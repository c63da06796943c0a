/*
 * Reads and extracts one package archive. initData reads it once, on first use: the descriptor
 * member, then the name, version, prerequisites and parameters drawn from it, then the EULA and
 * icon members it names. Each getter after that returns the cached result. unZip extracts members
 * into a directory, either in process through YDZipExtractor or, when a program directory is set,
 * by running an unzip program, and may rename the extracted data directory. Failures go through
 * fail, which records the code and text and logs them.
 */
#include "YDPackageHandler.h"

#include "YDChildProcess.h"
#include "YDLog.h"
#include "YDPackageDescriptorHandler.h"
#include "YDPackageFile.h"
#include "YDZipExtractor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const char* const DESCRIPTOR_FILE = "package_descriptor.xml";

// A member path taken from the descriptor names a file below the temporary directory.
bool staysInsideDirectory(const QString& memberPath)
{
    // Only whole steps are compared: "a/../b" and "/x" are refused, "a..b" passes.
    return !memberPath.startsWith('/') && !memberPath.split('/').contains("..");
}


} // namespace

YDPackageHandler::YDPackageHandler(const QString& packageFile, const QString& unzipDir)
    : _isOk(false), _isInited(false), _packageFile(packageFile), _unzipDir(unzipDir)
{
}

YDPackageHandler::~YDPackageHandler() = default;

void YDPackageHandler::fail(YD_ERROR_CODE code, const QString& text)
{
    setErrorCode(code);
    setErrorString(text);
    yDebugError(YD_LOG) << text << endl;
}

bool YDPackageHandler::isOk()
{
    return initData();
}

QString YDPackageHandler::getApplicationName()
{
    initData();
    return _appName;
}

QString YDPackageHandler::getApplicationVersion()
{
    initData();
    return _appVersion;
}

QString YDPackageHandler::getApplicationEula()
{
    // The EULA is kept as raw bytes and decoded on each call, up to the first NUL, as UTF-8 when
    // valid and as Latin-1 otherwise.
    initData();
    return YDPackageFile::toText(_appEula);
}

QByteArray YDPackageHandler::getApplicationEulaUtf8()
{
    initData();
    return YDPackageFile::toUtf8(_appEula);
}

QString YDPackageHandler::getPrerequisites()
{
    initData();
    return _preqsXml;
}

QByteArray YDPackageHandler::getApplicationIcon()
{
    initData();
    return _appIcon;
}

QStringList YDPackageHandler::getPackageParameters()
{
    initData();
    return _packageParameters;
}

// mkdtemp creates the directory together with its name, private to this process's user.
QString YDPackageHandler::createTempDir()
{
    QString base = QDir::tempPath();
    if (!QFileInfo(base).isDir())
        base = "/tmp";
    // mkdtemp replaces the trailing six X characters in place, so path holds the created
    // directory's name afterwards.
    QByteArray path = QFile::encodeName(base + "/yarl_XXXXXX");
    if (!mkdtemp(path.data())) {
        fail(YD_ERROR_UNKNOWN, QString("Unable to create unique temp directory. %1").arg(strerror(errno)));
        return QString();
    }
    return QFile::decodeName(path);
}

bool YDPackageHandler::unZip(const QString& source, const QString& targetDir, const QString& targetName)
{
    if (!QFileInfo(targetDir).isWritable()) {
        fail(YD_ERROR_FILE_ERROR, QString("YDPackageHandler::unZip:: cannot write to %1").arg(targetDir));
        return false;
    }
    // The unzip program reads an argument starting with "-" as an option ("-:" even lets
    // members leave the target directory), so such a member name is never passed on.
    if (source.startsWith('-')) {
        yDebug1(YD_LOG) << "Failed executing unzip. Member name" << source << "starts with \"-\"" << endl;
        return false;
    }
    // With no program directory this name only appears in the log line, since extraction then runs
    // in process.
    const QString program = _unzipDir.isEmpty() ? "unzip" : _unzipDir + "/unzip";
    // An open package descriptor is passed as a path derived from it; a file name starting with
    // "-" gets a "./" prefix so that unzip does not read it as an option.
    const QString package = _packageFd >= 0 ? QString::fromLatin1(YDZipArchive::descriptorPath(_packageFd))
                            : _packageFile.startsWith('-') ? "./" + _packageFile
                                                           : _packageFile;
    // unzip's -u and -o update files and overwrite them without prompting; -d names the target
    // directory.
    const QStringList arguments{"-uo", package, source, "-d", targetDir};
    yDebug1(YD_LOG) << "Executing:" << program + " " + arguments.join(' ') << endl;

    const bool extracted = _unzipDir.isEmpty() ? extractInProcess(source, targetDir)
                                               : runUnzipProgram(program, arguments);
    if (!extracted)
        return false;
    // An empty targetName leaves the extracted directory named data.
    if (!targetName.isEmpty() && !renameDataDir(targetDir, targetName))
        return false;
    yDebug1(YD_LOG) << "unzip completed successfully" << endl;
    return true;
}

bool YDPackageHandler::extractInProcess(const QString& source, const QString& targetDir)
{
    YDZipExtractor extractor(_packageFile, _packageFd);
    if (extractor.extract(source, targetDir))
        return true;
    yDebug1(YD_LOG) << "Failed executing unzip." << extractor.errorString() << endl;
    // A missing member is the caller's to judge (a package may have no scripts); a package
    // that cannot be read or a member that cannot be written is an error with a reason.
    if (extractor.failure() != YDZipExtractor::MEMBER_MISSING)
        fail(YD_ERROR_FILE_ERROR, "YDPackageHandler::unZip:: " + extractor.errorString());
    return false;
}

bool YDPackageHandler::runUnzipProgram(const QString& program, const QStringList& arguments)
{
    // A non-zero status is only logged, not passed to fail, so the stored error code and text stay
    // as they were.
    const int status = YDChildProcess::run(program, arguments);
    if (status == 0)
        return true;
    yDebug1(YD_LOG) << "Failed executing unzip. Code" << status << "." << strerror(errno) << endl;
    return false;
}

// Renaming onto a directory that is already there counts as success, so that a package
// can be extracted again over an earlier copy.
bool YDPackageHandler::renameDataDir(const QString& targetDir, const QString& targetName)
{
    const QString from = targetDir + "/data";
    const QString to = targetDir + "/" + targetName;
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return true;
    // errno is taken before QFileInfo makes calls that may change it.
    const QString reason = strerror(errno);
    if (QFileInfo(to).isDir())
        return true;
    fail(YD_ERROR_FILE_ERROR, QString("Unable to rename application dir %1 to %2. %3").arg(from, to, reason));
    return false;
}

QString YDPackageHandler::extractPackageScripts()
{
    const QString tempDir = createTempDir();
    if (tempDir.isEmpty())
        return QString();
    // Members under scripts/ land in tempDir/scripts; on failure the temporary directory is
    // removed so that nothing is left behind.
    if (!unZip("scripts/*", tempDir, QString())) {
        QDir(tempDir).removeRecursively();
        return QString();
    }
    return tempDir + "/scripts";
}

bool YDPackageHandler::measureMembers(const QString& pattern, quint64* totalSize, quint64* memberCount)
{
    // Each measurement uses a fresh extractor, and on failure its reason becomes the error text.
    YDZipExtractor archive(_packageFile, _packageFd);
    if (archive.measure(pattern, totalSize, memberCount))
        return true;
    fail(YD_ERROR_FILE_ERROR, archive.errorString());
    return false;
}

void YDPackageHandler::refuseReading(const QString& reason)
{
    // Marks the handler as read and failed, so later getters answer from the empty cache instead
    // of trying again.
    _isInited = true;
    _isOk = false;
    fail(YD_ERROR_FILE_ERROR, QString("Can't read package file %1: %2.").arg(_packageFile, reason));
}

bool YDPackageHandler::initData()
{
    // Only the first call reads; later ones return its outcome, failure included, because
    // readPackage sets _isInited before any step.
    if (_isInited)
        return _isOk;
    yDebug3(YD_LOG) << "YDPackageHandler::initData" << endl;
    // One archive, opened once, for the three members.
    YDZipExtractor archive(_packageFile, _packageFd);
    archive.keepArchiveOpen();
    return readPackage(archive, WHOLE_PACKAGE);
}

bool YDPackageHandler::checkFrom(YDZipExtractor& archive)
{
    // readPackage lowers the member bound to YDPackageFile::MAX_SIZE, so the caller's bound is
    // saved and put back whatever the outcome.
    const quint64 maxMemberSize = archive.maxMemberSize();
    const bool ok = readPackage(archive, NAME_AND_VERSION);
    archive.setMaxMemberSize(maxMemberSize);
    return ok;
}

bool YDPackageHandler::readPackage(YDZipExtractor& archive, Reading reading)
{
    // Set first so that every early return leaves the handler marked as read and failed rather
    // than unread.
    _isInited = true;
    _isOk = false;
    // Members read from the archive are capped at 16 MiB, the same bound that YDPackageFile::read
    // applies to files on disk.
    archive.setMaxMemberSize(YDPackageFile::MAX_SIZE);
    QByteArray descriptorBytes;
    if (!archive.readMember(DESCRIPTOR_FILE, &descriptorBytes)) {
        failReadingDescriptor(archive);
        return false;
    }
    YDPackageDescriptorHandler descriptor;
    if (!descriptor.setContents(descriptorBytes, DESCRIPTOR_FILE)) {
        fail(YD_ERROR_FILE_ERROR,
             QString("Unable read descriptor file %1. %2").arg(DESCRIPTOR_FILE, descriptor.errorString()));
        return false;
    }
    // The bytes are not needed after parsing; clearing them frees the buffer before the EULA and
    // icon are read.
    descriptorBytes.clear();
    _appVersion = descriptor.getApplicationVersion();
    _appName = descriptor.getApplicationName();
    _preqsXml = descriptor.getPrerequisites();
    // NAME_AND_VERSION skips the parameter conversion.
    if (reading == WHOLE_PACKAGE)
        _packageParameters = descriptor.createParametersIni();

    // Only checked when nobody is going to look at them.
    QByteArray* const eula = reading == WHOLE_PACKAGE ? &_appEula : nullptr;
    QByteArray* const icon = reading == WHOLE_PACKAGE ? &_appIcon : nullptr;
    // A bad EULA or icon path fails the whole read, so a name-and-version check also refuses a
    // package whose named members are missing.
    if (!readMember(archive, descriptor.getApplicationEula(), "eula", eula))
        return false;
    if (!readMember(archive, descriptor.getApplicationIcon(), "icon", icon))
        return false;
    _isOk = true;
    return true;
}

void YDPackageHandler::failReadingDescriptor(const YDZipExtractor& archive)
{
    switch (archive.failure()) {
    case YDZipExtractor::ARCHIVE_UNREADABLE: {
        // Asked only now, so that reading a good package costs no extra system calls.
        const QFileInfo package(_packageFile);
        // An unreadable archive gets the plain message when the file is missing or unreadable, and
        // the extractor's reason otherwise.
        fail(YD_ERROR_FILE_ERROR, !package.exists() || !package.isReadable()
                                      ? QString("Can't read package file %1.").arg(_packageFile)
                                      : archive.errorString());
        break;
    }
    case YDZipExtractor::MEMBER_MISSING:
        fail(YD_ERROR_FILE_ERROR, QString("%1 holds no %2").arg(_packageFile, DESCRIPTOR_FILE));
        break;
    default:
        fail(YD_ERROR_FILE_ERROR, QString("Unable read descriptor file %1. %2").arg(DESCRIPTOR_FILE, archive.errorString()));
    }
}

// Reads a member that the descriptor names, or only checks it without contents; an empty
// path names none and reads nothing.
bool YDPackageHandler::readMember(YDZipExtractor& archive, const QString& memberPath, const QString& kind,
                                  QByteArray* contents)
{
    if (memberPath.isEmpty())
        return true;
    const QString failure = "Unable to read " + kind + " file at %1. %2";
    // Checked before any archive lookup, so "../etc/x" is refused with this message even when such
    // a member exists.
    if (!staysInsideDirectory(memberPath)) {
        fail(YD_ERROR_FILE_ERROR,
             failure.arg(memberPath, "The path must be relative and must not contain \"..\"."));
        return false;
    }
    if (!archive.readMember(memberPath, contents)) {
        fail(YD_ERROR_FILE_ERROR, failure.arg(memberPath, archive.errorString()));
        return false;
    }
    return true;
}
