/*
 * Checks how a parameter element of a package descriptor becomes a YDPackageParameter, and which
 * form lines it writes. parameterFromXml wraps each fragment in a descriptor, lets
 * YDDescriptorReader read it and passes its single parameter element to
 * YDPackageParameter::fromXml, so every case goes through the reader first. The FORM_CASES table
 * drives one parameterised test that compares the whole list from toYarlFormIni. The other tests
 * cover the required attribute and which class each type selects. They also cover parameters with
 * an unknown type, no type, no id or no element at all, each of which must come out with an empty
 * id.
 */
#include "PackageTestSupport.h"
#include "YDDescriptorReader.h"
#include "YDPackageParameter.h"
#include "YDPackageParameterChoice.h"
#include "YDPackageParameterHidden.h"
#include "YDPackageParameterPassword.h"
#include "YDPackageParameterText.h"

#include <QRegularExpression>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Reads the element as the only child of a descriptor's parameters element.
std::unique_ptr<YDPackageParameter> parameterFromXml(const QString& xml)
{
    YDDescriptorReader reader;
    // The fragment becomes the only child of the parameters element of a minimal descriptor.
    // gtest's ASSERT macros cannot be used in a function that returns a value, so a failed read is
    // only recorded, names the fragment, and still goes on to fromXml.
    EXPECT_TRUE(reader.read(("<d><parameters>" + xml + "</parameters></d>").toUtf8())) << xml.toStdString();
    EXPECT_EQ(1, reader.parameters().size());
    // The caller owns what fromXml returns; the unique_ptr frees it when the test ends.
    return std::unique_ptr<YDPackageParameter>(YDPackageParameter::fromXml(reader.parameters().value(0)));
}

// One row of the form table: name titles the test, xml is the parameter element alone, and
// expected is the complete output.
struct FormCase
{
    const char* name;
    const char* xml;
    // Compared as a whole list, so a missing, extra or reordered line fails the case.
    QStringList expected;
};

