/*
 * Checks YDPackageParameters on its own: entries listed and serialised in code-unit order of
 * names, with each name and each value followed by ";#*". It also covers parsing that pairs pieces
 * and drops one left over, and sets read from Latin-1 text that keep their own copy and act like
 * decoded sets whichever accessor runs first. textsOfTokens generates every short text from a few
 * tokens, so two tests compare decoding paths exhaustively.
 */
#include "ParameterExpectations.h"
#include "YDPackageParameters.h"

#include <gtest/gtest.h>

namespace {

YDPackageParameters paramsOf(std::initializer_list<std::pair<const char*, const char*>> entries)
{
    YDPackageParameters params;
    for (const auto& entry : entries)
        params.addParam(QString::fromUtf8(entry.first), QString::fromUtf8(entry.second));
    return params;
}

// Every text of at most maxTokens tokens: separators whole and in parts, and names or
// values that sort differently by code unit than by letter.
QList<QByteArray> textsOfTokens(int maxTokens)
{
    // ";" and "#*" together form the separator, so texts join partial tokens into whole ones. "B"
    // sorts before "a" by code unit, and the last token is a non-ASCII byte.
    const QByteArray tokens[] = {"a", "B", "\xe9", ";#*", ";", "#*"};
    QList<QByteArray> texts = {QByteArray()};
    // Holds only the texts of the previous length, each extended by every token in turn. With 6
    // tokens and maxTokens 6, the result has 1 + 6 + 36 + 216 + 1296 + 7776 + 46656 = 55987 texts.
    QList<QByteArray> longest = texts;
    for (int length = 1; length <= maxTokens; ++length) {
        QList<QByteArray> longer;
        for (const QByteArray& text : longest) {
            for (const QByteArray& token : tokens)
                longer << text + token;
        }
        texts << longer;
        longest = longer;
    }
    return texts;
}

} // namespace

TEST(YDPackageParameters, ListsEntriesInCodeUnitOrderOfNames)
{
    YDPackageParameters params = paramsOf({{"b", "2"}, {"A", "1"}, {"a", "3"}, {"\xc3\xa9", "4"}});
    // Code-unit order puts "A" (0x41) before "a" (0x61), "a" before "b", and the accented name,
    // above 0x7F, last.
    EXPECT_EQ(QStringList({"A|1", "a|3", "b|2", QString::fromUtf8("\xc3\xa9|4")}), entriesOf(params));
    EXPECT_EQ(QStringList({"A=1", "a=3", "b=2", QString::fromUtf8("\xc3\xa9=4")}), params.toString());
}

