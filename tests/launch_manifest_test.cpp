/*
 * Checks the steps that turn an autostart command into a manifest entry a runtime can launch from.
 * Words are quoted so that splitArguments finds them again, launchArguments joins them in one
 * fixed order, and manifestText wraps path and arguments in JSON. The last tests write that JSON
 * to temporary files and read it back through standin::readManifest, so the writing and reading
 * sides are held to the same format.
 */
#include "autostart/launch_manifest.h"

#include "applications.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

TEST(QuoteArgument, KeepsAWordWholeForTheCommandLine)
{
    const struct {
        const char* word;
        const char* expected;
    } rows[] = {
        {"/home/ada/.local/state/trackwatch/sessions", "/home/ada/.local/state/trackwatch/sessions"},
        {"C:\\Users\\ada\\AppData", "C:\\Users\\ada\\AppData"},   // backslashes alone are plain
        {"/home/ada/my state", "\"/home/ada/my state\""},
        {"a\tb", "\"a\tb\""},
        {"C:\\Users\\Zoë\\VR Tools\\sessions", "\"C:\\Users\\Zoë\\VR Tools\\sessions\""},
        {"C:\\VR Tools\\", "\"C:\\VR Tools\\\\\""},                // or it would escape the quote
        {"say \"hi\"", "\"say \\\"hi\\\"\""},
        {"a\\\"b", "\"a\\\\\\\"b\""},                              // backslash, quote: 3 and 1
        {"", "\"\""},                                              // still one argument
    };
    for (const auto& row : rows) {
        // The exact text is compared first, since the round trip below would also pass for a word
        // quoted without need.
        EXPECT_EQ(quoteArgument(row.word), row.expected) << "word: " << row.word;
        // status reads the registered arguments back into the words they were.
        EXPECT_EQ(splitArguments("--log " + quoteArgument(row.word) + "\t--avatar-check"),
                  (std::vector<std::string>{"--log", row.word, "--avatar-check"}))
            << "word: " << row.word;
    }
}

TEST(LaunchArguments, OneOrderWhateverOrderTheWordsCameIn)
{
    // The words are pushed in the order of the table below, whatever the row; an empty osc counts
    // as not given, so no Osc word is added for it.
    const auto command = [](const char* interval, bool slotParams, bool record, const char* osc,
                            bool battery, bool haptics = false, bool notify = false) {
        AutostartCommand c;
        c.action = AutostartAction::Enable;
        c.interval = interval;
        const std::pair<bool, PassedWord> words[] = {
            {slotParams, {OptionWordId::SlotParams, ""}}, {record, {OptionWordId::Record, ""}},
            {*osc != '\0', {OptionWordId::Osc, osc}},    {battery, {OptionWordId::Battery, ""}},
            {haptics, {OptionWordId::Haptics, ""}},       {notify, {OptionWordId::Notify, ""}},
        };
        for (const auto& [given, word] : words)
            if (given)
                c.words.push_back(word);
        return c;
    };
    // The interval leads when there is one, --exit-with-runtime is in every row, and --log comes
    // last, only when a log file is named. Record carries no value of its own: its /rec is the
    // second argument of launchArguments.
    const struct {
        AutostartCommand command;
        const char* logFile;
        const char* expected;
    } rows[] = {
        {command("", false, false, "", false), "", "--exit-with-runtime"},
        {command("500", true, true, "10.0.0.2:9001", true), "/home/ada/log",
         "500 --exit-with-runtime --slot-params --record /rec --osc 10.0.0.2:9001 --battery "
         "--log /home/ada/log"},
        {command("", false, false, "", true), "", "--exit-with-runtime --battery"},
        {command("500", true, true, "10.0.0.2:9001", true, true, true), "/home/ada/log",
         "500 --exit-with-runtime --slot-params --record /rec --osc 10.0.0.2:9001 --battery "
         "--haptics --notify --log /home/ada/log"},
        {command("", false, false, "", false, false, true), "", "--exit-with-runtime --notify"},
        {command("", false, false, "", false, true, false), "", "--exit-with-runtime --haptics"},
        {[&] {
             // OscQuery is pushed before AvatarCheck, yet --avatar-check is expected first: the
             // order comes from launchArguments and not from the vector.
             AutostartCommand c = command("", true, false, "", false);
             c.words.push_back({OptionWordId::OscQuery, "127.0.0.1:9100"});
             c.words.push_back({OptionWordId::AvatarCheck, ""});
             return c;
         }(),
         "", "--exit-with-runtime --slot-params --avatar-check --oscquery 127.0.0.1:9100"},
        {command("", false, false, "", false), "/home/ada/my state/trackwatch.log",
         "--exit-with-runtime --log \"/home/ada/my state/trackwatch.log\""},
    };
    for (const auto& row : rows)
        EXPECT_EQ(launchArguments(row.command, "/rec", row.logFile), row.expected);
}

