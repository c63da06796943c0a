#include "YDDescriptorBuilder.h"

namespace {

quint32 bit(int role)
{
    return quint32(1) << role;
}

} // namespace

void YDDescriptorBuilder::failMalformed(const QString& reason)
{
    failBound(reason);
    _passedBound = false;
}

bool YDDescriptorBuilder::failBound(const QString& reason)
{
    *this = YDDescriptorBuilder();
    _errorString = reason;
    _passedBound = true;
    return false;
}

bool YDDescriptorBuilder::startElement(QStringView qualifiedName)
{
    _takesAttributes = false;
    if (_stack.size() >= MAX_DEPTH)
        return failBound(QString("Its elements are nested more than %1 levels deep.").arg(MAX_DEPTH));
    const Role role = _stack.isEmpty() ? ROOT : childRole(_stack.last(), qualifiedName);
    if (role == PARAMETER) {
        if (!roomForParameter())
            return false;
        _contents.parameters.emplaceBack();
        _takesAttributes = true;
    }
    _stack.append({role, 0});
    if (QString* target = captureTarget(role)) {
        _capture = target;
        _captureDepth = _stack.size();
    }
    return true;
}

void YDDescriptorBuilder::attribute(QStringView qualifiedName, QStringView value)
{
    YDParameterElement& parameter = _contents.parameters.last();
    QString* target = qualifiedName == u"id" ? &parameter.id
        : qualifiedName == u"display" ? &parameter.display
        : qualifiedName == u"required" ? &parameter.required
        : qualifiedName == u"type" ? &parameter.type
        : nullptr;
    if (target)
        *target = value.toString();
}

void YDDescriptorBuilder::endElement()
{
    _takesAttributes = false;
    _stack.removeLast();
    if (_capture && _stack.size() < _captureDepth)
        _capture = nullptr;
}

bool YDDescriptorBuilder::characters(QStringView text, bool isCData)
{
    _takesAttributes = false;
    // Only-blank text counts as nothing however it is written: a line end saved as
    // "&#13;" is no literal blank to the reader, but blank all the same.
    if (!isCData && text.trimmed().isEmpty())
        return true;
    if (!otherNode())
        return false;
    if (_capture)
        _capture->append(text);
    return true;
}

// The role of an element by its parent's role and its own name as written, prefix
// included (<p:name> is not name); only the first child of a name takes the role, later
// ones are OTHER.
YDDescriptorBuilder::Role YDDescriptorBuilder::childRole(Frame& parent, QStringView elementName)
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

// A comment, processing instruction or text among the parameters is a parameter that
// cannot be read; among the options it is an option with an empty text.
bool YDDescriptorBuilder::otherNode()
{
    _takesAttributes = false;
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

bool YDDescriptorBuilder::roomForParameter()
{
    if (_contents.parameters.size() < MAX_PARAMETERS)
        return true;
    return failBound(QString("It declares more than %1 parameters.").arg(MAX_PARAMETERS));
}

QString* YDDescriptorBuilder::captureTarget(Role role)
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
