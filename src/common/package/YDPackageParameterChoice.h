#ifndef YDPACKAGEPARAMETERCHOICE_H
#define YDPACKAGEPARAMETERCHOICE_H

#include "YDPackageParameter.h"

// A parameter shown as a selection list; each option is offered under its own text.
class YDPackageParameterChoice : public YDPackageParameter
{
public:
    YDPackageParameterChoice(const QString& id, const QString& display, bool required,
                             const std::optional<QString>& defaultValue,
                             const QStringList& possibleValues,
                             const std::optional<QString>& description);

    QStringList toYarlFormIni() const override;

private:
    QStringList _possibleValues;
};

#endif