TEST(ManifestText, PathsComeBackExactlyAsUtf8Json)
{
    // Backslashes and quotes have to be escaped in JSON, while letters beyond ASCII should stay as
    // raw UTF-8 bytes.
    const char* paths[] = {
        "C:\\Users\\Zoë\\VR Tools\\trackwatch.exe",
        "/home/zoë/VR Tools/trackwatch",
        "/home/ada/\"quoted\"/trackwatch",
        "/opt/\xe2\x9c\x93 tick/trackwatch", // a character beyond Latin-1
    };
    for (const char* path : paths) {
        const std::string text = manifestText("binary_path_windows", path, "--exit-with-runtime");
        const nlohmann::json manifest = nlohmann::json::parse(text); // throws unless valid
        // Compared after parsing, because the text itself differs from the path: each backslash is
        // written as two.
        EXPECT_EQ(manifest["applications"][0]["binary_path_windows"], path);
        EXPECT_EQ(text.find("\\u"), std::string::npos) << "escaped instead of UTF-8: " << text;
    }
}

// Gives each test its own manifest files and removes them afterwards, also when an ASSERT ends the
// test early.
class RuntimeManifestCheck : public ::testing::Test {
protected:
    std::string write(const std::string& name, const std::string& text)
    {
        const std::string path = ::testing::TempDir() + name;
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before a test reads it. Binary mode keeps the bytes exactly as given.
        std::ofstream(path, std::ios::binary) << text;
        written_.push_back(path);
        return path;
    }

    void TearDown() override
    {
        for (const std::string& path : written_)
            std::remove(path.c_str());
    }

    std::vector<standin::RegisteredApplication> entries;

private:
    std::vector<std::string> written_;
};

TEST_F(RuntimeManifestCheck, AcceptsOurManifest)
{
    const std::string text = manifestText("binary_path_linux", "/home/zoë/VR Tools/trackwatch",
                                          "500 --exit-with-runtime");
    const std::string path = write("trackwatch-ok.vrmanifest", text);
    ASSERT_EQ(standin::readManifest(path, entries), vr::VRApplicationError_None);
    // Must stop the test on failure, as entries[0] is read below.
    ASSERT_EQ(entries.size(), 1u);
    // The key and the overlay flag are not passed to manifestText above; it has to write both by
    // itself.
    EXPECT_EQ(entries[0].appKey, kAutostartAppKey);
    EXPECT_EQ(entries[0].binaryPath, "/home/zoë/VR Tools/trackwatch");
    EXPECT_EQ(entries[0].arguments, "500 --exit-with-runtime");
    EXPECT_TRUE(entries[0].dashboardOverlay);
}

TEST_F(RuntimeManifestCheck, RefusesWhatTheRuntimeRefuses)
{
    // The path is a std::string because write() returns a temporary. The files are written while
    // this array is built, before the first check runs.
    const struct {
        const char* what;
        std::string path;
    } rows[] = {
        {"relative path", "trackwatch.vrmanifest"},
        {"no such file", ::testing::TempDir() + "trackwatch-missing.vrmanifest"},
        {"not JSON", write("trackwatch-bad.vrmanifest", "{\"applications\": [")},
        {"no applications", write("trackwatch-none.vrmanifest", "{\"applications\": []}")},
        {"entry without key", write("trackwatch-nokey.vrmanifest",
                                    "{\"applications\": [{\"launch_type\": \"binary\"}]}")},
    };
    for (const auto& row : rows)
        EXPECT_EQ(standin::readManifest(row.path, entries), vr::VRApplicationError_InvalidManifest)
            << row.what;
}

} // namespace
