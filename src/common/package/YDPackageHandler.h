#ifndef YDPACKAGEHANDLER_H
#define YDPACKAGEHANDLER_H

#include "YDObject.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>

class YDZipExtractor;

// Opens one deployment package (a zip archive) for inspection. On first use it extracts
// the descriptor, the EULA and the icon into a private temporary directory, reads them,
// deletes the extracted files and keeps the results. The outcome of that one read is final:
// later calls neither repeat nor retry it, and the getters return whatever was read before
// a failure. Failures are reported through errorString() and errorCode(), never thrown.
//
// With an empty unzip directory the members are extracted in-process and no process is
// started; otherwise the unzip program in that directory does the extraction.
class YDPackageHandler : public YDObject
{
public:
    YDPackageHandler(const QString& packageFile, const QString& unzipDir);
    // Releases the fields only: the temporary directories stay on disk.
    ~YDPackageHandler() override;

    bool isOk();
    QString getApplicationName();
    QString getApplicationVersion();
    QString getApplicationEula();
    QString getPrerequisites();
    QByteArray getApplicationIcon();
    // The form description lines of the package's parameters.
    QStringList getPackageParameters();

    // The one-time read; true when the descriptor, EULA and icon could all be read.
    bool initData();
    // The host forbids reading the file (PHP's open_basedir): the package then reads as a
    // file that cannot be read, with the reason in the error text, and is never opened.
    void refuseReading(const QString& reason);

    // Extracts the members matching source (a member path or a pattern like "scripts/*")
    // into targetDir as "unzip -uo" would, then renames the extracted "data" directory to
    // targetName unless that is empty. A missing member or a broken archive is a failure.
    bool unZip(const QString& source, const QString& targetDir, const QString& targetName);

    // Extracts scripts/ into a fresh temporary directory; returns the path of the extracted
    // scripts directory, or an empty text on failure.
    QString extractPackageScripts();

private:
    QString createTempDir();
    bool unZip(const QString& source, const QString& targetDir, const QString& targetName,
               quint64 maxMemberSize);
    bool extractInProcess(const QString& source, const QString& targetDir, quint64 maxMemberSize);
    bool runUnzipProgram(const QString& program, const QStringList& arguments);
    bool renameDataDir(const QString& targetDir, const QString& targetName);
    bool extractedSafely(const QString& filePath, const QString& tempDir) const;
    bool readMember(const QString& memberPath, const QString& tempDir, const QString& kind,
                    QByteArray* contents);
    void fail(YD_ERROR_CODE code, const QString& text);

    bool _isOk;
    bool _isInited;
    QString _packageFile;
    QString _unzipDir;
    QString _appVersion;
    QStringList _packageParameters;
    QString _preqsXml;
    QString _appName;
    QString _appEula;
    QByteArray _appIcon;
    // Shared by the extractions of initData while it runs, so that the archive is opened
    // and its directory walked once for the descriptor, the EULA and the icon together.
    std::unique_ptr<YDZipExtractor> _inspectionExtractor;
};

#endif
