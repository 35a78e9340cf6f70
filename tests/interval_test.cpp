#include "monitor/cycle/interval.h"
#include "monitor/cycle/options.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

TEST(Interval, ConvertsLikeAtoi)
{
    const struct {
        const char* text;
        std::int32_t expected;
    } rows[] = {
        {"", 0},
        {"abc", 0},
        {"0", 0},
        {"200", 200},
        {"1500ms", 1500}, // stops at the first non-digit
        {"  \t\n 42", 42}, // leading white space
        {"+7", 7},
        {"-1", -1},
        {"- 5", 0},        // white space after the sign ends the number
        {"--5", 0},
        {"12 34", 12},
        {"007", 7},
        {"2147483647", INT_MAX},
        {"2147483648", INT_MAX}, // beyond the int range: pinned at its end
        {"99999999999999999999999", INT_MAX},
        {"-2147483648", INT_MIN},
        {"-2147483649", INT_MIN},
        {"-99999999999999999999999", INT_MIN},
        {"4294967296", INT_MAX}, // not wrapped round to 0
    };
    for (const auto& row : rows)
        EXPECT_EQ(convertIntervalArgument(row.text), row.expected) << "argument \"" << row.text << "\"";
}

TEST(Interval, FromArguments)
{
    const struct {
        const char* argument; // nullptr: no argument at all
        std::uint32_t expected;
    } rows[] = {
        {nullptr, 200},
        {"0", 200},
        {"150", 200},
        {"200", 200},
        {"201", 201},
        {"1000", 1000},
        {"1500abc", 1500},
        {"fast", 200},
        {"-1", 4294967295u},      // negative values are taken as unsigned
        {"-200", 4294967096u},
        {"2147483648", 2147483647u},
        {"-2147483649", 2147483648u},
    };
    for (const auto& row : rows) {
        const char* argv[] = {"trackwatch", row.argument, nullptr};
        const int argc = row.argument ? 2 : 1;
        EXPECT_EQ(parseCommandLine(argc, argv).intervalMs, row.expected)
            << "argument " << (row.argument ? row.argument : "(none)");
    }
}

TEST(Interval, FurtherArgumentsAreIgnored)
{
    const char* argv[] = {"trackwatch", "300", "5000", "x"};
    EXPECT_EQ(parseCommandLine(4, argv).intervalMs, 300u);
}

} // namespace
