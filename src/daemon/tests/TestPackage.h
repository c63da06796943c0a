#ifndef TESTPACKAGE_H
#define TESTPACKAGE_H

#include <QByteArray>
#include <QMap>
#include <QSet>
#include <QString>
#include <QTemporaryDir>

// A deployment package written for one test: a tree of files zipped with the zip program
// into <temporary directory>/<file name>.
//
//   TestPackage package("Shop", "1.0");
//   package.addFile("data/index.html", "<p>1.0</p>");
//   QString path = package.build();
class TestPackage
{
public:
    // A descriptor with that name and version, and data/index.html naming the version.
    TestPackage(const QString& name, const QString& version);

    void addFile(const QString& memberPath, const QByteArray& contents) { _files[memberPath] = contents; }
    void removeFile(const QString& memberPath) { _files.remove(memberPath); }
    // A file with the permissions rwxr-xr-x, as a script needs them.
    void addExecutable(const QString& memberPath, const QByteArray& contents)
    {
        addFile(memberPath, contents);
        _executables.insert(memberPath);
    }
    // The zip file's path, or an empty text when zip failed.
    QString build(const QString& fileName = "package.zip");

    static QByteArray descriptor(const QString& name, const QString& version);

private:
    QTemporaryDir _dir;
    QMap<QString, QByteArray> _files;
    QSet<QString> _executables;
};

#endif
