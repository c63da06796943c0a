#ifndef PARAMETEREXPECTATIONS_H
#define PARAMETEREXPECTATIONS_H

#include "YDPackageParameters.h"

#include <QStringList>
#include <gtest/gtest.h>

// Every entry as "name|value", in the order the set lists them.
inline QStringList entriesOf(const YDPackageParameters& params)
{
    QStringList entries;
    for (auto it = params.begin(); it != params.end(); ++it)
        entries << it.key() + "|" + it.value();
    return entries;
}

// Checks that actual reads exactly like expected through every accessor. Each check
// works on a fresh copy of actual, so that a set read from text and not yet decoded is
// decoded by each accessor in turn.
inline void expectReadsLike(const YDPackageParameters& expected, const YDPackageParameters& actual)
{
    const auto fresh = [&actual] { return actual; };
    const QString text = expected.serialize();
    EXPECT_EQ(text, fresh().serialize());
    EXPECT_TRUE(fresh().isSerializedAs(QLatin1StringView(text.toLatin1())));
    EXPECT_FALSE(fresh().isSerializedAs(QLatin1StringView((text + "x;#*;#*").toLatin1())));
    EXPECT_EQ(entriesOf(expected), entriesOf(fresh()));
    EXPECT_EQ(expected.toString(), fresh().toString());
    for (auto it = expected.begin(); it != expected.end(); ++it)
        EXPECT_EQ(it.value(), fresh().getValue(it.key())) << it.key().toStdString();
    EXPECT_EQ(expected.getValue("not a name"), fresh().getValue("not a name"));

    YDPackageParameters changed = fresh();
    YDPackageParameters expectedChanged = expected;
    changed.addParam("added", "1");
    expectedChanged.addParam("added", "1");
    EXPECT_EQ(entriesOf(expectedChanged), entriesOf(changed));
    EXPECT_EQ(expectedChanged.serialize(), changed.serialize());
    // Decoding and changing copies leaves actual as it was.
    EXPECT_EQ(text, actual.serialize());
}

#endif
