/*
 * Checks how an avatar's parameters are compared with those trackwatch sends, and the lines that
 * report the result. In the main table compareAvatar sorts the parameters into lists, given the
 * words in use and the stored configuration, and avatarLines turns those lists into text. Further
 * tests look at the lists themselves, the table of sent parameters, the escaping of network text
 * and the line about a differing destination. Everything is built in memory; the stored
 * configuration's path is only text here.
 */
#include "avatar/avatar_comparison.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const std::string kId = "avtr_0123abcd-4567-89ab-cdef-0123456789ab";
const std::string kAbout = "avatar " + kId + ": ";

const char* const kBodyParts[] = {"LeftHand",     "RightHand",     "LeftFoot",   "RightFoot",
                                  "LeftShoulder", "RightShoulder", "LeftElbow",  "RightElbow",
                                  "LeftKnee",     "RightKnee",     "Waist",      "Chest"};

/// Every parameter trackwatch sends, with the type the avatar should give it.
std::vector<AvatarParameterNode> everyRightParameter()
{
    // Two parameters here and two for each of the 12 body parts make 26. T and F are both type
    // tags of a Bool, so LowBattery with T and the body parts with F must count as right alike.
    std::vector<AvatarParameterNode> avatar{{"OSClstrk", "i"}, {"OSClstrk/LowBattery", "T"}};
    for (const char* part : kBodyParts) {
        avatar.push_back({std::string("OSClstrk/") + part, "F"});
        avatar.push_back({std::string("OSClstrk/") + part + "Battery", "f"});
    }
    return avatar;
}

// A configuration that was found and holds exactly these inputs. With no names it still counts as
// found, so a parameter that is sent and that the avatar has is reported as lacking.
StoredAvatarConfig storedWith(const std::vector<std::string>& names)
{
    StoredAvatarConfig stored;
    stored.found = true;
    stored.path = "/home/p/LocalLow/m/a/OSC/usr_1/Avatars/" + kId + ".json";
    for (const std::string& name : names)
        stored.inputAddresses.push_back("/avatar/parameters/" + name);
    return stored;
}

struct ComparisonCase {
    const char* what;
    std::vector<AvatarParameterNode> avatar;
    SentWords words;
    StoredAvatarConfig stored;
    std::vector<std::string> lines; ///< after the "avatar <id>: " each starts with
    bool problem;
};

