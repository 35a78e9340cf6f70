#include "record/json_line.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <string>

namespace {

/// What the JSON library writes for one text field: the record's lines were its dumps, and a
/// reader of old and new records must find the same bytes.
std::string libraryText(const std::string& text)
{
    nlohmann::ordered_json line;
    line["serial"] = text;
    return line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::string ours(std::string_view text)
{
    JsonLine line;
    line["serial"] = text;
    return std::string(line.text());
}

TEST(JsonLine, TextsAsTheJsonLibraryWritesThem)
{
    const std::string rows[] = {
        "",
        "LHR-1234ABCD",
        "quote \" backslash \\ slash /",
        std::string("controls \b\f\n\r\t \x01\x1f\x7f and a NUL ") + '\0' + " inside",
        "ünïcödé ✓ 𝄞 (two, three and four bytes)",
        "\xC3",                 // cut short at the end
        "ab\xE2\x82",           // cut short after two of three
        "\x80\xBF stray continuations",
        "\xC0\xAF overlong, \xE0\x80\xAF overlong, \xED\xA0\x80 surrogate",
        "\xF4\x90\x80\x80 past U+10FFFF, \xF5\xFF\xFE bytes never used",
        "\xE2\x28\xA1 broken in the middle, then \xF0\x9F\x98 cut, then \xC3\xA9",
        "\xF0\x9F\x98\x80\xF0\x9F\x98",
    };
    for (const std::string& row : rows)
        EXPECT_EQ(ours(row), libraryText(row)) << row;
    // Every byte after a lead byte of each kind, and every pair of bytes from the top half.
    for (int lead : {0xC2, 0xDF, 0xE0, 0xED, 0xEF, 0xF0, 0xF4}) {
        for (int next = 0; next < 256; ++next) {
            const std::string row = {static_cast<char>(lead), static_cast<char>(next), 'x'};
            EXPECT_EQ(ours(row), libraryText(row)) << lead << " " << next;
        }
    }
    for (int first = 0x80; first < 256; ++first) {
        for (int second = 0x80; second < 256; ++second) {
            const std::string row = {static_cast<char>(first), static_cast<char>(second)};
            ASSERT_EQ(ours(row), libraryText(row)) << first << " " << second;
        }
    }
}

TEST(JsonLine, FieldsAndNumbersAsTheJsonLibraryWritesThem)
{
    JsonLine line;
    nlohmann::ordered_json library;
    line["event"] = "device";
    library["event"] = "device";
    line["t_ms"] = std::int64_t{4611686018427387903};
    library["t_ms"] = std::int64_t{4611686018427387903};
    line["index"] = 63u;
    library["index"] = 63u;
    line["result"] = -2147483647;
    library["result"] = -2147483647;
    line["charging"] = false;
    library["charging"] = false;
    line["connected"] = true;
    library["connected"] = true;
    line["level"] = 1.0;
    library["level"] = 1.0;
    line["version"] = std::string("0.1.0");
    library["version"] = "0.1.0";
    EXPECT_EQ(line.text(), library.dump());
    EXPECT_FALSE(line.overflowed());

    // A battery level as written: every one of four decimals from 0 to 1.
    for (int tenThousandths = 0; tenThousandths <= 10000; ++tenThousandths) {
        const double level = std::round(tenThousandths * 1.0) / 10000.0;
        JsonLine ourLine;
        ourLine["level"] = level;
        nlohmann::ordered_json theirs;
        theirs["level"] = level;
        ASSERT_EQ(ourLine.text(), theirs.dump()) << tenThousandths;
    }
    JsonLine empty;
    EXPECT_EQ(empty.text(), "{}");
}

TEST(JsonLine, ALineTooLongIsCutAndSaysSo)
{
    JsonLine line;
    line["serial"] = std::string(JsonLine::kCapacity, 'x');
    EXPECT_TRUE(line.overflowed());
    EXPECT_LE(line.text().size(), JsonLine::kCapacity);
}

} // namespace
