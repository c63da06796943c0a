/*
 * Declares the check box parameter, which only changes how its form block ends.
 */
#ifndef YDPACKAGEPARAMETERCHECKBOX_H
#define YDPACKAGEPARAMETERCHECKBOX_H

#include "YDPackageParameter.h"

// A parameter shown as a check box.
class YDPackageParameterCheckbox : public YDPackageParameter
{
public:
    YDPackageParameterCheckbox(const QString& id, const QString& display, bool required,
                               const std::optional<QString>& defaultValue,
                               const std::optional<QString>& description);

    // Appends the checkbox type line to the base block.
    QStringList toYarlFormIni() const override;
};

#endif