TEST(CompareAvatar, GivesTheLinesOfEachAvatar)
{
    // The first word is --slot-params, the second --battery. With none only OSClstrk is sent, 1 in
    // all; slots adds 12 Bools for 13; battery adds LowBattery and 12 Floats for 14; both together
    // give 26.
    const SentWords none{};
    const SentWords slots{true, false};
    const SentWords battery{false, true};
    const SentWords both{true, true};
    // The number taken comes first. Wrong types and missing words follow the order of the sent
    // table, not the avatar's, so LowBattery comes before LeftFootBattery though the avatar lists
    // it later; unknown names keep the avatar's order. A close name gets a guess: LeftFeet is two
    // letters away from LeftFoot. The stale case does not name LeftFootBattery, which is not
    // stored either, because it is not sent without --battery.
    const ComparisonCase cases[] = {
        {"every parameter right under both words", everyRightParameter(), both, {},
         {"takes 26 of the 26 parameters trackwatch sends"}, false},
        {"a subset of body parts is no fault",
         {{"OSClstrk", "i"}, {"OSClstrk/LeftFoot", "T"}, {"OSClstrk/Waist", "T"}}, slots, {},
         {"takes 3 of the 13 parameters trackwatch sends"}, false},
        {"the Int alone without words", {{"OSClstrk", "i"}}, none, {},
         {"takes 1 of the 1 parameters trackwatch sends"}, false},
        {"none of ours, others ignored", {{"Emote", "i"}, {"GestureLeft", "i"}}, both, {},
         {"takes 0 of the 26 parameters trackwatch sends",
          "none of the parameters trackwatch sends"},
         true},
        {"an Int where a Bool is sent", {{"OSClstrk", "i"}, {"OSClstrk/LeftFoot", "i"}}, slots,
         {},
         {"takes 1 of the 13 parameters trackwatch sends",
          "OSClstrk/LeftFoot is Int on the avatar; trackwatch sends Bool"},
         true},
        {"a Bool where a Float is sent, and a Float where a Bool is",
         {{"OSClstrk", "i"}, {"OSClstrk/LeftFootBattery", "T"}, {"OSClstrk/LowBattery", "f"}},
         battery, {},
         {"takes 1 of the 14 parameters trackwatch sends",
          "OSClstrk/LowBattery is Float on the avatar; trackwatch sends Bool",
          "OSClstrk/LeftFootBattery is Bool on the avatar; trackwatch sends Float"},
         true},
        {"another type tag is written as it is", {{"OSClstrk", "s"}}, none, {},
         {"takes 0 of the 1 parameters trackwatch sends",
          "OSClstrk is s on the avatar; trackwatch sends Int",
          "none of the parameters trackwatch sends"},
         true},
        {"Bools without --slot-params",
         {{"OSClstrk", "i"}, {"OSClstrk/LeftFoot", "T"}, {"OSClstrk/RightFoot", "F"}}, none, {},
         {"takes 1 of the 1 parameters trackwatch sends",
          "has OSClstrk/LeftFoot, OSClstrk/RightFoot; they need --slot-params"},
         true},
        {"LowBattery and a battery without --battery",
         {{"OSClstrk/WaistBattery", "f"}, {"OSClstrk/LowBattery", "T"}, {"OSClstrk/Waist", "T"}},
         slots, {},
         {"takes 1 of the 13 parameters trackwatch sends",
          "has OSClstrk/LowBattery, OSClstrk/WaistBattery; they need --battery"},
         true},
        {"a misspelt and a wrongly cased name",
         {{"OSClstrk", "i"}, {"OSClstrk/LeftFeet", "T"}, {"OSCLstrk/LeftFoot", "T"},
          {"osclstrk/WAIST", "T"}, {"OSClstrkSomethingElse", "i"}},
         slots, {},
         {"takes 1 of the 13 parameters trackwatch sends",
          "OSClstrk/LeftFeet is not a parameter trackwatch sends (did you mean OSClstrk/LeftFoot?)",
          "OSCLstrk/LeftFoot is not a parameter trackwatch sends (did you mean OSClstrk/LeftFoot?)",
          // seven letters of the other case: too far for a guess
          "osclstrk/WAIST is not a parameter trackwatch sends",
          "OSClstrkSomethingElse is not a parameter trackwatch sends"},
         true},
        {"a stale stored configuration names those sent that it lacks",
         {{"OSClstrk", "i"}, {"OSClstrk/LeftFoot", "T"}, {"OSClstrk/RightFoot", "T"},
          {"OSClstrk/LeftFootBattery", "f"}},
         slots, storedWith({"OSClstrk", "OSClstrk/RightFoot"}),
         {"takes 3 of the 13 parameters trackwatch sends",
          "has OSClstrk/LeftFootBattery; they need --battery",
          "its stored OSC configuration lacks OSClstrk/LeftFoot; reset the avatar's OSC "
          "configuration in the application, or delete /home/p/LocalLow/m/a/OSC/usr_1/Avatars/" +
              kId + ".json"},
         true},
        {"a stored configuration with every input is no fault", {{"OSClstrk", "i"}}, slots,
         storedWith({"OSClstrk", "OSClstrk/LeftFoot"}),
         {"takes 1 of the 13 parameters trackwatch sends"}, false},
        {"a node without a type is no parameter",
         {{"OSClstrk", ""}, {"OSClstrk/LeftFoot", "T"}, {"OSClstrk/Bogus", ""}}, slots, {},
         {"takes 1 of the 13 parameters trackwatch sends"}, false},
    };
    for (const ComparisonCase& c : cases) {
        const AvatarComparison comparison = compareAvatar(c.avatar, c.words, c.stored);
        const std::vector<std::string> lines =
            avatarLines(kId, comparison, c.stored.path);
        std::vector<std::string> expected;
        for (const std::string& line : c.lines)
            expected.push_back(kAbout + line);
        EXPECT_EQ(lines, expected) << c.what;
        EXPECT_EQ(hasAvatarProblem(comparison), c.problem) << c.what;
    }
}

TEST(CompareAvatar, FillsTheListsTheRecordNames)
{
    // One avatar that fills four lists. Under --battery alone 14 parameters are sent, and the only
    // one of them it has is a Float instead of an Int, so it takes 0. Chest needs --slot-params,
    // and Chst is one letter short of Chest. OSClstrk lands in both wrongType and staleConfig: a
    // wrong type does not keep it out of the second.
    const AvatarComparison comparison =
        compareAvatar({{"OSClstrk", "f"}, {"OSClstrk/Chest", "T"}, {"OSClstrk/Chst", "T"}},
                      SentWords{false, true}, storedWith({}));
    EXPECT_EQ(comparison.sends, 14u);
    EXPECT_EQ(comparison.takes, 0u);
    ASSERT_EQ(comparison.wrongType.size(), 1u);
    EXPECT_EQ(comparison.wrongType[0].name, "OSClstrk");
    EXPECT_EQ(comparison.needSlotParams, std::vector<std::string>{"OSClstrk/Chest"});
    ASSERT_EQ(comparison.unknown.size(), 1u);
    EXPECT_EQ(comparison.unknown[0].suggestion, "OSClstrk/Chest");
    EXPECT_EQ(comparison.staleConfig, std::vector<std::string>{"OSClstrk"});
}