// Read across the rows, the output starts with "; " and the label, then the label, required,
// description, value and multiOptions lines, with the type line last; hidden parameters write only
// the comment, type and value lines. The label is the display text after its last full stop plus a
// colon, so "app.db.Host name" gives "Host name:" and "Name." gives ":". Values are written
// unescaped, so quotes and %1-style text pass through unchanged, and a comment among the enums
// yields an empty option.
const FormCase FORM_CASES[] = {
    {"text with default and no description",
     R"(<p id="db_host" display="Database host" required="true" type="string"><defaultvalue>localhost</defaultvalue></p>)",
     {"; Database host", R"(elements.db_host.options.label="Database host:")",
      "elements.db_host.options.required=true", R"(elements.db_host.options.value="localhost")",
      R"(elements.db_host.type="text")"}},
    {"number, email and timezone are plain text", R"(<p id="n" display="N" type="number"/>)",
     {"; N", R"(elements.n.options.label="N:")", "elements.n.options.required=false", R"(elements.n.type="text")"}},
    {"email", R"(<p id="e" display="E" type="email"/>)",
     {"; E", R"(elements.e.options.label="E:")", "elements.e.options.required=false", R"(elements.e.type="text")"}},
    {"timezone", R"(<p id="z" display="Z" type="timezone"/>)",
     {"; Z", R"(elements.z.options.label="Z:")", "elements.z.options.required=false", R"(elements.z.type="text")"}},
    {"description is trimmed and comes before the value",
     "<p id=\"t\" display=\"T\" type=\"string\"><defaultvalue> x </defaultvalue>"
     "<description>\n  Help text \t</description></p>",
     {"; T", R"(elements.t.options.label="T:")", "elements.t.options.required=false",
      R"(elements.t.options.description="Help text")", R"(elements.t.options.value=" x ")",
      R"(elements.t.type="text")"}},
    {"blank description and empty default give empty values",
     R"(<p id="t" display="T" type="string"><defaultvalue></defaultvalue><description>   </description></p>)",
     {"; T", R"(elements.t.options.label="T:")", "elements.t.options.required=false",
      R"(elements.t.options.description="")", R"(elements.t.options.value="")", R"(elements.t.type="text")"}},
    {"password always has an empty value",
     R"(<p id="pw" display="Password" required="true" type="password"><defaultvalue>secret</defaultvalue></p>)",
     {"; Password", R"(elements.pw.options.label="Password:")", "elements.pw.options.required=true",
      R"(elements.pw.options.value="")", R"(elements.pw.type="password")"}},
    {"checkbox", R"(<p id="cb" display="Agree" type="checkbox"><defaultvalue>1</defaultvalue></p>)",
     {"; Agree", R"(elements.cb.options.label="Agree:")", "elements.cb.options.required=false",
      R"(elements.cb.options.value="1")", R"(elements.cb.type="checkbox")"}},
    {"hidden has neither label, required nor description line",
     R"(<p id="h" display="Secret.Key" required="true" type="hidden"><defaultvalue>42</defaultvalue><description>d</description></p>)",
     {"; Key", R"(elements.h.type="hidden")", R"(elements.h.options.value="42")"}},
    {"hidden without default", R"(<p id="h" display="H" type="hidden"/>)", {"; H", R"(elements.h.type="hidden")"}},
    {"choice lists its options in order",
     "<p id=\"edition\" display=\"Edition\" type=\"choice\"><defaultvalue>full</defaultvalue>"
     "<validation><enums><v>basic</v><item>full</item></enums></validation></p>",
     {"; Edition", R"(elements.edition.options.label="Edition:")", "elements.edition.options.required=false",
      R"(elements.edition.options.value="full")", R"(elements.edition.options.multiOptions.basic="basic")",
      R"(elements.edition.options.multiOptions.full="full")", R"(elements.edition.type="select")"}},
    {"a comment among the options is an empty option",
     R"(<p id="c" display="C" type="choice"><validation><enums><v>a</v><!-- b --><v>c</v></enums></validation></p>)",
     {"; C", R"(elements.c.options.label="C:")", "elements.c.options.required=false",
      R"(elements.c.options.multiOptions.a="a")", R"(elements.c.options.multiOptions.="")",
      R"(elements.c.options.multiOptions.c="c")", R"(elements.c.type="select")"}},
    {"choice without enums has no options", R"(<p id="c" display="C" type="choice"><validation/></p>)",
     {"; C", R"(elements.c.options.label="C:")", "elements.c.options.required=false", R"(elements.c.type="select")"}},
    {"label is the part after the last full stop",
     R"(<p id="x" display="app.db.Host name" type="string"/>)",
     {"; Host name", R"(elements.x.options.label="Host name:")", "elements.x.options.required=false",
      R"(elements.x.type="text")"}},
    {"display ending with a full stop gives an empty label", R"(<p id="x" display="Name." type="string"/>)",
     {"; ", R"(elements.x.options.label=":")", "elements.x.options.required=false", R"(elements.x.type="text")"}},
    {"values are written as they are, placeholders and quotes included",
     R"(<p id="x%2" display="Use %1 &quot;here&quot;" type="choice"><defaultvalue>%3</defaultvalue><validation><enums><v>50%2</v></enums></validation></p>)",
     {R"(; Use %1 "here")", R"(elements.x%2.options.label="Use %1 "here":")", "elements.x%2.options.required=false",
      R"(elements.x%2.options.value="%3")", R"(elements.x%2.options.multiOptions.50%2="50%2")",
      R"(elements.x%2.type="select")"}},
    {"nested text is part of an element's text",
     R"(<p id="x" display="X" type="string"><defaultvalue>a<b>b</b><![CDATA[<c>]]></defaultvalue></p>)",
     {"; X", R"(elements.x.options.label="X:")", "elements.x.options.required=false",
      R"(elements.x.options.value="ab<c>")", R"(elements.x.type="text")"}},
};

// gtest finds this overload by argument-dependent lookup and prints only the case name when a
// parameter appears in a failure message.
void PrintTo(const FormCase& formCase, std::ostream* out)
{
    *out << formCase.name;
}

class FormDescription : public testing::TestWithParam<FormCase>
{
};

} // namespace

TEST_P(FormDescription, WritesTheExpectedLines)
{
    const std::unique_ptr<YDPackageParameter> parameter = parameterFromXml(GetParam().xml);
    EXPECT_EQ(GetParam().expected, parameter->toYarlFormIni());
}

