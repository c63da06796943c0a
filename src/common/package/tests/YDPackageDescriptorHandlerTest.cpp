/*
 * Drives YDPackageDescriptorHandler, and the YDDescriptorReader below it, with descriptors written
 * to a temporary directory or passed as bytes to setContents. The tests pin down the form
 * description built from the parameters line for line, and the texts taken from the first name,
 * version release, icon and eula elements. They also cover the raw dependencies block, the error
 * strings for missing, oversized and malformed input, and the bounds on nesting, parameter count
 * and entity expansion. Each test gives its input first and only then asks for results, since the
 * getters answer from what the last setFile or setContents read.
 */
#include "PackageTestSupport.h"
#include "YDPackageDescriptorHandler.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Members are built in declaration order, so dir exists before path is taken from it; declaring
// path above dir would ask an unbuilt directory for a file path.
class DescriptorTest : public testing::Test
{
protected:
    // Writes the bytes as a descriptor file and opens it with a fresh handler.
    bool open(const QByteArray& contents)
    {
        writeFile(path, contents);
        return handler.setFile(path);
    }

    QTemporaryDir dir;
    const QString path = dir.filePath("package_descriptor.xml");
    YDPackageDescriptorHandler handler;
};

// Two parameters covering both known types: a required string with a default, and a choice whose
// options come from enums values.
const char* const WORKED_EXAMPLE_DESCRIPTOR = R"(<?xml version="1.0" encoding="UTF-8"?>
<package_descriptor>
  <name>Shop</name>
  <parameters>
    <parameter id="db_host" display="Database host" required="true" type="string">
      <defaultvalue>localhost</defaultvalue>
    </parameter>
    <parameter id="edition" display="Edition" type="choice">
      <validation>
        <enums>
          <value>basic</value>
          <value>full</value>
        </enums>
      </validation>
    </parameter>
  </parameters>
</package_descriptor>
)";

// Each parameter gets a comment line with the display text, a label with a colon added, and
// required as true or false. Next come the default as value, or one multiOptions line per option.
// Last come the type (string gives text, choice gives select) and an empty line. So db_host gives
// 6 lines and edition 7, making the 13 counted below.
const char* const WORKED_EXAMPLE_FORM = R"(; Database host
elements.db_host.options.label="Database host:"
elements.db_host.options.required=true
elements.db_host.options.value="localhost"
elements.db_host.type="text"

; Edition
elements.edition.options.label="Edition:"
elements.edition.options.required=false
elements.edition.options.multiOptions.basic="basic"
elements.edition.options.multiOptions.full="full"
elements.edition.type="select"

)";

QString linesAsText(const QStringList& lines)
{
    // A newline follows every line, the last too, so the final empty entry becomes the trailing
    // newline of WORKED_EXAMPLE_FORM.
    QString text;
    for (const QString& line : lines)
        text += line + "\n";
    return text;
}

} // namespace

TEST_F(DescriptorTest, WorkedExampleGivesTheFormDescriptionLineForLine)
{
    LogCapture log;
    ASSERT_TRUE(open(WORKED_EXAMPLE_DESCRIPTOR));
    const QStringList lines = handler.createParametersIni();
    EXPECT_EQ(13, lines.size());
    EXPECT_EQ(QString(WORKED_EXAMPLE_FORM), linesAsText(lines));
    // One debug line per parameter, naming it by its display text and ending in a space.
    EXPECT_EQ(QStringList({"DBG3 Converting parameter Database host from the descriptor to ini entries ",
                           "DBG3 Converting parameter Edition from the descriptor to ini entries "}),
              log.linesStartingWith("DBG3", "Converting parameter"));
    EXPECT_EQ(1, log.linesStartingWith("DBG3", "ini entries: ; Database host").size());
}

