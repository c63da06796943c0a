/*
 * Writes a check box parameter as the common block followed by one type line.
 */
#include "YDPackageParameterCheckbox.h"

YDPackageParameterCheckbox::YDPackageParameterCheckbox(const QString& id, const QString& display,
                                                       bool required,
                                                       const std::optional<QString>& defaultValue,
                                                       const std::optional<QString>& description)
    : YDPackageParameter(id, TYPE_CHECKBOX, display, required, defaultValue, description)
{
}

QStringList YDPackageParameterCheckbox::toYarlFormIni() const
{
    // The type line comes last, after any default value line; id "ssl" ends with
    // elements.ssl.type="checkbox".
    return YDPackageParameter::toYarlFormIni() << quotedLine(u"type", u"checkbox");
}
