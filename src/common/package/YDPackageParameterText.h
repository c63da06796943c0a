#ifndef YDPACKAGEPARAMETERTEXT_H
#define YDPACKAGEPARAMETERTEXT_H

#include "YDPackageParameter.h"

// A parameter shown as a text field. Numbers, e-mail addresses and time zones become text
// fields too; they keep no trace of their kind.
class YDPackageParameterText : public YDPackageParameter
{
public:
    YDPackageParameterText(const QString& id, const QString& display, bool required,
                           const std::optional<QString>& defaultValue,
                           const std::optional<QString>& description);

    QStringList toYarlFormIni() const override;
};

#endif