// A thread remembers the last descriptor it read well: the same bytes give the same
// results without a parse, and bytes that differ in anything are parsed for themselves.
TEST(DescriptorReader, RereadingGivesWhatAParseGives)
{
    const QByteArray shop(WORKED_EXAMPLE_DESCRIPTOR);
    QByteArray shoq = shop;
    // shoq differs from shop in a single byte, which is enough to need its own parse.
    shoq.replace("<name>Shop</name>", "<name>Shoq</name>");
    QByteArray broken = shop;
    broken.replace("</package_descriptor>", "</package_descriptor");
    struct Step
    {
        QByteArray xml;
        bool ok;
        const char* name;
        qsizetype parameters;
    };
    // The order matters. shop twice tests the remembered reading, and shoq next must not get
    // shop's result. broken twice shows a failure is never remembered. shop after Other must be
    // parsed again.
    const QList<Step> steps = {
        {shop, true, "Shop", 2},
        {shop, true, "Shop", 2},
        {shoq, true, "Shoq", 2},
        {broken, false, "", 0},
        {broken, false, "", 0},
        {"<d><name>Other</name></d>", true, "Other", 0},
        {shop, true, "Shop", 2},
    };
    for (const Step& step : steps) {
        // A fresh reader per step, so anything reused between steps comes from the thread, not
        // from the object.
        YDDescriptorReader reader;
        EXPECT_EQ(step.ok, reader.read(step.xml)) << step.xml.left(60).toStdString();
        EXPECT_EQ(step.name, reader.name());
        ASSERT_EQ(step.parameters, reader.parameters().size());
        if (step.parameters == 2) {
            EXPECT_EQ("db_host", reader.parameters()[0].id);
            EXPECT_EQ("localhost", reader.parameters()[0].defaultValue.value_or(""));
            EXPECT_EQ(QStringList({"basic", "full"}), reader.parameters()[1].options);
        }
    }
    // The handler above the reader still writes the whole form description.
    for (int i = 0; i < 2; ++i) {
        YDPackageDescriptorHandler handler;
        ASSERT_TRUE(handler.setContents(shop, "package_descriptor.xml"));
        EXPECT_EQ(WORKED_EXAMPLE_FORM, linesAsText(handler.createParametersIni()));
    }
}

TEST_F(DescriptorTest, ReadsNameVersionIconAndEulaFromFirstChildElements)
{
    // Of several name elements the first direct child counts, and its inner comment is dropped,
    // joining the two texts into First name. Only the first release counts, kept with its blanks
    // and newline, and CDATA counts as text.
    ASSERT_TRUE(open(R"(<other_root>
  <name>First<!-- note --> name</name>
  <name>Second</name>
  <deep><name>Nested</name></deep>
  <version><release> 1.2.3
</release><release>9</release></version>
  <icon>images/icon.png</icon>
  <eula><![CDATA[docs/eula.txt]]></eula>
</other_root>)"));
    EXPECT_EQ("First name", handler.getApplicationName());
    EXPECT_EQ(" 1.2.3\n", handler.getApplicationVersion());
    EXPECT_EQ("images/icon.png", handler.getApplicationIcon());
    EXPECT_EQ("docs/eula.txt", handler.getApplicationEula());
    EXPECT_EQ(QString(), handler.errorString());
    EXPECT_EQ(YD_ERROR_NO_ERROR, handler.errorCode());
}

TEST_F(DescriptorTest, MissingElementsGiveEmptyTexts)
{
    // A version holding text but no release gives an empty version. Without dependencies there are
    // no prerequisites and no form lines.
    ASSERT_TRUE(open("<package_descriptor><version>1.0</version></package_descriptor>"));
    EXPECT_EQ(QString(), handler.getApplicationName());
    EXPECT_EQ(QString(), handler.getApplicationVersion());
    EXPECT_EQ(QString(), handler.getApplicationIcon());
    EXPECT_EQ(QString(), handler.getApplicationEula());
    EXPECT_EQ(QString(), handler.getPrerequisites());
    EXPECT_EQ(QStringList(), handler.createParametersIni());
}

TEST_F(DescriptorTest, DocumentTextFollowsTheDeclaredEncoding)
{
    ASSERT_TRUE(open("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><d><name>Caf\xe9</name></d>"));
    EXPECT_EQ(QString::fromUtf8("Caf\xc3\xa9"), handler.getApplicationName());
}

TEST(YDPackageDescriptorHandler, MissingFileCannotBeOpened)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("absent.xml");
    YDPackageDescriptorHandler handler;
    EXPECT_FALSE(handler.setFile(path));
    // The message carries the system's reason after the path, while errorCode stays
    // YD_ERROR_NO_ERROR, so only the false return and errorString show the failure.
    EXPECT_EQ(QString("Unable to open XML file at %1. No such file or directory").arg(path), handler.errorString());
    EXPECT_EQ(YD_ERROR_NO_ERROR, handler.errorCode());
    EXPECT_EQ(QString(), handler.getApplicationName());
}

