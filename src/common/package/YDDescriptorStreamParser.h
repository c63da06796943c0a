#ifndef YDDESCRIPTORSTREAMPARSER_H
#define YDDESCRIPTORSTREAMPARSER_H

#include <QByteArray>

class YDDescriptorBuilder;

// Reports a descriptor's nodes to a builder through QXmlStreamReader, which reads any XML
// the descriptor reader accepts: every encoding Qt knows, a document type declaration with
// its internal entities (their expansion bounded by Qt), namespaces left as written. It
// decides every text that the quick YDDescriptorScanner leaves to it.
class YDDescriptorStreamParser
{
public:
    // False when the text is not well-formed XML or passes one of the builder's bounds; the
    // builder holds the reason.
    static bool parse(const QByteArray& xml, YDDescriptorBuilder& builder);
};

#endif