// gtest wants parameterised test names made of letters, digits and underscores. Each run of other
// characters becomes one underscore, so "number, email and timezone are plain text" runs as
// number_email_and_timezone_are_plain_text.
INSTANTIATE_TEST_SUITE_P(Parameters, FormDescription, testing::ValuesIn(FORM_CASES),
                         [](const testing::TestParamInfo<FormCase>& info) {
                             QString name = QString::fromLatin1(info.param.name);
                             name.replace(QRegularExpression("[^A-Za-z0-9]+"), "_");
                             return name.toStdString();
                         });

TEST(YDPackageParameter, RequiredIsTrueOnlyForTheExactWordTrue)
{
    // Other cases, a number, another word, a leading space and the empty string must all read as
    // not required; only the exact "true" of the first form case sets required=true.
    for (const char* value : {"TRUE", "True", "1", "yes", " true", ""}) {
        // arg puts each value into the required attribute; contains() looks for that one line and
        // ignores the rest of the output.
        const auto parameter = parameterFromXml(QString(R"(<p id="x" display="X" type="string" required="%1"/>)").arg(value));
        EXPECT_TRUE(parameter->toYarlFormIni().contains("elements.x.options.required=false")) << value;
    }
}

TEST(YDPackageParameter, TypeSelectsTheClass)
{
    const auto text = parameterFromXml(R"(<p id="a" type="email"/>)");
    // dynamic_cast gives nullptr when the object is not of that class, so each EXPECT_NE proves
    // the concrete class; email maps to the text class, as number and timezone do in the form
    // cases.
    EXPECT_NE(nullptr, dynamic_cast<YDPackageParameterText*>(text.get()));
    EXPECT_EQ(YDPackageParameter::TYPE_TEXT, text->type());
    const auto choice = parameterFromXml(R"(<p id="a" type="choice"/>)");
    EXPECT_NE(nullptr, dynamic_cast<YDPackageParameterChoice*>(choice.get()));
    EXPECT_EQ(YDPackageParameter::TYPE_CHOICE, choice->type());
    const auto password = parameterFromXml(R"(<p id="a" type="password"/>)");
    EXPECT_NE(nullptr, dynamic_cast<YDPackageParameterPassword*>(password.get()));
    EXPECT_EQ(YDPackageParameter::TYPE_PASSWORD, password->type());
    // For checkbox only the type value is checked, not the class.
    EXPECT_EQ(YDPackageParameter::TYPE_CHECKBOX, parameterFromXml(R"(<p id="a" type="checkbox"/>)")->type());
    const auto hidden = parameterFromXml(R"(<p id="a" type="hidden"/>)");
    EXPECT_NE(nullptr, dynamic_cast<YDPackageParameterHidden*>(hidden.get()));
    EXPECT_EQ(YDPackageParameter::TYPE_HIDDEN, hidden->type());
}

TEST(YDPackageParameter, UnknownOrMissingTypeGivesAnInvalidParameterAndLogsIt)
{
    // log gathers the lines logged while it exists; each of the three failed reads below must add
    // exactly one.
    LogCapture log;
    // "select" is a form type rather than a descriptor type, "String" differs from "string" only
    // in case, and the last element has no type attribute at all.
    for (const char* xml : {R"(<p id="db" display="D" type="select"/>)", R"(<p id="db" type="String"/>)",
                            R"(<p id="db"/>)"}) {
        EXPECT_EQ(QString(), parameterFromXml(xml)->id()) << xml;
    }
    // Each line is "ERROR Unknown parameter type for ", the id, " - ", the type and a trailing
    // space, so a missing type leaves two spaces at the end.
    EXPECT_EQ(QStringList({"ERROR Unknown parameter type for db - select ", "ERROR Unknown parameter type for db - String ",
                           "ERROR Unknown parameter type for db -  "}),
              log.lines());
}

TEST(YDPackageParameter, ParameterWithoutIdIsInvalid)
{
    // A known type does not make up for an element that lacks an id.
    EXPECT_EQ(QString(), parameterFromXml(R"(<p display="D" type="string"/>)")->id());
}

TEST(YDPackageParameter, EmptyElementIsInvalid)
{
    // The default-constructed element skips the reader entirely, so fromXml itself must cope with
    // an element that holds nothing.
    const std::unique_ptr<YDPackageParameter> parameter(YDPackageParameter::fromXml(YDParameterElement()));
    EXPECT_EQ(QString(), parameter->id());
}
