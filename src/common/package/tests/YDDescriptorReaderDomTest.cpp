// The streaming descriptor reader against a document reading of the same descriptors:
// first child element by its name as written, element text as the concatenation of its
// text and CDATA, whitespace-only text dropped. The document reading is the reference the
// streaming reader must never drift from.
#include "YDDescriptorReader.h"

#include <QDomDocument>
#include <QDomElement>
#include <gtest/gtest.h>
#include <random>

namespace {

// Both readings fill this. streamRead fills it by brace initialization, which relies on the fields
// staying in this order: name, release, icon, eula, parameters.
struct Reading
{
    QString name;
    QString release;
    QString icon;
    QString eula;
    QList<YDParameterElement> parameters;
};

std::optional<QString> childText(const QDomElement& element, const QString& name)
{
    const QDomElement child = element.firstChildElement(name);
    if (child.isNull())
        return std::nullopt;
    return child.text();
}

YDParameterElement domParameter(const QDomElement& element)
{
    YDParameterElement parameter;
    parameter.id = element.attribute("id");
    parameter.display = element.attribute("display");
    parameter.required = element.attribute("required");
    parameter.type = element.attribute("type");
    parameter.defaultValue = childText(element, "defaultvalue");
    parameter.description = childText(element, "description");
    // firstChildElement on a null element gives a null element, so a parameter without validation
    // or enums ends with no options and needs no check.
    const QDomElement enums = element.firstChildElement("validation").firstChildElement("enums");
    // Every child node of enums adds an option, not only value elements: a comment or non-blank
    // text converts to a null element whose text is empty, so it adds an empty option.
    for (QDomNode node = enums.firstChild(); !node.isNull(); node = node.nextSibling())
        parameter.options << node.toElement().text();
    return parameter;
}

// Returns false only when the text is not well-formed, leaving reading untouched; otherwise it
// overwrites every field, with empty text for any missing element.
bool domRead(const QByteArray& xml, Reading& reading)
{
    QDomDocument document;
    // Without namespace processing; Qt 6.5 gave the call options of its own.
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    if (!document.setContent(xml, QDomDocument::ParseOption::Default))
#else
    if (!document.setContent(xml, false))
#endif
        return false;
    // With namespace processing off, children match by their name as written, so p:name is another
    // element and is skipped; the root's own name is never checked.
    const QDomElement root = document.documentElement();
    reading.name = root.firstChildElement("name").text();
    reading.release = root.firstChildElement("version").firstChildElement("release").text();
    reading.icon = root.firstChildElement("icon").text();
    reading.eula = root.firstChildElement("eula").text();
    const QDomElement parameters = root.firstChildElement("parameters");
    for (QDomNode node = parameters.firstChild(); !node.isNull(); node = node.nextSibling())
        reading.parameters << domParameter(node.toElement());
    return true;
}

// A fresh reader per call. On failure reading is left as it was, so two failed readings both stay
// default and compare equal.
bool streamRead(const QByteArray& xml, Reading& reading)
{
    YDDescriptorReader reader;
    if (!reader.read(xml))
        return false;
    reading = {reader.name(), reader.release(), reader.icon(), reader.eula(), reader.parameters()};
    return true;
}

QString describe(const YDParameterElement& p)
{
    return QString("[%1|%2|%3|%4|%5|%6|%7]")
        .arg(p.id, p.display, p.required, p.type, p.defaultValue.value_or("<none>"), p.description.value_or("<none>"),
             p.options.join("/"));
}

QString describe(const Reading& r)
{
    QString text = QString("name=%1 release=%2 icon=%3 eula=%4 parameters=").arg(r.name, r.release, r.icon, r.eula);
    for (const YDParameterElement& p : r.parameters)
        text += describe(p);
    return text;
}

// Descriptors made of the pieces that the two readings could take apart: prefixed names
// beside plain ones, blanks written literally and as character references (libxml2 writes
// every carriage return as &#13;), comments, CDATA, nested and repeated elements.
class DescriptorGenerator
{
public:
    explicit DescriptorGenerator(unsigned seed) : _random(seed) {}

