/*
 * Checks YDJsonParser, which turns a parsed document into a list of JsonValue items, one per
 * top-level member, each with a name and a kind of Int, String, StringList or StringMap. describe
 * renders a value as name:Kind=contents, with list items joined by | and map members in braces, so
 * each test compares plain string lists. The tests cover the supported shapes, how other shapes
 * are dropped or merged into neighbouring members, text decoding, reuse of one parser, the
 * rejection of scalar documents, and the copying, clearing and printing of JsonValue.
 */
#include "JsonException.h"
#include "YDJsonParser.h"

#include <gtest/gtest.h>

namespace {

// A value written as one line: name, kind and contents, nested values in braces.
QString describe(const JsonValue& value)
{
    // The Unknown kind falls out of the switch, so a value without a kind still gets a line.
    QString text = value.getName() + ":";
    switch (value.getKind()) {
    case JsonValue::JsonValueKind_Int: return text + "Int=" + QString::number(value.getValueInt());
    case JsonValue::JsonValueKind_String: return text + "String=" + value.getValueString();
    case JsonValue::JsonValueKind_StringList: return text + "StringList=" + value.getValueStringList().join('|');
    case JsonValue::JsonValueKind_StringMap: {
        QStringList members;
        for (const JsonValue& member : value.getValueStringMap())
            members << describe(member);
        return text + "StringMap={" + members.join(',') + "}";
    }
    case JsonValue::JsonValueKind_Unknown: break;
    }
    return text + "Unknown";
}

QStringList describeAll(const JsonValues& values)
{
    QStringList lines;
    for (const JsonValue& value : values)
        lines << describe(value);
    return lines;
}

// The parser is given a copy, since it may write into the buffer it is handed; the results are
// then read back through getJsonValues.
QStringList tree(YDJsonParser& parser, const QByteArray& text)
{
    QByteArray buffer = text;
    parser.parse(buffer.data(), int(buffer.size()));
    return describeAll(parser.getJsonValues());
}

// Each call uses a fresh parser, so the tests that are not about reuse start from nothing.
QStringList tree(const QByteArray& text)
{
    YDJsonParser parser;
    return tree(parser, text);
}

} // namespace

// A negative integer becomes Int, an array of strings a StringList and an object of strings a
// StringMap. An empty array or object gives an empty value of its kind.
TEST(YDJsonParser, BuildsOneValuePerTopLevelMember)
{
    EXPECT_EQ(QStringList({"a:String=s", "b:Int=-7", "c:StringList=x|y", "d:StringMap={e:String=f,g:String=h}",
                           "l:StringList=", "o:StringMap={}"}),
              tree(R"({"a":"s","b":-7,"c":["x","y"],"d":{"e":"f","g":"h"},"l":[],"o":{}})"));
}

