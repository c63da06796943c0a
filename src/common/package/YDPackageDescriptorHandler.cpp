#include "YDPackageDescriptorHandler.h"

#include "YDLog.h"
#include "YDPackageFile.h"
#include "YDPackageParameter.h"

#include <memory>

YDPackageDescriptorHandler::YDPackageDescriptorHandler() = default;

bool YDPackageDescriptorHandler::setFile(const QString& path)
{
    QByteArray bytes;
    QString readError;
    if (!YDPackageFile::read(path, &bytes, &readError)) {
        _filePath = path;
        _fileContents.clear();
        _document.clear();
        setErrorString(QString("Unable to open XML file at %1. %2").arg(path, readError));
        return false;
    }
    return setContents(bytes, path);
}

bool YDPackageDescriptorHandler::setContents(const QByteArray& bytes, const QString& origin)
{
    _filePath = origin;
    _fileContents = YDPackageFile::toText(bytes);
    // The parser honours the encoding the XML text declares, so the document may read
    // non-ASCII content differently from the raw text kept above.
    if (!_document.read(bytes)) {
        setErrorString(_document.passedBound() ? QString("Bad XML file at %1. %2").arg(origin, _document.errorString())
                                               : QString("Bad XML file at %1").arg(origin));
        return false;
    }
    return true;
}

QString YDPackageDescriptorHandler::getApplicationName() const
{
    return _document.name();
}

QString YDPackageDescriptorHandler::getApplicationVersion() const
{
    return _document.release();
}

QString YDPackageDescriptorHandler::getApplicationIcon() const
{
    return _document.icon();
}

QString YDPackageDescriptorHandler::getApplicationEula() const
{
    return _document.eula();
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
    for (const YDParameterElement& element : _document.parameters()) {
        // A comment or text node among the parameters reads as an empty element and so an
        // invalid parameter, which spoils the whole form description.
        const std::unique_ptr<YDPackageParameter> parameter(YDPackageParameter::fromXml(element));
        if (parameter->id().isEmpty()) {
            yDebugError(YD_LOG) << "Unable to read deployment parameters from descriptor at" << _filePath
                                << endl;
            return QStringList();
        }
        YDebug line = yDebug3(YD_LOG);
        if (line.active())
            line << "Converting parameter" << parameter->elementName() << "from the descriptor to ini entries" << endl;
        lines << parameter->toYarlFormIni() << QString();
    }
    // Joining the lines costs more than the rest of the conversion: only when it is logged.
    YDebug line = yDebug3(YD_LOG);
    if (line.active())
        line << "ini entries:" << lines.join('\n') << endl;
    return lines;
}
