#include "printable_text.h"

#include <gtest/gtest.h>

TEST(PrintableText, EscapesWhatATerminalActsOnAndCutsLongTexts)
{
    EXPECT_EQ(printableText("plain \xc3\xa9 text"), "plain \xc3\xa9 text");
    EXPECT_EQ(printableText(std::string("a\0b\x7f\x1b", 5)), "a\\x00b\\x7f\\x1b");
    EXPECT_EQ(printableText("abcdef", 3), "abc...");
    EXPECT_EQ(printableText(""), "");
}
