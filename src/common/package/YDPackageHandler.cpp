#include "YDPackageHandler.h"

#include "YDChildProcess.h"
#include "YDLog.h"
#include "YDPackageDescriptorHandler.h"
#include "YDPackageFile.h"
#include "YDZipExtractor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

const char* const DESCRIPTOR_FILE = "package_descriptor.xml";
const quint64 UNBOUNDED = std::numeric_limits<quint64>::max();

// A member path taken from the descriptor names a file below the temporary directory.
bool staysInsideDirectory(const QString& memberPath)
{
    return !memberPath.startsWith('/') && !memberPath.split('/').contains("..");
}

// A member that the unzip program extracted may be a symbolic link, or lie below one;
// reading through it would read a file outside the package.
bool liesInside(const QString& filePath, const QString& dir)
{
    const QFileInfo file(filePath);
    return !file.exists() || file.canonicalFilePath().startsWith(QFileInfo(dir).canonicalFilePath() + "/");
}

const char* const OUTSIDE_TEXT = "The file lies outside the package directory.";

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
    initData();
    return _appEula;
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
    QByteArray path = QFile::encodeName(base + "/yarl_XXXXXX");
    if (!mkdtemp(path.data())) {
        fail(YD_ERROR_UNKNOWN, QString("Unable to create unique temp directory. %1").arg(strerror(errno)));
        return QString();
    }
    return QFile::decodeName(path);
}

bool YDPackageHandler::unZip(const QString& source, const QString& targetDir, const QString& targetName)
{
    return unZip(source, targetDir, targetName, UNBOUNDED);
}

bool YDPackageHandler::unZip(const QString& source, const QString& targetDir, const QString& targetName,
                             quint64 maxMemberSize)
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
    const QString program = _unzipDir.isEmpty() ? "unzip" : _unzipDir + "/unzip";
    const QString package = _packageFile.startsWith('-') ? "./" + _packageFile : _packageFile;
    const QStringList arguments{"-uo", package, source, "-d", targetDir};
    yDebug1(YD_LOG) << "Executing:" << program + " " + arguments.join(' ') << endl;

    const bool extracted = _unzipDir.isEmpty() ? extractInProcess(source, targetDir, maxMemberSize)
                                               : runUnzipProgram(program, arguments);
    if (!extracted)
        return false;
    if (!targetName.isEmpty() && !renameDataDir(targetDir, targetName))
        return false;
    yDebug1(YD_LOG) << "unzip completed successfully" << endl;
    return true;
}

bool YDPackageHandler::extractInProcess(const QString& source, const QString& targetDir, quint64 maxMemberSize)
{
    YDZipExtractor ownExtractor(_packageFile);
    YDZipExtractor& extractor = _inspectionExtractor ? *_inspectionExtractor : ownExtractor;
    extractor.setMaxMemberSize(maxMemberSize);
    if (extractor.extract(source, targetDir))
        return true;
    yDebug1(YD_LOG) << "Failed executing unzip." << extractor.errorText() << endl;
    if (extractor.failure() == YDZipExtractor::MEMBER_TOO_LARGE)
        fail(YD_ERROR_FILE_ERROR, "YDPackageHandler::unZip:: " + extractor.errorText());
    return false;
}

bool YDPackageHandler::runUnzipProgram(const QString& program, const QStringList& arguments)
{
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
    const QString reason = strerror(errno);
    if (QFileInfo(to).isDir())
        return true;
    fail(YD_ERROR_FILE_ERROR, QString("Unable to rename application dir %1 to %2. %3").arg(from, to, reason));
    return false;
}

QString YDPackageHandler::extractPackageScripts()
{
    const QString tempDir = createTempDir();
    if (tempDir.isEmpty() || !unZip("scripts/*", tempDir, QString()))
        return QString();
    return tempDir + "/scripts";
}

void YDPackageHandler::refuseReading(const QString& reason)
{
    _isInited = true;
    _isOk = false;
    fail(YD_ERROR_FILE_ERROR, QString("Can't read package file %1: %2.").arg(_packageFile, reason));
}

bool YDPackageHandler::initData()
{
    if (_isInited)
        return _isOk;
    _isInited = true;
    _isOk = false;
    yDebug3(YD_LOG) << "YDPackageHandler::initData" << endl;

    const QFileInfo package(_packageFile);
    if (!package.exists() || !package.isReadable()) {
        fail(YD_ERROR_FILE_ERROR, QString("Can't read package file %1.").arg(_packageFile));
        return false;
    }
    const QString tempDir = createTempDir();
    if (tempDir.isEmpty())
        return false;
    _inspectionExtractor = std::make_unique<YDZipExtractor>(_packageFile);
    _inspectionExtractor->keepArchiveOpen();
    const auto releaseExtractor = qScopeGuard([this] { _inspectionExtractor.reset(); });
    if (!unZip(DESCRIPTOR_FILE, tempDir, QString(), YDPackageFile::MAX_SIZE))
        return false;

    const QString descriptorPath = tempDir + "/" + DESCRIPTOR_FILE;
    YDPackageDescriptorHandler descriptor;
    const bool inside = extractedSafely(descriptorPath, tempDir);
    if (!inside || !descriptor.setFile(descriptorPath)) {
        fail(YD_ERROR_FILE_ERROR, QString("Unable read descriptor file %1. %2")
                                      .arg(descriptorPath, inside ? descriptor.errorString() : OUTSIDE_TEXT));
        return false;
    }
    QFile::remove(descriptorPath);
    _appVersion = descriptor.getApplicationVersion();
    _packageParameters = descriptor.createParametersIni();
    _appName = descriptor.getApplicationName();
    _preqsXml = descriptor.getPrerequisites();

    QByteArray eula;
    if (!readMember(descriptor.getApplicationEula(), tempDir, "eula", &eula))
        return false;
    _appEula = YDPackageFile::toText(eula);
    if (!readMember(descriptor.getApplicationIcon(), tempDir, "icon", &_appIcon))
        return false;
    _isOk = true;
    return true;
}

// Extracts one member that the descriptor names, reads it and deletes the extracted file.
// An empty path names no member and reads nothing.
// The in-process extraction never creates a symbolic link, while the unzip program
// restores those the archive holds.
bool YDPackageHandler::extractedSafely(const QString& filePath, const QString& tempDir) const
{
    return _unzipDir.isEmpty() || liesInside(filePath, tempDir);
}

bool YDPackageHandler::readMember(const QString& memberPath, const QString& tempDir, const QString& kind,
                                  QByteArray* contents)
{
    if (memberPath.isEmpty())
        return true;
    const QString filePath = tempDir + "/" + memberPath;
    const QString failure = "Unable to read " + kind + " file at %1. %2";
    if (!staysInsideDirectory(memberPath)) {
        fail(YD_ERROR_FILE_ERROR,
             failure.arg(filePath, "The path must be relative and must not contain \"..\"."));
        return false;
    }
    if (!unZip(memberPath, tempDir, QString(), YDPackageFile::MAX_SIZE))
        return false;
    // Neither read nor deleted: either would reach the file the link points to.
    if (!extractedSafely(filePath, tempDir)) {
        fail(YD_ERROR_FILE_ERROR, failure.arg(filePath, OUTSIDE_TEXT));
        return false;
    }
    QString readError;
    const bool read = YDPackageFile::read(filePath, contents, &readError);
    QFile::remove(filePath);
    if (!read) {
        fail(YD_ERROR_FILE_ERROR, failure.arg(filePath, readError));
        return false;
    }
    return true;
}