TEST(YDJsonParser, ShapesOutsideTheModelAreDroppedOrFlattened)
{
    struct Case { const char* text; QStringList values; };
    const Case cases[] = {
        // A top-level array of strings is one list without a name.
        {R"(["a","b"])", {":StringList=a|b"}},
        // A value the model has no kind for leaves the member waiting: the next member's
        // key is ignored and its value stored under the earlier name.
        {R"({"a":null,"b":"x"})", {"a:String=x"}},
        {R"({"a":true,"b":1})", {"a:Int=1"}},
        {R"({"a":false,"b":["y"]})", {"a:StringList=y"}},
        {R"({"a":1.5,"b":"x","c":"z"})", {"a:String=x", "c:String=z"}},
        // An integer inside a list or nested object drops what was being collected.
        {R"({"a":["x",1,"y"],"b":"z"})", {"a:StringList=", "b:String=z"}},
        {R"({"a":{"k":"v","n":1},"b":"z"})", {"b:String=z"}},
        // A nested object's strings land in the top-level member's map.
        {R"({"d":{"x":{"y":"z"},"w":"v"}})", {"d:StringMap={y:String=z}", "w:String=v"}},
        {R"({"a":"s\u0000cut"})", {"a:String=s"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.values, tree(c.text)) << c.text;
}

// Escapes and raw UTF-8 decode to the same characters in both names and values. A lone byte 0xE9,
// which is not valid UTF-8, gives the text read as Latin-1.
TEST(YDJsonParser, TextsAreUtf8WithLatin1ForInvalidBytes)
{
    EXPECT_EQ(QStringList({QString::fromUtf8("n\xc3\xa9:String=caf\xc3\xa9\xf0\x9f\x98\x80")}),
              tree("{\"n\\u00e9\":\"caf\xc3\xa9\\ud83d\\ude00\"}"));
    EXPECT_EQ(QStringList({QString::fromLatin1("a:String=caf\xe9")}), tree("{\"a\":\"caf\xe9\"}"));
}

// Parsing the same text twice gives equal results, so a second parse does not append to the first
// one's values.
TEST(YDJsonParser, ReuseStartsFromAnEmptyResult)
{
    YDJsonParser parser;
    const QByteArray text = R"({"a":"s","l":["x"]})";
    const QStringList first = tree(parser, text);
    EXPECT_EQ(QStringList({"a:String=s", "l:StringList=x"}), first);
    EXPECT_EQ(first, tree(parser, text));

    // No name carries over into a later document, whether the earlier one parsed or not.
    EXPECT_EQ(QStringList({":StringList=q"}), tree(parser, R"(["q"])"));
    // The document is cut right after the key b. Even so, the array parsed next still comes out
    // without a name.
    EXPECT_THROW(tree(parser, R"({"a":"s","b":)"), JsonException);
    EXPECT_EQ(QStringList({":StringList=q"}), tree(parser, R"(["q"])"));
}

TEST(YDJsonParser, RejectsScalarDocuments)
{
    // A document that is a lone string or number throws JsonException instead of giving an empty
    // list.
    EXPECT_THROW(tree("\"s\""), JsonException);
    EXPECT_THROW(tree("5"), JsonException);
}

// clear resets the kind to Unknown, the int to -1 and the texts and containers to empty, but keeps
// the name. A copy holds its own map members, so changing the copy leaves the original as it was.
TEST(JsonValue, ClearKeepsTheNameAndCopiesAreDeep)
{
    JsonValue member;
    member.setName("m");
    member.setValueString("v");
    member.setKind(JsonValue::JsonValueKind_String);

    JsonValue value;
    value.setName("n");
    value.setValueInt(3);
    value.setValueStringList({"x"});
    value.setValueStringMap({member});
    value.setKind(JsonValue::JsonValueKind_StringMap);

    JsonValue copy = value;
    copy.getValueStringMap()[0].setValueString("changed");
    EXPECT_EQ("v", value.getValueStringMap()[0].getValueString());

    value.clear();
    EXPECT_EQ("n", value.getName());
    EXPECT_EQ(JsonValue::JsonValueKind_Unknown, value.getKind());
    EXPECT_EQ(-1, value.getValueInt());
    EXPECT_TRUE(value.getValueString().isEmpty());
    EXPECT_TRUE(value.getValueStringList().isEmpty());
    EXPECT_TRUE(value.getValueStringMap().empty());
}

TEST(JsonValue, PrintWritesEveryKind)
{
    YDJsonParser parser;
    QByteArray text = R"({"i":5,"s":"t","l":["a","b"],"m":{"k":"v"}})";
    parser.parse(text.data(), int(text.size()));
    JsonValue unknown;
    unknown.setName("u");

    // gtest's internal capture collects stdout, and the fflush pushes print's buffered output in
    // before it is read.
    testing::internal::CaptureStdout();
    for (const JsonValue& value : parser.getJsonValues())
        value.print();
    unknown.print();
    fflush(stdout);
    const std::string output = testing::internal::GetCapturedStdout();

    // A value of Unknown kind prints only its name. Lists and maps are framed by ---> and <---,
    // and list items use "Value : ", unlike the "Value: " of scalars.
    EXPECT_EQ("Name : i\nKind : Int\nValue: 5\n"
              "Name : s\nKind : String\nValue: t\n"
              "Name : l\nKind : StringList\n--->\nValue : a\nValue : b\n<---\n"
              "Name : m\nKind : StringMap\n--->\nName : k\nKind : String\nValue: v\n<---\n"
              "Name : u\n",
              output);
}
