/*
 * Writes a selection parameter as the common block, one line per option, then the type line.
 */
#include "YDPackageParameterChoice.h"

YDPackageParameterChoice::YDPackageParameterChoice(const QString& id, const QString& display,
                                                   bool required,
                                                   const std::optional<QString>& defaultValue,
                                                   const QStringList& possibleValues,
                                                   const std::optional<QString>& description)
    : YDPackageParameter(id, TYPE_CHOICE, display, required, defaultValue, description),
      _possibleValues(possibleValues)
{
}

QStringList YDPackageParameterChoice::toYarlFormIni() const
{
    QStringList lines = YDPackageParameter::toYarlFormIni();
    // Each option is both key and value, unescaped. Option "eu-west" gives
    // elements.<id>.options.multiOptions.eu-west="eu-west".
    for (const QString& option : _possibleValues)
        lines << quotedLine(QString(u"options.multiOptions." % option), option);
    lines << quotedLine(u"type", u"select");
    return lines;
}
