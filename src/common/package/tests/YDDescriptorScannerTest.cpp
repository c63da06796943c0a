// The quick scanner against QXmlStreamReader (YDDescriptorStreamParser), which reads every
// descriptor the scanner declines: whenever the scanner reads a text, the stream parser must
// read it well and keep the very same contents, so that which of the two reads a descriptor
// never shows. The scanner must also read the common descriptors itself, or it saves nothing.
#include "PackageTestSupport.h"
#include "YDDescriptorBuilder.h"
#include "YDDescriptorReader.h"
#include "YDDescriptorScanner.h"
#include "YDDescriptorStreamParser.h"

#include <QDir>
#include <QDirIterator>
#include <gtest/gtest.h>
#include <random>

namespace {

// Used only in failure messages, since contents are compared with ==; it spells each side out as
// one line.
QString describe(const YDDescriptorBuilder::Contents& contents)
{
    QString text = QString("name=%1 release=%2 icon=%3 eula=%4 parameters=")
                       .arg(contents.name, contents.release, contents.icon, contents.eula);
    for (const YDParameterElement& p : contents.parameters) {
        text += QString("[%1|%2|%3|%4|%5|%6|%7]")
                    .arg(p.id, p.display, p.required, p.type, p.defaultValue.value_or("<none>"),
                         p.description.value_or("<none>"), p.options.join("/"));
    }
    return text;
}

// Whether the scanner read the text; when it did, the stream parser must agree.
bool scannedAlike(const QByteArray& xml)
{
    // Each reader fills its own builder, so neither sees what the other read.
    YDDescriptorBuilder scanned;
    // A declined text is not compared; returning false lets callers count how many texts were
    // scanned.
    if (!YDDescriptorScanner::scan(xml, scanned))
        return false;
    YDDescriptorBuilder parsed;
    // The stream parser must accept whatever the scanner accepts. Messages cut the text at 300
    // bytes.
    EXPECT_TRUE(YDDescriptorStreamParser::parse(xml, parsed))
        << "the scanner read what the stream parser refuses (" << parsed.errorString().toStdString()
        << "): " << xml.left(300).toStdString();
    EXPECT_TRUE(scanned.contents() == parsed.contents())
        << describe(scanned.contents()).toStdString() << "\nagainst\n"
        << describe(parsed.contents()).toStdString() << "\nfor " << xml.left(300).toStdString();
    // Returns true even when the expectations above failed; gtest records those failures, and
    // callers check HasFailure to stop.
    return true;
}

// Holds what most descriptors contain, so the scanner must read it: multibyte UTF-8, predefined
// entities, CDATA holding markup, a single-quoted attribute, a comment among values, and an
// element no reader takes. It also heads the saved descriptors that get mutated.
const char* const COMMON_DESCRIPTOR =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<package_descriptor>\n  <name>Shop &amp; Caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x9b\x92</name>\n"
    "  <version><release>1.0</release></version>\n  <icon>images/icon.png</icon>\n"
    "  <dependencies><php version=\"8.2\"/></dependencies>\n  <parameters>\n"
    "    <parameter id=\"edition\" display=\"Edition &quot;A&quot;\" required='true' type=\"choice\">\n"
    "      <defaultvalue>basic</defaultvalue>\n      <description><![CDATA[<b>Edition</b>]]></description>\n"
    "      <validation><enums><value>basic</value><!-- x --><value>full</value></enums></validation>\n"
    "    </parameter>\n  </parameters>\n</package_descriptor>\n";

struct ScanCase
{
    const char* name;
    QByteArray xml;
    // The scanner reads it itself rather than leaving it to the stream parser.
    bool scanned;
};

// gtest prints a parameter through a PrintTo found beside its type, so failures show the case's
// name instead of its bytes.
void PrintTo(const ScanCase& scanCase, std::ostream* out)
{
    *out << scanCase.name;
}

// Cases marked true the scanner must read and agree on, and those marked false it must decline,
// whatever the stream parser then makes of them. The nesting pair brackets the bound: the root
// plus 63 x elements make 64 levels and are read, while one more x makes 65 and is declined.
const ScanCase SCAN_CASES[] = {
    {"common descriptor", COMMON_DESCRIPTOR, true},
    {"no declaration, blanks around the root", "\n <d><name>x</name></d> \n", true},
    {"byte order mark", "\xEF\xBB\xBF<?xml version=\"1.0\"?><d><name>x</name></d>", true},
    {"declaration with lower-case encoding and standalone",
     "<?xml version='1.0' encoding='utf-8' standalone='yes' ?><d><name>x</name></d>", true},
    {"CRLF line ends in text, CDATA and attribute values",
     "<d>\r\n<name>a\r\nb\rc</name><parameters><parameter id=\"x\r\ny\tz&#13;&#9;\" type=\"string\">"
     "<defaultvalue><![CDATA[1\r\n2]]></defaultvalue></parameter></parameters></d>\r\n", true},
    {"encoding named in mixed case", "<?xml version=\"1.0\" encoding=\"Utf-8\"?><d><name>\xc3\xa9</name></d>", true},
    {"names with underscore, dot, hyphen and a prefix", "<d><_a/><a.b/><a-b/><a_:b/><name>x</name></d>", true},
    {"processing instruction whose target starts with xml", "<d><?xml-stylesheet href='x'?><name>x</name></d>", true},
    {"line ends written as references", "<d>&#13;\n<name>&#13;x&#10;</name>&#13;\n</d>", true},
    {"character references, decimal and hex, beyond the BMP",
     "<d><name>&#65;&#x42;&#x0043;&#x1F6D2;&#160;</name></d>", true},
    {"blank references among parameters", "<d><parameters>&#32;&#9;<parameter id=\"a\"/>&#160;</parameters></d>", true},
    {"prefixed names and namespace declarations",
     "<p:d xmlns:p=\"urn:x\" xmlns=\"urn:y\"><p:name>no</p:name><name>yes</name></p:d>", true},
    {"comments, processing instructions and empty CDATA",
     "<!-- a --><?pi x?><d><?pi?><parameters><!----><![CDATA[]]></parameters></d><!-- b --><?pi?>", true},
    {"text among parameters and options",
     "<d><parameters><parameter id=\"a\"><validation><enums>x<value>v</value>y</enums></validation></parameter>t"
     "</parameters></d>", true},
    {"end tag with blanks, attributes with blanks around =", "<d ><name a = \"1\"\n>x</name\n></d >", true},
    {"greater-than and quotes in text and values", "<d><name a='\"&apos;>'>a > b \" '</name></d>", true},
    {"deepest nesting the reader takes", "<d>" + QByteArray("<x>").repeated(63) + QByteArray("</x>").repeated(63)
     + "</d>", true},

    {"other encoding declared", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><d><name>Caf\xe9</name></d>", false},
    {"encoding Qt spells otherwise", "<?xml version=\"1.0\" encoding=\"UTF8\"?><d/>", false},
    {"XML 1.1", "<?xml version=\"1.1\"?><d/>", false},
    {"declaration after a blank", "\n<?xml version=\"1.0\"?><d/>", false},
    {"declaration inside", "<d><?xml version=\"1.0\"?></d>", false},
    {"UTF-16", QByteArray("<\0d\0/\0>\0", 8), false},
    {"document type with entities", "<!DOCTYPE d [<!ENTITY n \"Shop\">]><d><name>&n;</name></d>", false},
    {"undeclared entity", "<d><name>&nbsp;</name></d>", false},
    {"reference without semicolon", "<d><name>&amp</name></d>", false},
    {"reference to a control character", "<d><name>&#1;</name></d>", false},
    {"reference to a surrogate", "<d><name>&#xD800;</name></d>", false},
    {"reference beyond Unicode", "<d><name>&#x110000;</name></d>", false},
    {"upper-case X in a reference", "<d><name>&#X41;</name></d>", false},
    {"control character", "<d><name>\x01</name></d>", false},
    {"NUL byte", QByteArray("<d><name>a\0b</name></d>", 22), false},
    {"invalid UTF-8", "<d><name>\xff</name></d>", false},
    {"overlong UTF-8", "<d><name>\xc0\xaf</name></d>", false},
    {"truncated UTF-8", "<d><name>\xe2\x82</name></d>", false},
    {"noncharacter", "<d><name>\xef\xbf\xbe</name></d>", false},
    {"name beyond ASCII", "<d><n\xc3\xa4me>x</n\xc3\xa4me></d>", false},
    {"two colons in a name", "<d><a:b:c/></d>", false},
    {"name starting with a colon", "<d><:a/></d>", false},
    {"duplicate attribute", "<d a=\"1\" a=\"2\"/>", false},
    {"attributes without a blank between", "<d a=\"1\"b=\"2\"/>", false},
    {"unquoted attribute", "<d a=1/>", false},
    {"less-than in a value", "<d a=\"<\"/>", false},
    {"]]> in text", "<d><name>a]]>b</name></d>", false},
    {"-- in a comment", "<d><!-- a -- b --></d>", false},
    {"comment ending --->", "<d><!-- a ---></d>", false},
    {"unclosed CDATA", "<d><![CDATA[x</d>", false},
    {"CDATA before the root", "<![CDATA[x]]><d/>", false},
    {"mismatched end tag", "<d><name>x</nam></d>", false},
    {"unclosed root", "<d><name>x</name>", false},
    {"text after the root", "<d/>x", false},
    {"reference after the root", "<d/>&#13;", false},
    {"second root", "<d/><e/>", false},
    {"empty", "", false},
    {"nesting beyond the bound", "<d>" + QByteArray("<x>").repeated(64) + QByteArray("</x>").repeated(64) + "</d>",
     false},
};

class DescriptorScanner : public testing::TestWithParam<ScanCase>
{
};

// Inputs fuzzing, the fixtures and the tests met: the package fixtures' descriptors and the
// fuzz target's regression inputs.
QList<QByteArray> savedDescriptors()
{
    // The common descriptor comes first, so the list is never empty, even when both directories
    // are.
    QList<QByteArray> texts = {COMMON_DESCRIPTOR};
    for (const char* dir : {YD_PACKAGE_FIXTURES_DIR, YD_DESCRIPTOR_REGRESSIONS_DIR}) {
        QDirIterator files(dir, QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            // Under the fixtures directory only .xml files count. Every file lying directly in the
            // regressions directory counts, whatever its name, while its subdirectories give only
            // .xml files.
            if (path.endsWith(".xml") || QFileInfo(path).dir().path() == YD_DESCRIPTOR_REGRESSIONS_DIR)
                texts << readFile(path);
        }
    }
    return texts;
}

// One to three random edits, with the bytes that change what XML means most often.
QByteArray mutated(QByteArray xml, std::mt19937& random)
{
    // A QByteArray built from a C string stops at the first NUL, so the NUL byte is appended on
    // its own.
    static const QByteArray BYTES = QByteArray("<>&;/\"'=!?-]:#x\r\n \t\x80\xc3\xa9\xef\xbf\xbd") + '\0';
    // One to three edits, so each mutant stays close to a text that was well-formed.
    const int edits = 1 + int(random() % 3);
    for (int i = 0; i < edits; ++i) {
        // A position from 0 to size-1, or 0 for an empty text, where an insert still succeeds.
        const qsizetype at = xml.isEmpty() ? 0 : qsizetype(random() % quint32(xml.size()));
        // One byte in four may be any value; the others come from BYTES.
        const char byte = random() % 4 == 0 ? char(random()) : BYTES[qsizetype(random() % quint32(BYTES.size()))];
        switch (random() % 3) {
        case 0: xml.insert(at, byte); break;
        case 1: xml.remove(at, 1); break;
        // Replacing needs the guard because an empty text has no byte at 0; removing there changes
        // nothing.
        default: if (at < xml.size()) xml[at] = byte;
        }
    }
    return xml;
}

} // namespace

TEST_P(DescriptorScanner, ReadsOnlyWhatTheStreamParserReadsAlike)
{
    // For scanned cases, scannedAlike also checks that the stream parser accepts and agrees; for
    // declined ones only the refusal is checked.
    EXPECT_EQ(GetParam().scanned, scannedAlike(GetParam().xml));
}

INSTANTIATE_TEST_SUITE_P(Descriptor, DescriptorScanner, testing::ValuesIn(SCAN_CASES));

TEST(DescriptorScannerAgainstStreamParser, MutatedSavedDescriptorsReadAlike)
{
    // Seed 7 makes the mutations the same on every run.
    std::mt19937 random(7);
    int scanned = 0;
    for (const QByteArray& xml : savedDescriptors()) {
        // Fewer edits of the large inputs keep the test quick.
        const int variants = xml.size() > 4096 ? 20 : 400;
        for (int i = 0; i < variants; ++i) {
            // Only texts the scanner read are counted, and only they are compared; declined
            // mutants add nothing.
            scanned += scannedAlike(mutated(xml, random)) ? 1 : 0;
            // Stops at the first failure, so one broken mutant is reported rather than hundreds.
            if (testing::Test::HasFailure())
                return;
        }
    }
    // Random edits mostly spoil the XML, but not all: some must reach the comparison.
    EXPECT_GT(scanned, 100);
}

// Whichever reads it, the reader answers as the stream parser does, failures included.
TEST(DescriptorScannerAgainstStreamParser, ReaderAnswersAsTheStreamParser)
{
    // The saved texts are used unmutated. The reader's answer, error string, bound flag, name and
    // parameters must all match a direct stream parse, whichever part did the reading.
    for (const QByteArray& xml : savedDescriptors()) {
        YDDescriptorReader reader;
        const bool read = reader.read(xml);
        YDDescriptorBuilder parsed;
        EXPECT_EQ(YDDescriptorStreamParser::parse(xml, parsed), read) << xml.left(200).toStdString();
        // Comparing error strings and passedBound on failure too means a refused text must be
        // refused for the same reason.
        EXPECT_EQ(parsed.errorString(), reader.errorString());
        EXPECT_EQ(parsed.passedBound(), reader.passedBound());
        EXPECT_EQ(parsed.contents().name, reader.name());
        // The parameters are compared with ==, so their order and every field count.
        EXPECT_TRUE(parsed.contents().parameters == reader.parameters());
    }
}
