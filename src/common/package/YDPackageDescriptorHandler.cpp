#include "YDPackageDescriptorHandler.h"

#include "YDLog.h"
#include "YDPackageFile.h"
#include "YDPackageParameter.h"

#include <memory>

namespace {
const char* const DOCUMENT_TYPE = "package_descriptor";
}

YDPackageDescriptorHandler::YDPackageDescriptorHandler() : _domDoc(DOCUMENT_TYPE)
{
}

bool YDPackageDescriptorHandler::setFile(const QString& path)
{
    _filePath = path;
    _fileContents.clear();
    _domDoc = QDomDocument(DOCUMENT_TYPE);

    QByteArray bytes;
    QString readError;
    if (!YDPackageFile::read(path, &bytes, &readError)) {
        setErrorString(QString("Unable to open XML file at %1. %2").arg(path, readError));
        return false;
    }
    _fileContents = YDPackageFile::toText(bytes);

    // The parser honours the encoding the XML text declares, so the document may read
    // non-ASCII content differently from the raw text kept above.
    if (!_domDoc.setContent(bytes, false)) {
        _domDoc = QDomDocument(DOCUMENT_TYPE);
        setErrorString(QString("Bad XML file at %1").arg(path));
        return false;
    }
    return true;
}

QString YDPackageDescriptorHandler::childText(const QString& name) const
{
    return _domDoc.documentElement().firstChildElement(name).text();
}

QString YDPackageDescriptorHandler::getApplicationName() const
{
    return childText("name");
}

QString YDPackageDescriptorHandler::getApplicationVersion() const
{
    return _domDoc.documentElement().firstChildElement("version").firstChildElement("release").text();
}

QString YDPackageDescriptorHandler::getApplicationIcon() const
{
    return childText("icon");
}

QString YDPackageDescriptorHandler::getApplicationEula() const
{
    return childText("eula");
}

QString YDPackageDescriptorHandler::getPrerequisites() const
{
    const QString openingTag = "<dependencies>";
    const QString closingTag = "</dependencies>";
    const qsizetype start = _fileContents.indexOf(openingTag);
    if (start < 0)
        return QString();
    const qsizetype end = _fileContents.indexOf(closingTag, start);
    if (end < 0)
        return QString();
    return _fileContents.mid(start, end + closingTag.size() - start).trimmed();
}

QStringList YDPackageDescriptorHandler::createParametersIni() const
{
    QStringList lines;
    const QDomElement parameters = _domDoc.documentElement().firstChildElement("parameters");
    for (QDomNode node = parameters.firstChild(); !node.isNull(); node = node.nextSibling()) {
        // A comment or text node among the parameters becomes an empty element and so an
        // invalid parameter, which spoils the whole form description.
        const std::unique_ptr<YDPackageParameter> parameter(YDPackageParameter::fromXml(node.toElement()));
        if (parameter->id().isEmpty()) {
            yDebugError(YD_LOG) << "Unable to read deployment parameters from descriptor at" << _filePath
                                << endl;
            return QStringList();
        }
        yDebug3(YD_LOG) << "Converting parameter" << parameter->elementName()
                        << "from the descriptor to ini entries" << endl;
        lines << parameter->toYarlFormIni() << QString();
    }
    yDebug3(YD_LOG) << "ini entries:" << lines.join('\n') << endl;
    return lines;
}
