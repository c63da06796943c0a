/*
 * Writes a hidden parameter with a short block of its own instead of the base one.
 */
#include "YDPackageParameterHidden.h"

YDPackageParameterHidden::YDPackageParameterHidden(const QString& id, const QString& display,
                                                   bool required,
                                                   const std::optional<QString>& defaultValue,
                                                   const std::optional<QString>& description)
    : YDPackageParameter(id, TYPE_HIDDEN, display, required, defaultValue, description)
{
}

QStringList YDPackageParameterHidden::toYarlFormIni() const
{
    // Required and description are kept in the object but never written, and here the type line
    // comes before the value.
    QStringList lines;
    lines << labelLine();
    lines << quotedLine(u"type", u"hidden");
    if (_defaultValue)
        lines << quotedLine(u"options.value", *_defaultValue);
    return lines;
}