TEST(YDPackageParameters, SerializesEveryEntryWithTrailingSeparators)
{
    struct Case { YDPackageParameters params; QString expected; };
    // A repeated name keeps only the later value, and the empty set serialises to empty text.
    const Case cases[] = {
        {paramsOf({{"b", "2"}, {"A", "1"}}), "A;#*1;#*b;#*2;#*"},
        {paramsOf({{"empty", ""}}), "empty;#*;#*"},
        {paramsOf({}), ""},
        {paramsOf({{"k", "first"}, {"k", "second"}}), "k;#*second;#*"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, c.params.serialize());
}

TEST(YDPackageParameters, ParsesPairsAndDropsAPieceWithoutPartner)
{
    struct Case { QString text; QStringList entries; };
    // The text is split at each ";#*" and the pieces pair up as name and value. "a;#*1" still
    // gives a=1, the lone trailing "b" is dropped, and text without a separator is one piece with
    // no partner.
    const Case cases[] = {
        {"A;#*1;#*b;#*2;#*", {"A|1", "b|2"}},
        {"empty;#*;#*", {"empty|"}},
        {"", {}},
        {"no separator at all", {}},
        {"a;#*1", {"a|1"}},
        {"a;#*1;#*b", {"a|1"}},
        {"k;#*first;#*k;#*second;#*", {"k|second"}},
        {";#*;#*", {"|"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.entries, entriesOf(YDPackageParameters::fromSerialized(c.text))) << c.text.toStdString();
        const QByteArray latin1 = c.text.toLatin1();
        EXPECT_EQ(c.entries, entriesOf(YDPackageParameters::fromSerialized(QLatin1StringView(latin1))))
            << c.text.toStdString();
    }
}

TEST(YDPackageParameters, ParsesLatin1TextLikeItsDecodedForm)
{
    const QByteArray latin1("caf\xe9;#*cr\xe8me;#*;#*;#*");
    const YDPackageParameters parsed = YDPackageParameters::fromSerialized(QLatin1StringView(latin1));
    EXPECT_EQ(entriesOf(YDPackageParameters::fromSerialized(QString::fromLatin1(latin1))), entriesOf(parsed));
    // The trailing ";#*;#*" gives an entry with an empty name and value, listed first because the
    // empty name sorts first.
    EXPECT_EQ(QStringList({"|", QString::fromUtf8("caf\xc3\xa9|cr\xc3\xa8me")}), entriesOf(parsed));
    // An empty value is an empty, not a null, text, as the decoded form gives.
    EXPECT_FALSE(parsed.getValue("").isNull());
}

TEST(YDPackageParameters, IsSerializedAsOnlyTheExactSerialisedText)
{
    const YDPackageParameters params = paramsOf({{"b", "2"}, {"A", ""}});
    EXPECT_TRUE(params.isSerializedAs(QLatin1StringView("A;#*;#*b;#*2;#*")));
    // Any change to the exact serialised text fails: a missing or extra character, reordered
    // entries, another value or a shorter set.
    for (const char* other : {"A;#*;#*b;#*2;#", "A;#*;#*b;#*2;#*x", "A;#*;#*b;#*2", "b;#*2;#*A;#*;#*",
                              "A;#*;#*b;#*3;#*", "A;#*;#*", ""})
        EXPECT_FALSE(params.isSerializedAs(QLatin1StringView(other))) << other;

    EXPECT_TRUE(YDPackageParameters().isSerializedAs(QLatin1StringView("")));
    EXPECT_TRUE(YDPackageParameters().isSerializedAs(QLatin1StringView()));
    EXPECT_FALSE(YDPackageParameters().isSerializedAs(QLatin1StringView(";#*")));
    const YDPackageParameters accented = paramsOf({{"k", "caf\xc3\xa9"}});
    EXPECT_TRUE(accented.isSerializedAs(QLatin1StringView("k;#*caf\xe9;#*")));
}

TEST(YDPackageParameters, RoundTripKeepsEntriesUnlessTheSeparatorOccursInThem)
{
    // The value holds ";#" but not the full separator, so it survives the round trip.
    YDPackageParameters plain = paramsOf({{"db_host", "localhost"}, {"title", "caf\xc3\xa9 = 1;#"}, {"x", ""}});
    EXPECT_EQ(entriesOf(plain), entriesOf(YDPackageParameters::fromSerialized(plain.serialize())));

    YDPackageParameters tricky = paramsOf({{"a", "x;#*y"}});
    // Serialising gives "a;#*x;#*y;#*". Its pieces a, x, y and the empty one after the last
    // separator pair up as a=x and y with an empty value.
    EXPECT_EQ(QStringList({"a|x", "y|"}), entriesOf(YDPackageParameters::fromSerialized(tricky.serialize())));
}

TEST(YDPackageParameters, GetValueAndCopiesAreIndependent)
{
    YDPackageParameters original = paramsOf({{"a", "1"}});
    YDPackageParameters copy = original;
    copy.addParam("a", "changed");
    copy.addParam("b", "2");

    EXPECT_EQ("1", original.getValue("a"));
    EXPECT_EQ("", original.getValue("b"));
    EXPECT_TRUE(original.getValue("missing").isEmpty());
    EXPECT_EQ("changed", copy.getValue("a"));
}

TEST(YDPackageParameters, Latin1TextReadsLikeItsDecodedFormWhicheverAccessorComesFirst)
{
    // 55987 texts, each parsed both from a decoded string and from a Latin-1 view.
    for (const QByteArray& latin1 : textsOfTokens(6)) {
        SCOPED_TRACE(latin1.toStdString());
        expectReadsLike(YDPackageParameters::fromSerialized(QString::fromLatin1(latin1)),
                        YDPackageParameters::fromSerialized(QLatin1StringView(latin1)));
    }
}

TEST(YDPackageParameters, SetReadFromTextKeepsItsOwnCopyOfTheText)
{
    QByteArray buffer("k;#*v;#*");
    const YDPackageParameters params = YDPackageParameters::fromSerialized(QLatin1StringView(buffer));
    // Overwriting the source buffer afterwards must not reach the set.
    buffer.fill('x');
    EXPECT_EQ("k;#*v;#*", params.serialize());
    EXPECT_EQ("v", params.getValue("k"));
}

TEST(YDPackageParameters, EmptyValueReadFromTextIsNotNullWhicheverAccessorComesFirst)
{
    const QByteArray text(";#*;#*k;#*;#*");
    const YDPackageParameters params = YDPackageParameters::fromSerialized(QLatin1StringView(text));
    // Each accessor runs on a fresh copy, so that it is the first to touch the undecoded text.
    EXPECT_FALSE(YDPackageParameters(params).getValue("k").isNull());
    EXPECT_FALSE(YDPackageParameters(params).getValue("").isNull());
    EXPECT_EQ(QStringList({"|", "k|"}), entriesOf(params));
}

TEST(YDPackageParameters, CopiesOfASetReadFromTextChangeIndependently)
{
    const QByteArray text("a;#*1;#*b;#*2;#*");
    YDPackageParameters original = YDPackageParameters::fromSerialized(QLatin1StringView(text));
    YDPackageParameters copy = original;
    copy.addParam("a", "changed");
    EXPECT_EQ("a;#*1;#*b;#*2;#*", original.serialize());
    EXPECT_EQ("a;#*changed;#*b;#*2;#*", copy.serialize());

    // Copies taken before and after the source is changed must each keep the entries they were
    // copied with.
    YDPackageParameters copyOfUndecoded = original;
    original.addParam("c", "3");
    EXPECT_EQ(QStringList({"a|1", "b|2", "c|3"}), entriesOf(original));
    EXPECT_EQ(QStringList({"a|1", "b|2"}), entriesOf(copyOfUndecoded));

    YDPackageParameters copyOfDecoded = copyOfUndecoded;
    copyOfUndecoded.addParam("b", "x");
    EXPECT_EQ("2", copyOfDecoded.getValue("b"));
    EXPECT_EQ("x", copyOfUndecoded.getValue("b"));

    YDPackageParameters assigned = paramsOf({{"z", "9"}});
    assigned = YDPackageParameters::fromSerialized(QLatin1StringView(text));
    EXPECT_EQ(QStringList({"a|1", "b|2"}), entriesOf(assigned));
    EXPECT_TRUE(assigned.isSerializedAs(QLatin1StringView(text)));
}

// isUndecodedTextOf holds only for the exact text a set was read from, and only until an accessor
// such as getValue decodes it. The built and empty sets here do not qualify.
TEST(YDPackageParameters, IsUndecodedTextOfOnlyTheTextReadAndOnlyUntilDecoded)
{
    const QByteArray text("b;#*2;#*a;#*1;#*");
    const YDPackageParameters read = YDPackageParameters::fromSerialized(QLatin1StringView(text));
    EXPECT_TRUE(read.isUndecodedTextOf(QLatin1StringView(text)));
    EXPECT_FALSE(read.isUndecodedTextOf(QLatin1StringView("a;#*1;#*b;#*2;#*")));
    EXPECT_FALSE(read.isUndecodedTextOf(QLatin1StringView("b;#*2;#*a;#*1;#")));

    YDPackageParameters decoded = read;
    EXPECT_EQ("1", decoded.getValue("a"));
    EXPECT_FALSE(decoded.isUndecodedTextOf(QLatin1StringView(text)));
    EXPECT_FALSE(paramsOf({{"b", "2"}, {"a", "1"}}).isUndecodedTextOf(QLatin1StringView(text)));
    EXPECT_FALSE(YDPackageParameters().isUndecodedTextOf(QLatin1StringView("")));
}

TEST(YDPackageParameters, IsSerializedFormExactlyWhenSerialisingTheSetReadGivesTheTextBack)
{
    // Every text of up to 5 tokens, 9331 in all: isSerializedForm must be true exactly when
    // decoding and serialising returns the same text.
    for (const QByteArray& text : textsOfTokens(5)) {
        const QLatin1StringView view(text);
        const QString serialized = YDPackageParameters::fromSerialized(QString(view)).serialize();
        EXPECT_EQ(serialized == QString(view), YDPackageParameters::isSerializedForm(view)) << text.constData();
    }
}
