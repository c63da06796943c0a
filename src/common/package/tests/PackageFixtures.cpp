/*
 * Builds zip packages for the tests from the fixture source trees by running the zip program
 * inside each tree. Every archive is kept in one temporary directory shared by the whole test
 * program, so later requests for the same name reuse the file already built.
 */
#include "PackageFixtures.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Taken when the program starts, before any test points TMPDIR elsewhere.
const QString SYSTEM_TEMP_DIR = QDir::tempPath();

QTemporaryDir& packageDir()
{
    // A function-local static, so the directory is created on first use and lives until the
    // program exits; basing it on SYSTEM_TEMP_DIR keeps it in place when a test has changed
    // TMPDIR.
    static QTemporaryDir dir(SYSTEM_TEMP_DIR + "/package-fixtures-XXXXXX");
    return dir;
}

} // namespace

QString PackageFixtures::source(const QString& name)
{
    return QString(YD_PACKAGE_FIXTURES_DIR) + "/" + name;
}

QString PackageFixtures::package(const QString& name)
{
    EXPECT_TRUE(packageDir().isValid()) << packageDir().errorString().toStdString();
    const QString path = packageDir().filePath(name + ".zip");
    if (QFileInfo::exists(path))
        return path;
    QProcess zip;
    zip.setWorkingDirectory(source(name));
    // Zipping "." from inside the tree makes member names relative to it, such as
    // "scripts/run.sh".
    zip.start("zip", {"-q", "-r", path, "."});
    EXPECT_TRUE(zip.waitForFinished()) << name.toStdString();
    EXPECT_EQ(0, zip.exitCode()) << zip.readAllStandardError().toStdString();
    return path;
}

QString PackageFixtures::unzipProgramDir()
{
    return QFileInfo(QStandardPaths::findExecutable("unzip")).absolutePath();
}
