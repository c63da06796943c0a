#ifndef YDPACKAGEPARAMETERHIDDEN_H
#define YDPACKAGEPARAMETERHIDDEN_H

#include "YDPackageParameter.h"

// A parameter the user never sees: its block carries no label, required flag or help
// text, only the type and the value.
class YDPackageParameterHidden : public YDPackageParameter
{
public:
    YDPackageParameterHidden(const QString& id, const QString& display, bool required,
                             const std::optional<QString>& defaultValue,
                             const std::optional<QString>& description);

    QStringList toYarlFormIni() const override;
};

#endif
