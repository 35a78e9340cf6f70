/*
 * Checks how the report makes text fit to show. Control characters become question marks in both
 * outputs, and markup characters become entities for the page only. Long texts are cut with an
 * ellipsis: cuts for showing count characters, those for titles count bytes, and neither may split
 * a UTF-8 character.
 */
#include "report/text_escape.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(TextEscape, ForTheConsoleAndForThePage)
{
    // A literal is split where a hex digit follows an escape, since \x01b would be read as one
    // escape.
    const struct {
        const char* text;
        const char* printable;
        const char* html;
    } rows[] = {
        {"LHR-KL01", "LHR-KL01", "LHR-KL01"},
        {"<b>&\"'", "<b>&\"'", "&lt;b&gt;&amp;&quot;&#39;"},
        {"a\x01" "b\tc\x7F", "a?b?c?", "a?b?c?"},
        {"Kn\xC3\xB6" "chel", "Kn\xC3\xB6" "chel", "Kn\xC3\xB6" "chel"}, // UTF-8 untouched
    };
    for (const auto& row : rows) {
        EXPECT_EQ(printable(row.text), row.printable) << row.text;
        EXPECT_EQ(escapeHtml(row.text), row.html) << row.text;
    }
}

TEST(TextEscape, LongTextsCutForShowingAndForTitles)
{
    const std::string ellipsis = "\xE2\x80\xA6";
    const std::string umlaut = "\xC3\xBC";         // two bytes, one character
    const std::string clef = "\xF0\x9D\x84\x9E"; // four bytes, one character
    const auto times = [](const std::string& piece, std::size_t n) {
        std::string text;
        for (std::size_t i = 0; i < n; ++i)
            text += piece;
        return text;
    };
    const struct {
        std::string text;
        std::string shown;
    } rows[] = {
        {"", ""},
        {times("x", 200), times("x", 200)},
        {times("x", 201), times("x", 199) + ellipsis},
        {times(umlaut, 200), times(umlaut, 200)},
        {times(umlaut, 201), times(umlaut, 199) + ellipsis},
        {times(clef, 300), times(clef, 199) + ellipsis},
        {std::string(20'000'000, 'x'), times("x", 199) + ellipsis},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(shownText(row.text), row.shown) << row.text.size();
        EXPECT_EQ(isCutForShowing(row.text), row.text != row.shown) << row.text.size();
    }
    // A title holds 4 kB, cut at a character's start.
    EXPECT_EQ(titleText(times("x", 4096)), times("x", 4096));
    // The ellipsis takes 3 bytes of the 4096, leaving 4093 for the text.
    EXPECT_EQ(titleText(times("x", 4097)), times("x", 4093) + ellipsis);
    // Of the same 4093 bytes, 1023 four-byte characters fill 4092; the odd byte stays unused.
    EXPECT_EQ(titleText(times(clef, 2000)), times(clef, 1023) + ellipsis);
}

} // namespace
