#ifndef YDPACKAGEPARAMETERPASSWORD_H
#define YDPACKAGEPARAMETERPASSWORD_H

#include "YDPackageParameter.h"

// A parameter shown as a password field. Its form element always starts empty, whatever
// default the descriptor names.
class YDPackageParameterPassword : public YDPackageParameter
{
public:
    YDPackageParameterPassword(const QString& id, const QString& display, bool required,
                               const std::optional<QString>& description);

    QStringList toYarlFormIni() const override;
};

#endif
