#ifndef YDPACKAGEPARAMETER_H
#define YDPACKAGEPARAMETER_H

#include <QString>
#include <QStringBuilder>
#include <QStringList>
#include <optional>

struct YDParameterElement;

// One deployment parameter declared by a package descriptor. Each parameter writes itself
// out as a block of form description lines (an INI text from which scripts build their
// input form). The typed subclasses add their element type; a default-constructed object
// has an empty id and marks a parameter that could not be read.
class YDPackageParameter
{
public:
    enum PARAMETER_TYPE {
        TYPE_TEXT = 0,
        TYPE_CHOICE = 1,
        TYPE_PASSWORD = 2,
        TYPE_CHECKBOX = 3,
        TYPE_HIDDEN = 4
    };

    // An absent default value or description (nullopt) writes no line at all, while a
    // present but empty one writes a line with an empty value.
    YDPackageParameter(const QString& id, PARAMETER_TYPE type, const QString& display, bool required,
                       const std::optional<QString>& defaultValue,
                       const std::optional<QString>& description);
    YDPackageParameter();
    virtual ~YDPackageParameter();

    // Reads one child element of the descriptor's parameters element. Never fails: an
    // unknown or missing type yields the invalid parameter. The caller owns the result.
    static YDPackageParameter* fromXml(const YDParameterElement& element);

    virtual QStringList toYarlFormIni() const;

    QString id() const { return _id; }
    PARAMETER_TYPE type() const { return _type; }
    // The label shown to the user: the display text after its last full stop.
    QString elementName() const;

protected:
    // One line "elements.<id>.<key>=<value>"; values are written as they are, unescaped.
    QString elementLine(QStringView key, QStringView value) const;
    // The same with the value in double quotes: elements.<id>.<key>="<value>".
    QString quotedLine(QStringView key, QStringView value) const;
    // "; <label>", the comment line that opens a parameter's block.
    QString labelLine() const;
    // What elementName returns, without a copy.
    QStringView label() const;

    QString _id;
    PARAMETER_TYPE _type;
    QString _display;
    bool _required;
    std::optional<QString> _defaultValue;
    std::optional<QString> _description;
};

#endif
