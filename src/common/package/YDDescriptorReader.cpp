/*
 * Reads a descriptor from a per-thread memo of the last small successful read. Otherwise it uses
 * the fast scanner, then the stream parser, whose reason and bound flag the reader keeps.
 */
#include "YDDescriptorReader.h"

#include "YDDescriptorScanner.h"
#include "YDDescriptorStreamParser.h"

void YDDescriptorReader::clear()
{
    _errorString.clear();
    _passedBound = false;
    _contents = Contents();
}

YDDescriptorReader::LastRead& YDDescriptorReader::lastRead()
{
    // Being thread_local, each thread keeps its own memo with no locking.
    thread_local LastRead last;
    return last;
}

// Only a successful read is remembered, so a failure is always parsed and explained anew.
bool YDDescriptorReader::read(const QByteArray& xml)
{
    LastRead& last = lastRead();
    if (!last.xml.isEmpty() && xml == last.xml) {
        clear();
        _contents = last.contents;
        return true;
    }
    if (!parse(xml))
        return false;
    if (xml.size() <= REMEMBERED_SIZE)
        last = {xml, _contents};
    return true;
}

bool YDDescriptorReader::parse(const QByteArray& xml)
{
    clear();
    YDDescriptorBuilder builder;
    if (!YDDescriptorScanner::scan(xml, builder)) {
        // The scanner may already have fed the builder, so a fresh builder gives the stream parser
        // a clean start.
        builder = YDDescriptorBuilder();
        if (!YDDescriptorStreamParser::parse(xml, builder)) {
            _errorString = builder.errorString();
            _passedBound = builder.passedBound();
            return false;
        }
    }
    _contents = builder.takeContents();
    return true;
}