    QByteArray descriptor()
    {
        QByteArray xml = pick({"", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>", "<?xml version=\"1.0\"?>&#13;\n"});
        // The six bytes chopped are &#13;\n, which turns the third prologue into a plain
        // declaration without an encoding.
        if (xml.endsWith("&#13;\n"))
            xml.chop(6); // no reference outside the root
        xml += "<package_descriptor>";
        const int children = number(6);
        for (int i = 0; i < children; ++i)
            xml += blank() + rootChild();
        return xml + blank() + "</package_descriptor>\n";
    }

private:
    // The raw output modulo below, giving 0 to below-1: number(4) gives 0, 1, 2 or 3. below must
    // be positive.
    int number(int below) { return int(_random() % unsigned(below)); }

    QByteArray pick(std::initializer_list<const char*> choices)
    {
        // Entries listed twice come up twice as often: in {name, p:name, name, names} the plain
        // name is picked half the time.
        return *(choices.begin() + number(int(choices.size())));
    }

    QByteArray blank()
    {
        // Zero to three pieces mixing literal blanks, the same blanks as character references, and
        // &#160;, which is not an XML blank.
        QByteArray text;
        const int pieces = number(4);
        for (int i = 0; i < pieces; ++i)
            text += pick({" ", "\n", "\r\n", "&#13;\n", "&#13;", "&#10;", "&#32;", "&#9;", "\t", "&#xD;&#xA;", "&#160;"});
        return text;
    }

    QByteArray text()
    {
        switch (number(8)) {
        case 0: return "";
        case 1: return blank();
        case 2: return "Shop" + blank() + "Name";
        case 3: return "<![CDATA[ " + pick({"", " ", "x"}) + "]]>";
        case 4: return "a<!-- c -->b";
        case 5: return "<b>bold</b>" + blank() + "tail";
        case 6: return "&#13;x&#10;";
        default: return blank() + "1.0" + blank();
        }
    }

    QByteArray element(const QByteArray& name, const QByteArray& content)
    {
        return "<" + name + ">" + content + "</" + name + ">";
    }

    QByteArray rootChild()
    {
        // Nine kinds of root child, among them decoys the readers must skip: a comment holding the
        // word name, a processing instruction, an empty <name/>, and a name under other, which is
        // no direct child of the root.
        switch (number(9)) {
        case 0: return element(pick({"name", "p:name", "name", "names"}), text());
        case 1: return element(pick({"version", "q:version"}),
                               blank() + element(pick({"release", "q:release", "release"}), text()) + blank());
        case 2: return element(pick({"icon", "x:icon"}), text());
        case 3: return element("eula", text());
        case 4: return "<!-- " + pick({"name", "x"}) + " -->";
        case 5: return element(pick({"parameters", "q:parameters", "parameters"}), parameters());
        case 6: return "<?pi data?>";
        case 7: return "<name/>";
        default: return element("other", element("name", "deep"));
        }
    }

    QByteArray parameters()
    {
        // Each of zero to three slots is a comment, a stray x or a parameter. The slot index
        // becomes the id, so ids may skip numbers.
        QByteArray xml;
        const int count = number(4);
        for (int i = 0; i < count; ++i) {
            xml += blank();
            switch (number(6)) {
            case 0: xml += "<!-- gap -->"; break;
            case 1: xml += "x"; break;
            default: xml += parameter(i);
            }
        }
        return xml + blank();
    }

