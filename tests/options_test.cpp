#include "monitor/cycle/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

Options parse(std::vector<const char*> arguments)
{
    arguments.insert(arguments.begin(), "trackwatch");
    return parseCommandLine(static_cast<int>(arguments.size()), arguments.data());
}

TEST(Options, IntervalIsTheFirstArgumentThatIsNoOptionWord)
{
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

TEST(Options, AWordWithoutItsValueIsAnError)
{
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
        {{"-1"}, {}, 4294967295u},             // a sign and digits are a number, not a word
        {{"-"}, {}, 200},                      // a dash alone is no word either
        {{"-h"}, {}, 200},                     // --help's short form
        {{"/?", "500"}, {"unknown option /? (did you mean --help?)"}, 200},
        {{"500", "-x"}, {"unknown option -x"}, 500},
    };
    for (const auto& row : rows) {
        const Options options = parse(row.arguments);
        EXPECT_EQ(options.warnings, row.warnings) << ::testing::PrintToString(row.arguments);
        EXPECT_EQ(options.intervalMs, row.intervalMs) << ::testing::PrintToString(row.arguments);
    }
}
