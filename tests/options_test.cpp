#include "monitor/cycle/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Takes the vector by value, since it inserts the program name at position 0. Unlike in main, no
// null pointer follows the last argument, so the parser has to stop at the count.
Options parse(std::vector<const char*> arguments)
{
    arguments.insert(arguments.begin(), "trackwatch");
    return parseCommandLine(static_cast<int>(arguments.size()), arguments.data());
}

TEST(Options, IntervalIsTheFirstArgumentThatIsNoOptionWord)
{
    // An interval read as 0 comes out as 200, the same as no argument. "-1" wraps to 2^32 - 1,
    // which is 4294967295.
    const struct {
        std::vector<const char*> arguments;
        std::uint32_t intervalMs;
    } rows[] = {
        {{}, 200},
        {{"500"}, 500},
        {{"--exit-with-runtime", "500"}, 500},
        {{"500", "--exit-with-runtime"}, 500},
        {{"--record", "900", "500"}, 500},   // 900 is the record's path
        {{"--foo", "500"}, 200},             // an unknown word is the interval, read as 0
        {{"300", "5000", "x"}, 300},         // further arguments are ignored
        {{"-1", "--slot-params"}, 4294967295u},
    };
    for (const auto& row : rows) {
        const Options options = parse(row.arguments);
        EXPECT_EQ(options.intervalMs, row.intervalMs) << ::testing::PrintToString(row.arguments);
        EXPECT_TRUE(options.error.empty());
    }
}

TEST(Options, WordsSetOnlyTheirOwnField)
{
    const Options none = parse({"250"});
    EXPECT_FALSE(none.exitWithRuntime || none.slotParams || none.record || none.showHelp ||
                 none.showVersion);

    const Options all = parse({"--slot-params", "--record", "my dir", "--exit-with-runtime"});
    EXPECT_TRUE(all.exitWithRuntime);
    EXPECT_TRUE(all.slotParams);
    EXPECT_TRUE(all.record);
    EXPECT_EQ(all.recordPath, "my dir");
    EXPECT_FALSE(all.showHelp || all.showVersion);
}

TEST(Options, TheAvatarCheckAndItsServer)
{
    EXPECT_FALSE(parse({}).avatarCheck);
    EXPECT_FALSE(parse({}).oscQuery.has_value());
    const Options checked = parse({"--avatar-check", "--oscquery", "localhost:9100"});
    EXPECT_TRUE(checked.avatarCheck);
    ASSERT_TRUE(checked.oscQuery.has_value());
    EXPECT_EQ(checked.oscQuery->address, 0x7F000001u);
    EXPECT_EQ(checked.oscQuery->port, 9100);
    EXPECT_TRUE(checked.warnings.empty());
    EXPECT_EQ(parse({"--oscquery", "example.org:80", "--avatar-check"}).error,
              "--oscquery needs HOST:PORT, an IPv4 address or localhost and a port 1-65535, not "
              "example.org:80");
    // Without the check the server is read for nothing, and said so.
    EXPECT_EQ(parse({"--oscquery", "127.0.0.1:9100"}).warnings,
              std::vector<std::string>{"--oscquery is read only with --avatar-check"});
}

TEST(Options, AWordWithoutItsValueIsAnError)
{
    // Nothing follows --record, so besides the error the flag stays off.
    const Options options = parse({"500", "--record"});
    EXPECT_FALSE(options.error.empty());
    EXPECT_FALSE(options.record);
}

} // namespace

TEST(Options, WordsMeantAsOptionsAreWarnedOfAndReadAsTheInterval)
{
    const struct {
        std::vector<const char*> arguments;
        std::vector<std::string> warnings;
        std::uint32_t intervalMs;
    } rows[] = {
        {{"-help"}, {"unknown option -help (did you mean --help?)"}, 200},
        // a sign and digits are a number, not a word (and over a minute)
        {{"-1"}, {"interval -1 is 4294967295 ms between polls, over a minute"}, 4294967295u},
        {{"-"}, {}, 200},                      // a dash alone is no word either
        {{"-h"}, {}, 200},                     // --help's short form
        {{"/?", "500"}, {}, 500},              // and the Windows user's
        {{"500", "-x"}, {"unknown option -x"}, 500},
        // Words of other programs point at trackwatch's own way, and stay the interval.
        {{"--port", "9001"}, {"unknown option --port (to send elsewhere: --osc HOST:PORT)"}, 200},
        {{"-p", "9001"}, {"unknown option -p (to send elsewhere: --osc HOST:PORT)"}, 200},
        {{"--host=10.0.0.2"}, {"unknown option --host=10.0.0.2 (to send elsewhere: --osc "
                               "HOST:PORT)"}, 200},
        {{"--interval", "750"}, {"unknown option --interval (the interval is a number alone: "
                                 "trackwatch 750)"}, 200},
        {{"--interval=750"}, {"unknown option --interval=750 (the interval is a number alone: "
                              "trackwatch 750)"}, 200},
        {{"--interval", "-5"}, {"unknown option --interval (the interval is a number alone: "
                                "trackwatch 500)"}, 200},
        {{"--interval"}, {"unknown option --interval (the interval is a number alone: "
                          "trackwatch 500)"}, 200},
        {{"--intervals"}, {"unknown option --intervals"}, 200},
    };
    for (const auto& row : rows) {
        const Options options = parse(row.arguments);
        EXPECT_EQ(options.warnings, row.warnings) << ::testing::PrintToString(row.arguments);
        EXPECT_EQ(options.intervalMs, row.intervalMs) << ::testing::PrintToString(row.arguments);
    }
    EXPECT_TRUE(parse({"/?"}).showHelp);
    // As an option's value it is the value it always was.
    EXPECT_EQ(parse({"--record", "/?"}).recordPath, "/?");
}

TEST(Options, AnIntervalOverAMinuteIsSaidAndKept)
{
    const struct {
        const char* argument;
        std::uint32_t intervalMs;
        bool said;
    } rows[] = {
        {"60000", 60000, false},
        {"60001", 60001, true},
        {"-5", 4294967291u, true},
        {"99999999999", 2147483647u, true}, // saturates, as the C library's atoi does
        {"70000ms", 70000, true},
        {"150", 200, false},
    };
    for (const auto& row : rows) {
        const Options options = parse({"--slot-params", row.argument});
        EXPECT_EQ(options.intervalMs, row.intervalMs) << row.argument;
        const std::vector<std::string> said = {std::string("interval ") + row.argument + " is " +
                                               std::to_string(row.intervalMs) +
                                               " ms between polls, over a minute"};
        EXPECT_EQ(options.warnings, row.said ? said : std::vector<std::string>{}) << row.argument;
    }
}
