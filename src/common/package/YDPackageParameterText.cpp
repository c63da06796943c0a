/*
 * Writes a text field parameter as the common block followed by a text type line.
 */
#include "YDPackageParameterText.h"

YDPackageParameterText::YDPackageParameterText(const QString& id, const QString& display,
                                               bool required,
                                               const std::optional<QString>& defaultValue,
                                               const std::optional<QString>& description)
    : YDPackageParameter(id, TYPE_TEXT, display, required, defaultValue, description)
{
}

QStringList YDPackageParameterText::toYarlFormIni() const
{
    // With a default of "x", the block ends with options.value="x" and then type="text".
    return YDPackageParameter::toYarlFormIni() << quotedLine(u"type", u"text");
}
