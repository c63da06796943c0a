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
    QStringList lines;
    lines << "; " + elementName();
    lines << elementLine("type", quoted("hidden"));
    if (_defaultValue)
        lines << elementLine("options.value", quoted(*_defaultValue));
    return lines;
}