TEST_F(DescriptorTest, OversizedFileIsRefusedUnread)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // 16 MiB plus one byte is 16777217, one past the 16777216 the message names. The file holds
    // only zeros, so the size alone must refuse it.
    ASSERT_TRUE(file.resize(16 * 1024 * 1024 + 1));
    file.close();
    EXPECT_FALSE(handler.setFile(path));
    EXPECT_EQ(QString("Unable to open XML file at %1. The file is larger than 16777216 bytes.").arg(path),
              handler.errorString());
}

TEST_F(DescriptorTest, BadXmlKeepsTheRawTextForPrerequisitesOnly)
{
    // The root is never closed, so open fails. Name and form stay empty, yet the dependencies
    // block is still cut from the raw text.
    EXPECT_FALSE(open("<d><name>Shop</name><dependencies><php/></dependencies>"));
    EXPECT_EQ(QString("Bad XML file at %1").arg(path), handler.errorString());
    EXPECT_EQ(QString(), handler.getApplicationName());
    EXPECT_EQ(QStringList(), handler.createParametersIni());
    EXPECT_EQ("<dependencies><php/></dependencies>", handler.getPrerequisites());
}

TEST_F(DescriptorTest, FailedReopenForgetsTheEarlierDocument)
{
    ASSERT_TRUE(open("<d><name>Shop</name><dependencies>x</dependencies></d>"));
    // The failed reopen drops the name and the prerequisites of the document read before it.
    EXPECT_FALSE(handler.setFile(dir.filePath("absent.xml")));
    EXPECT_EQ(QString(), handler.getApplicationName());
    EXPECT_EQ(QString(), handler.getPrerequisites());
}

namespace {

struct PrerequisitesCase
{
    const char* name;
    QByteArray contents;
    QString expected;
};

void PrintTo(const PrerequisitesCase& prerequisitesCase, std::ostream* out)
{
    *out << prerequisitesCase.name;
}

// The block runs from the exact tag <dependencies> to the first </dependencies>, both included,
// searched in the raw text. A tag with attributes or an empty-element tag is not found. A block
// inside a comment counts when it comes first. Nothing after a NUL byte is searched, and bytes
// that are not valid UTF-8 are read as Latin-1.
const PrerequisitesCase PREREQUISITES_CASES[] = {
    {"closing tag followed by a tag on the same line",
     "<d>\n  <dependencies>\n    <php version=\"5.2\"/>\n  </dependencies><name>x</name>\n</d>",
     "<dependencies>\n    <php version=\"5.2\"/>\n  </dependencies>"},
    {"closing tag followed by a line break",
     "<d>\n  <dependencies>\n    <php version=\"5.2\"/>\n  </dependencies>\n</d>",
     "<dependencies>\n    <php version=\"5.2\"/>\n  </dependencies>"},
    {"empty element tag is not found", "<d><dependencies/></d>", ""},
    {"opening tag with attributes is not found", "<d><dependencies a=\"1\">x</dependencies></d>", ""},
    {"no closing tag", "<d><dependencies>x</d>", ""},
    {"the first block counts, also inside a comment",
     "<d><!-- <dependencies>old</dependencies> --><dependencies>new</dependencies></d>",
     "<dependencies>old</dependencies>"},
    {"text after a NUL byte is not searched",
     QByteArray("<d><name>x</name>\0<dependencies>x</dependencies></d>", 51), ""},
    {"valid UTF-8 stays the same characters",
     "<d><dependencies><db>Datenbank f\xc3\xbcr \xe2\x82\xac</db></dependencies></d>",
     QString::fromUtf8("<dependencies><db>Datenbank f\xc3\xbcr \xe2\x82\xac</db></dependencies>")},
    {"bytes that are not UTF-8 are Latin-1",
     "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><d><dependencies>f\xfcr</dependencies></d>",
     QString::fromUtf8("<dependencies>f\xc3\xbcr</dependencies>")},
};

class Prerequisites : public testing::TestWithParam<PrerequisitesCase>
{
};

} // namespace

