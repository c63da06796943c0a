#include "YDDescriptorReader.h"

#include <QXmlStreamReader>

namespace {

quint32 bit(int role)
{
    return quint32(1) << role;
}

} // namespace

void YDDescriptorReader::clear()
{
    _stack.clear();
    _capture = nullptr;
    _captureDepth = 0;
    _errorString.clear();
    _passedBound = false;
    _contents = Contents();
}

YDDescriptorReader::LastRead& YDDescriptorReader::lastRead()
{
    thread_local LastRead last;
    return last;
}

// Only a successful read is remembered, so a failure is always parsed and explained anew.
bool YDDescriptorReader::read(const QByteArray& xml)
{
    LastRead& last = lastRead();
    if (!last.xml.isEmpty() && xml == last.xml) {
        clear();
        _contents = last.contents;
        return true;
    }
    if (!parse(xml))
        return false;
    if (xml.size() <= REMEMBERED_SIZE)
        last = {xml, _contents};
    return true;
}

bool YDDescriptorReader::parse(const QByteArray& xml)
{
    clear();
    QXmlStreamReader reader(xml);
    reader.setNamespaceProcessing(false);
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            if (!startElement(reader))
                return false;
            break;
        case QXmlStreamReader::EndElement:
            _stack.removeLast();
            if (_capture && _stack.size() < _captureDepth)
                _capture = nullptr;
            break;
        case QXmlStreamReader::Characters:
            // Only-blank text counts as nothing however it is written: a line end saved as
            // "&#13;" is no literal blank to the reader, but blank all the same.
            if (!reader.isCDATA() && reader.text().trimmed().isEmpty())
                break;
            if (!otherNode())
                return false;
            if (_capture)
                _capture->append(reader.text());
            break;
        case QXmlStreamReader::Comment:
        case QXmlStreamReader::ProcessingInstruction:
            if (!otherNode())
                return false;
            break;
        default:
            break;
        }
    }
    if (reader.hasError()) {
        fail(reader.errorString());
        _passedBound = false;
        return false;
    }
    return true;
}

bool YDDescriptorReader::fail(const QString& reason)
{
    clear();
    _errorString = reason;
    _passedBound = true;
    return false;
}

bool YDDescriptorReader::startElement(const QXmlStreamReader& xml)
{
    if (_stack.size() >= MAX_DEPTH)
        return fail(QString("Its elements are nested more than %1 levels deep.").arg(MAX_DEPTH));
    const Role role = _stack.isEmpty() ? ROOT : childRole(_stack.last(), xml.qualifiedName());
    if (role == PARAMETER && !addParameter(xml))
        return false;
    _stack.append({role, 0});
    if (QString* target = captureTarget(role)) {
        _capture = target;
        _captureDepth = _stack.size();
    }
    return true;
}

// The role of an element by its parent's role and its own name as written, prefix
// included (<p:name> is not name); only the first child of a name takes the role, later
// ones are OTHER.
YDDescriptorReader::Role YDDescriptorReader::childRole(Frame& parent, QStringView elementName)
{
    Role role = OTHER;
    switch (parent.role) {
    case ROOT:
        role = elementName == u"name" ? NAME
            : elementName == u"version" ? VERSION
            : elementName == u"icon" ? ICON
            : elementName == u"eula" ? EULA
            : elementName == u"parameters" ? PARAMETERS
            : OTHER;
        break;
    case VERSION:
        role = elementName == u"release" ? RELEASE : OTHER;
        break;
    case PARAMETERS:
        return PARAMETER;
    case PARAMETER:
        role = elementName == u"defaultvalue" ? DEFAULT_VALUE
            : elementName == u"description" ? DESCRIPTION
            : elementName == u"validation" ? VALIDATION
            : OTHER;
        break;
    case VALIDATION:
        role = elementName == u"enums" ? ENUMS : OTHER;
        break;
    case ENUMS:
        return OPTION;
    default:
        return OTHER;
    }
    if (role == OTHER || (parent.childrenSeen & bit(role)))
        return OTHER;
    parent.childrenSeen |= bit(role);
    return role;
}

bool YDDescriptorReader::addParameter(const QXmlStreamReader& xml)
{
    if (!roomForParameter())
        return false;
    const QXmlStreamAttributes attributes = xml.attributes();
    YDParameterElement parameter;
    parameter.id = attributes.value(QLatin1StringView("id")).toString();
    parameter.display = attributes.value(QLatin1StringView("display")).toString();
    parameter.required = attributes.value(QLatin1StringView("required")).toString();
    parameter.type = attributes.value(QLatin1StringView("type")).toString();
    _contents.parameters.append(parameter);
    return true;
}

// A comment, processing instruction or text among the parameters is a parameter that
// cannot be read; among the options it is an option with an empty text.
bool YDDescriptorReader::otherNode()
{
    const Role parent = _stack.isEmpty() ? OTHER : _stack.last().role;
    if (parent == PARAMETERS) {
        if (!roomForParameter())
            return false;
        _contents.parameters.emplaceBack();
    } else if (parent == ENUMS) {
        _contents.parameters.last().options.append(QString());
    }
    return true;
}

bool YDDescriptorReader::roomForParameter()
{
    if (_contents.parameters.size() < MAX_PARAMETERS)
        return true;
    return fail(QString("It declares more than %1 parameters.").arg(MAX_PARAMETERS));
}

QString* YDDescriptorReader::captureTarget(Role role)
{
    switch (role) {
    case NAME: return &_contents.name;
    case RELEASE: return &_contents.release;
    case ICON: return &_contents.icon;
    case EULA: return &_contents.eula;
    case DEFAULT_VALUE: return &_contents.parameters.last().defaultValue.emplace();
    case DESCRIPTION: return &_contents.parameters.last().description.emplace();
    case OPTION: return &_contents.parameters.last().options.emplace_back();
    default: return nullptr;
    }
}
