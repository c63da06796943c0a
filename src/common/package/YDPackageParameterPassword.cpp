/*
 * Writes a password parameter as the common block plus a password type line.
 */
#include "YDPackageParameterPassword.h"

// Passes a present but empty default, so the block always has an options.value line with an empty
// value.
YDPackageParameterPassword::YDPackageParameterPassword(const QString& id, const QString& display,
                                                       bool required,
                                                       const std::optional<QString>& description)
    : YDPackageParameter(id, TYPE_PASSWORD, display, required, QString(""), description)
{
}

QStringList YDPackageParameterPassword::toYarlFormIni() const
{
    return YDPackageParameter::toYarlFormIni() << quotedLine(u"type", u"password");
}