TEST_P(Prerequisites, AreTheRawBlock)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("package_descriptor.xml");
    writeFile(path, GetParam().contents);
    YDPackageDescriptorHandler handler;
    // The result is not checked, since prerequisites come from the raw text even when the XML is
    // refused.
    handler.setFile(path);
    EXPECT_EQ(GetParam().expected, handler.getPrerequisites());
}

INSTANTIATE_TEST_SUITE_P(Descriptor, Prerequisites, testing::ValuesIn(PREREQUISITES_CASES));

TEST_F(DescriptorTest, UnicodePrerequisitesReachTheCallerAsTheSameUtf8Bytes)
{
    const QByteArray block = "<dependencies>\xe6\x97\xa5\xe6\x9c\xac \xc3\xa9</dependencies>";
    ASSERT_TRUE(open("<d>" + block + "</d>"));
    EXPECT_EQ(block, handler.getPrerequisites().toUtf8());
}

namespace {

struct InvalidParametersCase
{
    const char* name;
    const char* parameters;
};

void PrintTo(const InvalidParametersCase& invalidCase, std::ostream* out)
{
    *out << invalidCase.name;
}

// Each case puts one defect beside a valid string parameter: a comment, an unknown type such as
// select or radio, stray text, or a missing id. One defect empties the form for every parameter.
const InvalidParametersCase INVALID_PARAMETERS_CASES[] = {
    {"comment between two parameters",
     R"(<p id="a" type="string"/><!-- separator --><p id="b" type="string"/>)"},
    {"unknown type at the end", R"(<p id="a" type="string"/><p id="b" type="select"/>)"},
    {"unknown type at the start", R"(<p id="a" type="radio"/><p id="b" type="string"/>)"},
    {"text among the parameters", R"(<p id="a" type="string"/>text<p id="b" type="string"/>)"},
    {"parameter without id", R"(<p id="a" type="string"/><p type="string"/>)"},
};

class InvalidParameters : public testing::TestWithParam<InvalidParametersCase>
{
};

} // namespace

TEST_P(InvalidParameters, EmptyTheWholeFormDescription)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("package_descriptor.xml");
    writeFile(path, QByteArray("<d><parameters>\n  ") + GetParam().parameters + "\n</parameters></d>");
    YDPackageDescriptorHandler handler;
    // The XML is well-formed, so setFile succeeds; the refusal only appears when the form is
    // built.
    ASSERT_TRUE(handler.setFile(path));
    LogCapture log;
    EXPECT_EQ(QStringList(), handler.createParametersIni());
    EXPECT_EQ(QStringList({"ERROR Unable to read deployment parameters from descriptor at " + path + " "}),
              log.linesStartingWith("ERROR", "Unable to read deployment parameters"));
}

INSTANTIATE_TEST_SUITE_P(Descriptor, InvalidParameters, testing::ValuesIn(INVALID_PARAMETERS_CASES));

TEST_F(DescriptorTest, EmptyParametersElementGivesNoLines)
{
    // Only blanks inside parameters: no lines, and no parameter to refuse.
    ASSERT_TRUE(open("<d><parameters>\n  \n</parameters></d>"));
    EXPECT_EQ(QStringList(), handler.createParametersIni());
}

