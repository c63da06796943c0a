/*
 * Runs a QXmlStreamReader over the descriptor with namespace processing off and turns each token
 * into one builder call: start tags with their attributes, end tags, character data with its CDATA
 * flag, and comments or processing instructions as other nodes. Other tokens are passed over. A
 * builder that refuses a node stops the read at once.
 */
#include "YDDescriptorStreamParser.h"

#include "YDDescriptorBuilder.h"

#include <QXmlStreamReader>

namespace {

bool startElement(const QXmlStreamReader& reader, YDDescriptorBuilder& builder)
{
    if (!builder.startElement(reader.qualifiedName()))
        return false;
    // Attributes are fetched and reported only when the builder, having accepted the element, asks
    // for them.
    if (builder.takesAttributes()) {
        for (const QXmlStreamAttribute& attribute : reader.attributes())
            builder.attribute(attribute.qualifiedName(), attribute.value());
    }
    return true;
}

bool node(const QXmlStreamReader& reader, YDDescriptorBuilder& builder)
{
    switch (reader.tokenType()) {
    case QXmlStreamReader::StartElement:
        return startElement(reader, builder);
    case QXmlStreamReader::EndElement:
        builder.endElement();
        return true;
    case QXmlStreamReader::Characters:
        return builder.characters(reader.text(), reader.isCDATA());
    case QXmlStreamReader::Comment:
    case QXmlStreamReader::ProcessingInstruction:
        return builder.otherNode();
    default:
        return true;
    }
}

} // namespace

bool YDDescriptorStreamParser::parse(const QByteArray& xml, YDDescriptorBuilder& builder)
{
    QXmlStreamReader reader(xml);
    reader.setNamespaceProcessing(false);
    while (!reader.atEnd()) {
        reader.readNext();
        if (!node(reader, builder))
            return false;
    }
    // The loop also ends when the reader meets an error, so a malformed text is told apart here
    // and its reason handed to the builder.
    if (reader.hasError()) {
        builder.failMalformed(reader.errorString());
        return false;
    }
    return true;
}
