/*
 * Builds parameters from descriptor elements and writes the block of form lines they share.
 * fromXml picks the subclass by the element's type. toYarlFormIni writes a label comment, the
 * label, the required flag, and the help text and default when present; each subclass then appends
 * lines or writes its own block.
 */
#include "YDPackageParameter.h"

#include "YDLog.h"
#include "YDPackageParameterCheckbox.h"
#include "YDPackageParameterChoice.h"
#include "YDPackageParameterHidden.h"
#include "YDPackageParameterPassword.h"
#include "YDPackageParameterText.h"
#include "YDParameterElement.h"

#include <QStringBuilder>

YDPackageParameter::YDPackageParameter(const QString& id, PARAMETER_TYPE type, const QString& display,
                                       bool required, const std::optional<QString>& defaultValue,
                                       const std::optional<QString>& description)
    : _id(id), _type(type), _display(display), _required(required), _defaultValue(defaultValue),
      _description(description)
{
}

YDPackageParameter::YDPackageParameter() : _type(TYPE_TEXT), _required(false)
{
}

YDPackageParameter::~YDPackageParameter() = default;

YDPackageParameter* YDPackageParameter::fromXml(const YDParameterElement& element)
{
    const QString& id = element.id;
    const QString& display = element.display;
    // Only the exact text "true" makes a parameter required; "TRUE", "1" or an absent attribute
    // (empty) all read as false.
    const bool required = element.required == QLatin1String("true");
    const std::optional<QString>& defaultValue = element.defaultValue;
    std::optional<QString> description = element.description;
    // Only a present description is trimmed; nullopt stays nullopt, so no description line is
    // written for it.
    if (description)
        description = description->trimmed();

    const QString& type = element.type;
    // Type names are compared case-sensitively, so "String" falls through to the invalid
    // parameter.
    if (type == "string" || type == "number" || type == "email" || type == "timezone")
        return new YDPackageParameterText(id, display, required, defaultValue, description);
    if (type == "choice") {
        return new YDPackageParameterChoice(id, display, required, defaultValue, element.options, description);
    }
    if (type == "password")
        return new YDPackageParameterPassword(id, display, required, description);
    if (type == "checkbox")
        return new YDPackageParameterCheckbox(id, display, required, defaultValue, description);
    if (type == "hidden")
        return new YDPackageParameterHidden(id, display, required, defaultValue, description);

    yDebugError(YD_LOG) << "Unknown parameter type for" << id << "-" << type << endl;
    // The invalid parameter has an empty id, so its lines would start "elements..", and it can be
    // told apart by its empty id().
    return new YDPackageParameter();
}

QString YDPackageParameter::elementName() const
{
    return label().toString();
}

QStringView YDPackageParameter::label() const
{
    // lastIndexOf gives -1 when there is no full stop, so the whole text is kept. For example,
    // "db.user.Name" gives "Name", and "Name." gives an empty label.
    return QStringView(_display).mid(_display.lastIndexOf('.') + 1);
}

// Built with QStringBuilder, so each line is allocated once rather than once per part.
QString YDPackageParameter::elementLine(QStringView key, QStringView value) const
{
    return u"elements." % _id % u'.' % key % u'=' % value;
}

QString YDPackageParameter::quotedLine(QStringView key, QStringView value) const
{
    return u"elements." % _id % u'.' % key % u"=\"" % value % u'"';
}

QString YDPackageParameter::labelLine() const
{
    return u"; " % label();
}

QStringList YDPackageParameter::toYarlFormIni() const
{
    QStringList lines;
    lines.reserve(6);
    lines << labelLine();
    // The shown label gets a trailing colon: label "Name" gives
    // elements.<id>.options.label="Name:".
    lines << quotedLine(u"options.label", QString(label() % u':'));
    // This is the only base line whose value is not quoted.
    lines << elementLine(u"options.required", _required ? u"true" : u"false");
    if (_description)
        lines << quotedLine(u"options.description", *_description);
    if (_defaultValue)
        lines << quotedLine(u"options.value", *_defaultValue);
    return lines;
}