    QByteArray parameter(int index)
    {
        const QByteArray name = pick({"parameter", "p:parameter", "parameter"});
        QByteArray xml = "<" + name + " id=\"p" + QByteArray::number(index) + "\""
            + pick({" type=\"string\"", " type=\"choice\"", " p:type=\"string\"", ""})
            + pick({" display=\"D&#13;\"", " display=\"Label\"", ""}) + pick({" required=\"true\"", ""}) + ">";
        const int children = number(4);
        for (int i = 0; i < children; ++i) {
            xml += blank();
            switch (number(5)) {
            case 0: xml += element(pick({"defaultvalue", "p:defaultvalue"}), text()); break;
            case 1: xml += element("description", text()); break;
            case 2: xml += element(pick({"validation", "v:validation"}),
                                   blank() + element(pick({"enums", "v:enums"}), options()) + blank());
                break;
            case 3: xml += "<!-- c -->"; break;
            default: xml += element("other", text());
            }
        }
        return xml + blank() + "</" + name + ">";
    }

    QByteArray options()
    {
        QByteArray xml;
        const int count = number(4);
        for (int i = 0; i < count; ++i)
            xml += blank() + (number(4) == 0 ? QByteArray("<!-- o -->") : element(pick({"value", "v:value"}), text()));
        return xml + blank();
    }

    std::mt19937 _random;
};

void expectSameReading(const QByteArray& xml)
{
    Reading dom;
    Reading stream;
    const bool domOk = domRead(xml, dom);
    const bool streamOk = streamRead(xml, stream);
    // Success is compared first. When both fail, both readings stay default and still compare
    // equal below; when only one fails, the comparison would tell nothing.
    ASSERT_EQ(domOk, streamOk) << xml.toStdString();
    EXPECT_EQ(describe(dom), describe(stream)) << xml.toStdString();
}

} // namespace

TEST(DescriptorReaderAgainstDocument, GeneratedDescriptorsReadAlike)
{
    // Seed 25 gives the same 3000 descriptors on every run. The ASSERT in expectSameReading only
    // leaves that helper, so the loop checks HasFailure and stops, reporting one failing
    // descriptor rather than a flood.
    DescriptorGenerator generator(25);
    for (int i = 0; i < 3000; ++i) {
        expectSameReading(generator.descriptor());
        if (testing::Test::HasFailure())
            return;
    }
}

TEST(DescriptorReaderAgainstDocument, PrefixedNamesAreOtherElements)
{
    YDDescriptorReader reader;
    // p:name is skipped for name, and q:version is skipped, so release comes from the plain
    // version, where q:release is skipped as well, giving 1.0. The only parameter sits under
    // q:parameters, so none is read.
    ASSERT_TRUE(reader.read("<d><p:name>WRONG</p:name><name>RIGHT</name><q:version><release>9</release></q:version>"
                            "<version><q:release>8</q:release><release>1.0</release></version>"
                            "<q:parameters><parameter id=\"x\" type=\"string\"/></q:parameters></d>"));
    EXPECT_EQ("RIGHT", reader.name());
    EXPECT_EQ("1.0", reader.release());
    EXPECT_TRUE(reader.parameters().isEmpty());
}

// A descriptor with Windows line ends as libxml2 saves it: every CR written as &#13;.
TEST(DescriptorReaderAgainstDocument, LineEndsWrittenAsReferencesKeepTheForm)
{
    // Each &#13; precedes a literal newline, so the character data between elements holds a
    // carriage return and a line feed, which must still count as blank.
    const QByteArray xml = "<?xml version=\"1.0\"?>\n<package_descriptor>&#13;\n  <name>Shop</name>&#13;\n"
                           "  <parameters>&#13;\n    <parameter id=\"email\" display=\"E-mail\" type=\"string\">&#13;\n"
                           "      <defaultvalue>a@example.com</defaultvalue>&#13;\n    </parameter>&#13;\n"
                           "  </parameters>&#13;\n</package_descriptor>\n";
    YDDescriptorReader reader;
    ASSERT_TRUE(reader.read(xml));
    EXPECT_EQ("Shop", reader.name());
    ASSERT_EQ(1, reader.parameters().size());
    EXPECT_EQ("email", reader.parameters()[0].id);
    EXPECT_EQ("a@example.com", reader.parameters()[0].defaultValue.value_or(""));
    expectSameReading(xml);
}
