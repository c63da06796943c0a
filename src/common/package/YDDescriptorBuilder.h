#ifndef YDDESCRIPTORBUILDER_H
#define YDDESCRIPTORBUILDER_H

#include "YDParameterElement.h"

#include <QList>
#include <QString>
#include <QStringView>
#include <QVarLengthArray>

// Keeps what the package object asks of a descriptor while an XML tokenizer reports the
// descriptor's nodes in document order: the texts of name, version/release, icon and eula
// below the root, and the children of the root's parameters element. Each path step takes
// the first child element of that name; an element's text is all character data and CDATA
// inside it, nested elements included, untrimmed; text that is only white space counts as
// nothing, also when written as character references. Names are matched as written, prefix
// included: no namespaces.
//
// Memory grows with what is kept, whatever the text holds: nesting deeper than MAX_DEPTH
// and more than MAX_PARAMETERS parameters are refused with a reason.
class YDDescriptorBuilder
{
public:
    static const int MAX_DEPTH = 64;
    static const int MAX_PARAMETERS = 10000;

    // What a reading keeps.
    struct Contents
    {
        QString name;
        QString release;
        QString icon;
        QString eula;
        QList<YDParameterElement> parameters;

        bool operator==(const Contents& other) const
        {
            return name == other.name && release == other.release && icon == other.icon && eula == other.eula
                && parameters == other.parameters;
        }
    };

    // Each returns false, with a reason, when the node passes a bound.
    bool startElement(QStringView qualifiedName);
    // The element just started is a parameter, which keeps its attributes: pass each one.
    bool takesAttributes() const { return _takesAttributes; }
    void attribute(QStringView qualifiedName, QStringView value);
    void endElement();
    bool characters(QStringView text, bool isCData);
    // A comment or processing instruction.
    bool otherNode();

    // The text was not well-formed XML: forgets what was kept.
    void failMalformed(const QString& reason);

    const Contents& contents() const { return _contents; }
    Contents takeContents() { return std::move(_contents); }
    QString errorString() const { return _errorString; }
    // The failure was a bound, not malformed XML.
    bool passedBound() const { return _passedBound; }

private:
    enum Role {
        OTHER, ROOT, NAME, VERSION, RELEASE, ICON, EULA, PARAMETERS, PARAMETER, DEFAULT_VALUE,
        DESCRIPTION, VALIDATION, ENUMS, OPTION
    };
    struct Frame
    {
        Role role;
        // The roles of the children already met, one bit each: only the first counts.
        quint32 childrenSeen;
    };

    Role childRole(Frame& parent, QStringView elementName);
    bool roomForParameter();
    bool failBound(const QString& reason);
    QString* captureTarget(Role role);

    QVarLengthArray<Frame, MAX_DEPTH> _stack;
    // Where character data goes while inside an element whose text is kept, and how deep
    // that element is.
    QString* _capture = nullptr;
    qsizetype _captureDepth = 0;
    bool _takesAttributes = false;

    QString _errorString;
    bool _passedBound = false;
    Contents _contents;
};

#endif
