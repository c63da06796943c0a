#ifndef YDPARAMETERELEMENT_H
#define YDPARAMETERELEMENT_H

#include <QString>
#include <QStringList>
#include <optional>

// What the descriptor says about one child node of its parameters element. A node that is
// not an element (a comment, say) reads as one with nothing in it, which no parameter type
// accepts.
struct YDParameterElement
{
    // Attributes; an absent one is empty.
    QString id;
    QString display;
    QString required;
    QString type;
    // The text of the first child element of that name; nullopt when there is none.
    std::optional<QString> defaultValue;
    std::optional<QString> description;
    // The text of every child node of validation/enums, in order.
    QStringList options;

    bool operator==(const YDParameterElement& other) const
    {
        return id == other.id && display == other.display && required == other.required && type == other.type
            && defaultValue == other.defaultValue && description == other.description && options == other.options;
    }
};

#endif