TEST(CompareAvatar, ListsAFewUnknownAndCountsTheRest)
{
    std::vector<AvatarParameterNode> avatar{{"OSClstrk", "i"}};
    for (int i = 0; i < 2000; ++i)
        avatar.push_back({"OSClstrk/Extra" + std::to_string(i), "f"});
    const AvatarComparison comparison = compareAvatar(avatar, SentWords{}, {});
    EXPECT_EQ(comparison.unknown.size(), kMostUnknownListed);
    // Names beyond the limit are still counted. The 1968 in the text below is 2000 less 32, so
    // changing kMostUnknownListed means changing that text too.
    EXPECT_EQ(comparison.unknownNotListed, 2000 - kMostUnknownListed);
    const std::vector<std::string> lines = avatarLines(kId, comparison, "");
    EXPECT_EQ(lines.back(), kAbout + "1968 more parameters starting with OSClstrk are not ones "
                                     "trackwatch sends");
}

TEST(CompareAvatar, SendsTheTwentySixNamesOfTheBodyParts)
{
    const std::vector<SentParameter>& every = everyParameterTrackwatchSends();
    ASSERT_EQ(every.size(), 26u);
    // These three places fit a table with OSClstrk at 0, the body parts at 1 to 12, LowBattery at
    // 13 and the parts' batteries at 14 to 25. LeftFoot, the third part, is thus at 3.
    EXPECT_EQ(every[3].name, "OSClstrk/LeftFoot");
    EXPECT_EQ(every[13].name, "OSClstrk/LowBattery");
    EXPECT_EQ(every[25].name, "OSClstrk/ChestBattery");
    EXPECT_EQ(parametersSentUnder({}), 1u);
    EXPECT_EQ(parametersSentUnder({true, false}), 13u);
    EXPECT_EQ(parametersSentUnder({false, true}), 14u);
}

TEST(AvatarLines, ShowTextsFromTheNetworkEscaped)
{
    struct Case {
        std::string id;
        std::string shown;
    };
    // Visible ASCII stays as it is, even in an id that looks like a path. A space, control bytes
    // and bytes above 0x7f each become \x and two hex digits, so one accented letter of two UTF-8
    // bytes gives two escapes. An empty id shows as a pair of quotes, and a long one is cut to 128
    // characters and three dots.
    const Case cases[] = {
        {kId, kId},
        {"avtr_../../../etc/passwd", "avtr_../../../etc/passwd"},
        {"avtr_0123ABCD-4567-89ab-cdef-0123456789ab", "avtr_0123ABCD-4567-89ab-cdef-0123456789ab"},
        {"a b\x1b[2J\n\xc3\xa9", "a\\x20b\\x1b[2J\\x0a\\xc3\\xa9"},
        {"", "\"\""},
        {std::string(200, 'x'), std::string(128, 'x') + "..."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(shownAvatarId(c.id), c.shown) << c.id;

    EXPECT_EQ(applicationFoundLine("App\x1b]0;x\x07", 9000),
              "avatar application found: App\\x1b]0;x\\x07 (OSC port 9000)");
    EXPECT_EQ(oscQueryFailureLine("127.0.0.1", 8080, "bad JSON\r"),
              "OSCQuery at 127.0.0.1:8080: bad JSON\\x0d");
    const AvatarComparison comparison =
        compareAvatar({{"OSClstrk/\x1b[31m", "T"}}, SentWords{}, {});
    // Element 0 is the line with the number taken, so the unknown name comes in element 1.
    EXPECT_EQ(avatarLines("x", comparison, "")[1],
              "avatar x: OSClstrk/\\x1b[31m is not a parameter trackwatch sends");
}

TEST(DifferingDestinationLine, SaysOnlyWhereDatagramsWouldNotArrive)
{
    EXPECT_EQ(differingDestinationLine("127.0.0.1", 9000, "127.0.0.1", 9000), "");
    EXPECT_EQ(differingDestinationLine("0.0.0.0", 9000, "192.168.1.5", 9000), "");
    EXPECT_EQ(differingDestinationLine("127.0.0.1", 9000, "localhost", 9000), "");
    EXPECT_EQ(differingDestinationLine("127.0.0.1", 9001, "127.0.0.1", 9000),
              "the avatar application listens on 127.0.0.1:9001; trackwatch sends to "
              "127.0.0.1:9000");
    EXPECT_EQ(differingDestinationLine("192.168.1.5", 9000, "127.0.0.1", 9000),
              "the avatar application listens on 192.168.1.5:9000; trackwatch sends to "
              "127.0.0.1:9000");
}

} // namespace
