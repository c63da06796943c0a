/*
 * Collects member paths and contents in a map. build writes them as a tree below the temporary
 * directory, sets each file's permissions and zips the tree from inside it, so member paths stay
 * relative.
 */
#include "TestPackage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

TestPackage::TestPackage(const QString& name, const QString& version)
{
    addFile("package_descriptor.xml", descriptor(name, version));
    addFile("data/index.html", "<p>" + version.toUtf8() + "</p>\n");
}

QByteArray TestPackage::descriptor(const QString& name, const QString& version)
{
    return "<package_descriptor>\n  <name>" + name.toUtf8() + "</name>\n  <version><release>"
           + version.toUtf8() + "</release></version>\n</package_descriptor>\n";
}

QString TestPackage::build(const QString& fileName)
{
    const QString tree = _dir.filePath("tree-" + fileName);
    // A tree left by an earlier build of the same file name is removed first, so removed members
    // do not reappear.
    QDir(tree).removeRecursively();
    for (auto file = _files.constBegin(); file != _files.constEnd(); ++file) {
        const QString path = tree + "/" + file.key();
        QDir().mkpath(QFileInfo(path).path());
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly) || out.write(file.value()) != file.value().size())
            return QString();
        const auto executable = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
                                | QFileDevice::ExeOther;
        const auto plain = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                           | QFileDevice::ReadOther;
        // Members added through addExecutable get rwxr-xr-x, all others rw-r--r--.
        out.setPermissions(_executables.contains(file.key()) ? executable : plain);
    }
    const QString zipFile = _dir.filePath(fileName);
    // zip adds to an existing archive, so an old one is removed before zipping.
    QFile::remove(zipFile);
    QProcess zip;
    zip.setWorkingDirectory(tree);
    zip.start(ZIP_PROGRAM, {"-q", "-r", zipFile, "."});
    // A timeout after 30 seconds or a nonzero exit yields an empty path.
    if (!zip.waitForFinished(30000) || zip.exitCode() != 0)
        return QString();
    return zipFile;
}
