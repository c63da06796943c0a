/*
 * Runs every binding case in both parse modes, and checks how YDBinding::textOf turns bytes into
 * text.
 */
#include "BindingCases.h"

#include <gtest/gtest.h>

TEST(Binding, EveryCaseForConnectionsAndListeners)
{
    for (const BindingCase& c : bindingCases()) {
        // The binding is streamed after a failed check, so the report names the failing case.
        EXPECT_EQ(c.connecting, bindingOutcomeOf([&] { return bindingOutcome(YDBinding::parse(c.binding, c.tempDir)); }))
            << c.binding.constData();
        EXPECT_EQ(c.listening, bindingOutcomeOf([&] {
                      return bindingOutcome(YDBinding::parse(c.binding, c.tempDir, YDBinding::LISTEN));
                  })) << c.binding.constData();
    }
}

TEST(Binding, TextKeepsUtf8AndReadsOtherBytesAsLatin1)
{
    EXPECT_EQ(QString::fromUtf8("ü€"), YDBinding::textOf("\xc3\xbc\xe2\x82\xac"));
    EXPECT_EQ(QString::fromLatin1("\xfc\xe2"), YDBinding::textOf("\xfc\xe2"));
    // A UTF-8 lead byte without its continuation bytes falls back to Latin-1 as a whole.
    EXPECT_EQ(QString::fromLatin1("\xc3"), YDBinding::textOf("\xc3")); // cut short
}
