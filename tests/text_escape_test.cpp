/*
 * Runs each text through printable and escapeHtml: both turn \x01, tab and \x7F into ?, and only
 * escapeHtml replaces markup characters with entities.
 */
#include "report/text_escape.h"

#include <gtest/gtest.h>

namespace {

TEST(TextEscape, ForTheConsoleAndForThePage)
{
    // Some literals are split because a hex escape would take a following b or c as another digit.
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

} // namespace
