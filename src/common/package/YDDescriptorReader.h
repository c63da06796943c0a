#ifndef YDDESCRIPTORREADER_H
#define YDDESCRIPTORREADER_H

#include "YDDescriptorBuilder.h"

#include <QByteArray>
#include <QList>
#include <QString>

// Reads a package descriptor in one pass and keeps only what the package object asks for
// (YDDescriptorBuilder says what and how). A descriptor written the common way is read by
// the quick YDDescriptorScanner; anything else, a failure included, by QXmlStreamReader
// (YDDescriptorStreamParser), which decides every reason given.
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
    static const int MAX_DEPTH = YDDescriptorBuilder::MAX_DEPTH;
    static const int MAX_PARAMETERS = YDDescriptorBuilder::MAX_PARAMETERS;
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
    using Contents = YDDescriptorBuilder::Contents;
    struct LastRead
    {
        QByteArray xml;
        Contents contents;
    };

    static LastRead& lastRead();
    bool parse(const QByteArray& xml);

    QString _errorString;
    bool _passedBound = false;
    Contents _contents;
};

#endif