namespace {

// A well-formed descriptor whose name lies depth elements deep (the root is level 1).
QByteArray nestedDescriptor(int depth)
{
    // The root plus depth-1 nested x elements make depth levels, so nestedDescriptor(65) holds 64
    // x elements.
    return "<d><name>N</name>" + QByteArray("<x>").repeated(depth - 1) + QByteArray("</x>").repeated(depth - 1)
           + "</d>";
}

QByteArray descriptorWithParameters(int count)
{
    // count copies of one string parameter without a default; each gives four form lines and an
    // empty one.
    return "<d><parameters>" + QByteArray(R"(<p id="a" display="A" type="string"/>)").repeated(count)
           + "</parameters></d>";
}

} // namespace

TEST_F(DescriptorTest, NestingAndParameterCountAreBounded)
{
    // Each bound is tried at its limit and one past it. Comments among parameters count toward the
    // 10000 as parameters do.
    const struct {
        const char* name;
        QByteArray descriptor;
        const char* error;
    } cases[] = {
        {"64 levels", nestedDescriptor(64), nullptr},
        {"65 levels", nestedDescriptor(65), "Its elements are nested more than 64 levels deep."},
        {"10000 parameters", descriptorWithParameters(10000), nullptr},
        {"10001 parameters", descriptorWithParameters(10001), "It declares more than 10000 parameters."},
        {"10001 comments among parameters", "<d><parameters>" + QByteArray("<!-- -->").repeated(10001) + "</parameters></d>",
         "It declares more than 10000 parameters."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        YDPackageDescriptorHandler descriptor;
        // The second argument only names the source in the error string, as in Bad XML file at
        // pkg.zip.
        const bool read = descriptor.setContents(c.descriptor, "pkg.zip");
        EXPECT_EQ(c.error == nullptr, read);
        // Passing a bound adds its own sentence after the bad XML message; a read within bounds
        // leaves the error string empty.
        EXPECT_EQ(c.error ? QString("Bad XML file at pkg.zip. ") + c.error : QString(), descriptor.errorString());
        // What was read before a bound was passed is forgotten.
        if (c.error) {
            EXPECT_EQ(QString(), descriptor.getApplicationName());
        }
    }
}

// Entities that expand to gigabytes are refused as bad XML, quickly and without the memory.
TEST_F(DescriptorTest, EntityExpansionIsBounded)
{
    // e0 is three bytes, and each later entity holds ten references to the one before, so e9 would
    // expand to 3 times 10 to the 9th bytes, about 3 GB.
    QByteArray document = "<!DOCTYPE d [<!ENTITY e0 \"lol\">";
    for (int i = 1; i < 10; ++i)
        document += QString("<!ENTITY e%1 \"%2\">").arg(i).arg(QString("&e%1;").arg(i - 1).repeated(10)).toUtf8();
    document += "]><d><name>&e9;</name></d>";
    YDPackageDescriptorHandler descriptor;
    EXPECT_FALSE(descriptor.setContents(document, "pkg.zip"));
    // Unlike the nesting and parameter bounds, this refusal carries no extra sentence.
    EXPECT_EQ("Bad XML file at pkg.zip", descriptor.errorString());
    EXPECT_EQ(QString(), descriptor.getApplicationName());
}

TEST_F(DescriptorTest, SmallEntityExpansionIsRead)
{
    YDPackageDescriptorHandler descriptor;
    // A small declared entity is expanded and read, so the refusal above depends on size, not on
    // having a document type.
    ASSERT_TRUE(descriptor.setContents("<!DOCTYPE d [<!ENTITY n \"Shop\">]><d><name>&n; &amp; more</name></d>", "pkg.zip"));
    EXPECT_EQ("Shop & more", descriptor.getApplicationName());
}

TEST_F(DescriptorTest, TenThousandParametersMakeTheirFormDescription)
{
    YDPackageDescriptorHandler descriptor;
    // The largest accepted parameter count still gets its whole form: 10000 parameters at five
    // lines each make 50000 lines.
    ASSERT_TRUE(descriptor.setContents(descriptorWithParameters(10000), "pkg.zip"));
    // Four lines and an empty one per parameter.
    EXPECT_EQ(10000 * 5, descriptor.createParametersIni().size());
}
