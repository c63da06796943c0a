#ifndef YDDESCRIPTORSCANNER_H
#define YDDESCRIPTORSCANNER_H

#include <QByteArray>
#include <QStringView>
#include <string_view>
#include <vector>

class YDDescriptorBuilder;

// Reports the nodes of a descriptor written the common way to a builder, about five times
// quicker than QXmlStreamReader: UTF-8 (declared or not), ASCII names, the five predefined
// entities and character references, elements, attributes, text, CDATA, comments and
// processing instructions. It reports the very nodes, texts and attribute values that
// YDDescriptorStreamParser reports for such a text (line ends and attribute blanks
// normalized alike).
//
// Anything else it declines where it meets it and leaves to YDDescriptorStreamParser:
// another encoding or a byte order other than UTF-8's, a document type declaration (and so
// any entity of its own), names beyond ASCII, characters that XML or Qt may refuse,
// malformed XML of every kind, and a bound of the builder passed. The stream parser then
// reads the text from the start with a fresh builder, so every failure and its reason are
// the stream parser's own; the scanner only ever answers texts the stream parser reads well.
class YDDescriptorScanner
{
public:
    // True when the scanner read the whole text and the builder kept what it holds; false
    // when it leaves the text to YDDescriptorStreamParser (the builder is then spoilt).
    static bool scan(const QByteArray& xml, YDDescriptorBuilder& builder);

private:
    // How text between two delimiters is decoded.
    enum TextKind { CONTENT, ATTRIBUTE, CDATA, RAW };
    struct Attribute
    {
        std::string_view name;
        std::string_view value;
    };

    YDDescriptorScanner(const QByteArray& xml, YDDescriptorBuilder& builder);

    bool document();
    bool declaration();
    bool misc();
    bool elements();
    bool startTag();
    bool attributes();
    bool endTag();
    bool text();
    bool comment();
    bool processingInstruction();
    bool cdata();
    std::string_view name();
    bool skipSpace();
    bool equals();
    bool lookingAt(std::string_view expected) const;
    bool skip(std::string_view expected);
    bool quoted(std::string_view* value);
    bool pseudoAttribute(std::string_view attributeName, std::string_view* value);
    // The rest of the text from the current position up to what follows; false when absent.
    bool until(std::string_view delimiter, std::string_view* body);
    bool decode(std::string_view raw, TextKind kind);
    bool reference(const char*& at, const char* end, char16_t*& out);
    static bool character(const char*& at, const char* end, char16_t*& out);
    static void appendCodePoint(char32_t codePoint, char16_t*& out);
    bool reportElement(std::string_view elementName, bool empty);
    QStringView widened(std::string_view asciiName);
    QStringView decoded() const { return QStringView(_text.data(), _textSize); }

    const char* _at;
    const char* const _end;
    YDDescriptorBuilder& _builder;
    // The names of the open elements, innermost last, and the attributes of the last start
    // tag.
    std::vector<std::string_view> _open;
    std::vector<Attribute> _attributes;
    // The last decoded text or attribute value (its first _textSize units), and the last
    // name handed to the builder; they only grow, so a read allocates them once or twice.
    std::vector<char16_t> _text;
    qsizetype _textSize = 0;
    std::vector<char16_t> _name;
};

#endif
