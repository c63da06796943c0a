#ifndef YDPACKAGEDESCRIPTORHANDLER_H
#define YDPACKAGEDESCRIPTORHANDLER_H

#include "YDDescriptorReader.h"
#include "YDObject.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// Reads a package_descriptor.xml and answers what the package object asks:
// name, version, the EULA and icon member paths, the prerequisites block and the form
// description of the deployment parameters. Each path step takes the first child element
// of that name; element text is all character data inside, untrimmed.
class YDPackageDescriptorHandler : public YDObject
{
public:
    YDPackageDescriptorHandler();

    // Reads and parses the file. False when it cannot be read or is not well-formed XML;
    // the reason is in errorString().
    bool setFile(const QString& path);
    // The same for a descriptor already in memory; origin names it in messages.
    bool setContents(const QByteArray& bytes, const QString& origin);

    QString getApplicationName() const;
    QString getApplicationVersion() const;
    QString getApplicationIcon() const;
    QString getApplicationEula() const;
    // The raw dependencies block, found by a text search rather than through the document,
    // so that it reaches scripts exactly as written.
    QString getPrerequisites() const;
    // One block of lines per parameter, each followed by an empty line; empty when any
    // child of the parameters element is not a valid parameter.
    QStringList createParametersIni() const;

private:
    QString _filePath;
    QString _fileContents;
    YDDescriptorReader _document;
};

#endif
