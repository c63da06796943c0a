#ifndef YDDESCRIPTORREADER_H
#define YDDESCRIPTORREADER_H

#include "YDParameterElement.h"

#include <QByteArray>
#include <QList>
#include <QString>

class QXmlStreamReader;

// Reads a package descriptor in one pass and keeps only what the package object asks for:
// the texts of name, version/release, icon and eula below the root, and the children of
// the root's parameters element. Each path step takes the first child element of that
// name; an element's text is all character data and CDATA inside it, nested elements
// included, untrimmed; text that is only white space counts as nothing, also when written
// as character references. Names are matched as written, prefix included: no namespaces.
//
// Time grows with the size of the text and memory with what is kept, whatever the text
// holds: nesting deeper than MAX_DEPTH and more than MAX_PARAMETERS parameters are
// refused with a reason.
//
// A long-running process inspects the same packages again and again, so each thread
// remembers the last descriptor it read well (up to REMEMBERED_SIZE bytes) with what it
// found, and takes that again for the very same bytes instead of parsing them anew.
class YDDescriptorReader
{
public:
    static const int MAX_DEPTH = 64;
    static const int MAX_PARAMETERS = 10000;
    static const qsizetype REMEMBERED_SIZE = 64 * 1024;

    // False, with a reason in errorString, when the text is not well-formed XML or passes a
    // bound. A new read forgets the reason of the last one.
    bool read(const QByteArray& xml);

    // Forgets what was read.
    void clear();

    QString errorString() const { return _errorString; }
    // The failure was a bound, not malformed XML.
    bool passedBound() const { return _passedBound; }
    QString name() const { return _contents.name; }
    QString release() const { return _contents.release; }
    QString icon() const { return _contents.icon; }
    QString eula() const { return _contents.eula; }
    const QList<YDParameterElement>& parameters() const { return _contents.parameters; }

private:
    enum Role {
        OTHER, ROOT, NAME, VERSION, RELEASE, ICON, EULA, PARAMETERS, PARAMETER, DEFAULT_VALUE,
        DESCRIPTION, VALIDATION, ENUMS, OPTION
    };
    // What a read keeps.
    struct Contents
    {
        QString name;
        QString release;
        QString icon;
        QString eula;
        QList<YDParameterElement> parameters;
    };
    struct LastRead
    {
        QByteArray xml;
        Contents contents;
    };
    struct Frame
    {
        Role role;
        // The roles of the children already met, one bit each: only the first counts.
        quint32 childrenSeen;
    };

    static LastRead& lastRead();
    bool parse(const QByteArray& xml);
    bool startElement(const QXmlStreamReader& xml);
    Role childRole(Frame& parent, QStringView elementName);
    bool addParameter(const QXmlStreamReader& xml);
    bool otherNode();
    bool roomForParameter();
    bool fail(const QString& reason);
    QString* captureTarget(Role role);

    QList<Frame> _stack;
    // Where character data goes while inside an element whose text is kept, and how deep
    // that element is.
    QString* _capture = nullptr;
    qsizetype _captureDepth = 0;

    QString _errorString;
    bool _passedBound = false;
    Contents _contents;
};

#endif
