#include "option_words.h"

#include "autostart/autostart_command.h"
#include "autostart/launch_manifest.h"
#include "monitor/cycle/options.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

TEST(OptionWords, EachRowFoundByItsWordAndItsId)
{
    std::set<std::string> words;
    for (const OptionWord& option : optionWords()) {
        EXPECT_TRUE(words.insert(option.word).second) << option.word << " twice";
        EXPECT_EQ(findOptionWord(option.word), &option);
        EXPECT_EQ(&optionWord(option.id), &option);
        EXPECT_NE(option.help, nullptr) << option.word;
    }
    EXPECT_EQ(findOptionWord("--slot-param"), nullptr);
    EXPECT_EQ(findOptionWord(""), nullptr);
}

// What enable passes on is in its usage, in an order of its own, and trackwatch reads every
// word of the arguments it makes.
TEST(OptionWords, EverythingEnablePassesOnIsReadByTrackwatch)
{
    std::set<int> places;
    AutostartCommand command;
    command.action = AutostartAction::Enable;
    command.interval = "500";
    const std::string usage = autostartUsage();
    for (const OptionWord* const* option = enableOptionWords(); *option; ++option) {
        EXPECT_NE((*option)->enable, EnablePassing::No);
        EXPECT_TRUE(places.insert((*option)->enableOrder).second) << (*option)->word;
        if ((*option)->enable != EnablePassing::Asked)
            continue;
        ASSERT_NE((*option)->enableHelp, nullptr) << (*option)->word;
        EXPECT_NE(usage.find((*option)->enableHelp), std::string::npos) << (*option)->word;
        // A value enable takes is one trackwatch takes too.
        if ((*option)->enableValueName != nullptr)
            EXPECT_NE((*option)->valueName, nullptr) << (*option)->word;
        const OptionWordId id = (*option)->id;
        command.words.push_back({id, id == OptionWordId::Osc        ? "127.0.0.1:9001"
                                     : id == OptionWordId::OscQuery ? "127.0.0.1:9100"
                                                                    : ""});
    }
    ASSERT_FALSE(command.words.empty());

    std::istringstream arguments(launchArguments(command, "/rec", "/home/ada/trackwatch.log"));
    std::vector<std::string> words{"trackwatch"};
    for (std::string word; arguments >> word;)
        words.push_back(word);
    std::vector<const char*> argv;
    for (const std::string& word : words)
        argv.push_back(word.c_str());
    const Options options = parseCommandLine(static_cast<int>(argv.size()), argv.data());
    EXPECT_TRUE(options.error.empty()) << options.error;
    EXPECT_TRUE(options.warnings.empty());
    EXPECT_EQ(options.intervalMs, 500u);
    EXPECT_TRUE(options.exitWithRuntime && options.slotParams && options.battery &&
                options.haptics && options.notify && options.missing && options.record &&
                options.log && options.avatarCheck);
    EXPECT_EQ(options.recordPath, "/rec");
    EXPECT_EQ(options.osc.port, 9001);
    ASSERT_TRUE(options.oscQuery.has_value());
    EXPECT_EQ(options.oscQuery->port, 9100);
}

} // namespace
