#ifndef PACKAGEFIXTURES_H
#define PACKAGEFIXTURES_H

#include <QString>

// The test packages: small source trees under tests/fixtures, zipped with the zip program
// the first time a test asks for one.
class PackageFixtures
{
public:
    // The path of fixtures/<name> zipped as <name>.zip.
    static QString package(const QString& name);
    // The path of a file or tree in the fixtures folder itself.
    static QString source(const QString& name);
    // The directory that holds the unzip program.
    static QString unzipProgramDir();
};

#endif
