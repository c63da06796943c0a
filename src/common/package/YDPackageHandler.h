#ifndef YDPACKAGEHANDLER_H
#define YDPACKAGEHANDLER_H

#include "YDObject.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

class YDZipExtractor;

// Opens one deployment package (a zip archive) for inspection. On first use it reads the
// descriptor, the EULA and the icon straight from the archive into memory; nothing is
// written to disk. The outcome of that one read is final: later calls neither repeat nor
// retry it, and the getters return whatever was read before a failure. Failures are
// reported through errorString() and errorCode(), never thrown; every failure of the read
// has the code YD_ERROR_FILE_ERROR and a reason.
//
// Extraction to disk (unZip, extractPackageScripts) happens in-process with an empty unzip
// directory; otherwise the unzip program in that directory does it.
class YDPackageHandler : public YDObject
{
public:
    YDPackageHandler(const QString& packageFile, const QString& unzipDir);
    // The directories made by extractPackageScripts are the caller's to remove.
    ~YDPackageHandler() override;

    bool isOk();
    QString getApplicationName();
    QString getApplicationVersion();
    QString getApplicationEula();
    // The same text in UTF-8, for callers that want bytes.
    QByteArray getApplicationEulaUtf8();
    QString getPrerequisites();
    QByteArray getApplicationIcon();
    // The form description lines of the package's parameters.
    QStringList getPackageParameters();

    // Reads the package from this open descriptor instead of opening its path, which then
    // only names it in texts: for a caller that opened the file with someone else's
    // rights. The descriptor must stay open while the handler is used.
    void readFrom(int fd) { _packageFd = fd; }

    // The one-time read; true when the descriptor, EULA and icon could all be read.
    bool initData();
    // The one-time read for a caller that only needs the package checked and its name,
    // version and prerequisites (the daemon's stage), through an archive the caller keeps
    // open for more: the EULA and the icon are checked without being read, and no form
    // lines are made. The archive's member size bound is left as it was.
    bool checkFrom(YDZipExtractor& archive);
    // The host forbids reading the file (PHP's open_basedir): the package then reads as a
    // file that cannot be read, with the reason in the error text, and is never opened.
    void refuseReading(const QString& reason);

    // Extracts the members matching source (a member path or a pattern like "scripts/*")
    // into targetDir as "unzip -uo" would, then renames the extracted "data" directory to
    // targetName unless that is empty. A missing member or a broken archive is a failure.
    bool unZip(const QString& source, const QString& targetDir, const QString& targetName);

    // Extracts scripts/ into a fresh temporary directory; returns the path of the extracted
    // scripts directory, or an empty text on failure (the directory is then removed again).
    // The caller removes the directory above the returned path when done with it.
    QString extractPackageScripts();

    // The total recorded size and the number of the members matching a pattern, read from
    // the archive's directory without unpacking anything. False on an unreadable package.
    bool measureMembers(const QString& pattern, quint64* totalSize, quint64* memberCount);

private:
    enum Reading { WHOLE_PACKAGE, NAME_AND_VERSION };

    bool readPackage(YDZipExtractor& archive, Reading reading);
    QString createTempDir();
    bool extractInProcess(const QString& source, const QString& targetDir);
    bool runUnzipProgram(const QString& program, const QStringList& arguments);
    bool renameDataDir(const QString& targetDir, const QString& targetName);
    void failReadingDescriptor(const YDZipExtractor& archive);
    bool readMember(YDZipExtractor& archive, const QString& memberPath, const QString& kind,
                    QByteArray* contents);
    void fail(YD_ERROR_CODE code, const QString& text);

    bool _isOk;
    bool _isInited;
    QString _packageFile;
    int _packageFd = -1;
    QString _unzipDir;
    QString _appVersion;
    QStringList _packageParameters;
    QString _preqsXml;
    QString _appName;
    // As read from the member; the text is made from it on request.
    QByteArray _appEula;
    QByteArray _appIcon;
};

#endif
