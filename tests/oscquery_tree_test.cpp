#include "avatar/oscquery_tree.h"

#include <gtest/gtest.h>

#include <string>

namespace {

/// A node whose children are `contents` (JSON members, comma-separated).
std::string node(const std::string& fullPath, const std::string& members,
                 const std::string& contents = "")
{
    std::string text = "{\"FULL_PATH\":\"" + fullPath + "\"";
    if (!members.empty())
        text += "," + members;
    if (!contents.empty())
        text += ",\"CONTENTS\":{" + contents + "}";
    return text + "}";
}

std::string parameter(const std::string& name, const std::string& type)
{
    return "\"" + name + "\":" +
           node("/avatar/parameters/" + name, "\"TYPE\":\"" + type + "\",\"VALUE\":[0]");
}

/// A tree as the avatar application serves it, around `parameters`.
std::string tree(const std::string& parameters, const std::string& change =
                     "\"change\":" + node("/avatar/change", "\"TYPE\":\"s\",\"VALUE\":[\"avtr_1\"]"))
{
    return node("/", "\"DESCRIPTION\":\"root\"",
                "\"avatar\":" + node("/avatar", "",
                                     change + (change.empty() ? "" : ",") + "\"parameters\":" +
                                         node("/avatar/parameters", "", parameters)));
}

std::string keptText(const OscQueryAvatarTree& tree)
{
    std::string text;
    for (const AvatarParameterNode& p : tree.ourPrefixParameters)
        text += p.name + "=" + p.type + " ";
    return text;
}

TEST(ReadAvatarTree, FindsParametersByTheNestingOfContents)
{
    // The Int OSClstrk holds the Bools below it; other parameters only count; FULL_PATH lies.
    const std::string params =
        "\"OSClstrk\":" +
        node("/avatar/parameters/OSClstrk", "\"TYPE\":\"i\",\"VALUE\":[0]",
             parameter("LeftFoot", "T") + "," + parameter("LeftFootBattery", "f") + "," +
                 "\"Deeper\":" + node("/x", "", parameter("Still", "F"))) +
        "," + parameter("OSCLstrk", "T") + "," + parameter("VelocityX", "f") + "," +
        "\"Folder\":" + node("/avatar/parameters/OSClstrkFake", "", parameter("Leaf", "i")) +
        "," + parameter("osclstrkLeftFeet", "T");
    for (const std::size_t piece : {std::size_t{1}, std::size_t{13}, std::size_t{4096}}) {
        OscQueryAvatarTree out;
        const OscQueryRead read = readAvatarTree(jsonTextSource(tree(params), piece), out);
        ASSERT_TRUE(read.ok) << read.reason;
        EXPECT_TRUE(out.hasAvatarParameters);
        EXPECT_EQ(out.avatarId, "avtr_1");
        EXPECT_EQ(out.parameterCount, 8u); // Folder has no TYPE: not a parameter, its Leaf is
        EXPECT_EQ(keptText(out), "OSClstrk/LeftFoot=T OSClstrk/LeftFootBattery=f "
                                 "OSClstrk/Deeper/Still=F OSClstrk=i OSCLstrk=T "
                                 "osclstrkLeftFeet=T ")
            << "pieces of " << piece;
    }
}

TEST(ReadAvatarTree, SaysWhatIsWrongWithATree)
{
    struct Case {
        const char* what;
        std::string json;
        std::string reason; ///< empty: read
    };
    // A tree with /avatar, whose DESCRIPTION nests arrays to make the whole `depth` deep.
    const auto nested = [](int depth) {
        return "{\"DESCRIPTION\":" + std::string(depth - 2, '[') + "{}" +
               std::string(depth - 2, ']') + ",\"CONTENTS\":{\"avatar\":{}}}";
    };
    const Case cases[] = {
        {"no /avatar", node("/", "", "\"other\":" + node("/other", "")), "its tree has no /avatar"},
        {"an array at the top", "[1,2]", "its tree has no /avatar"},
        {"/avatar not an object", node("/", "", "\"avatar\":[]"), "its tree has no /avatar"},
        {"CONTENTS an array", node("/", "\"CONTENTS\":[{\"avatar\":{}}]"), "its tree has no /avatar"},
        {"cut short", tree("").substr(0, 40), "bad JSON at byte 41"},
        {"trailing space", tree("") + " \r\n", ""},
        {"trailing bytes", tree("") + " x", "bad JSON at byte " + std::to_string(tree("").size() + 2)},
        {"not JSON", "<html>", "bad JSON at byte 1"},
        {"empty", "", "bad JSON at byte 1"},
        {"nested 64 deep", nested(64), ""},
        {"nested 65 deep", nested(65), "JSON nested deeper than 64"},
        {"a string of 70 KB",
         node("/", "\"DESCRIPTION\":\"" + std::string(70 * 1024, 'x') + "\""),
         "bad JSON: a text longer than 64 KB"},
        {"a number of 70 KB", "[" + std::string(70 * 1024, '1') + "]",
         "bad JSON: a text longer than 64 KB"},
        {"escaped quotes keep a string going",
         "[\"" + std::string(40 * 1024, 'x') + "\\\"" + std::string(40 * 1024, 'x') + "\"]",
         "bad JSON: a text longer than 64 KB"},
        {"strings of 60 KB each", "[\"" + std::string(60 * 1024, 'x') + "\",\"" +
                                      std::string(60 * 1024, 'x') + "\"]",
         "its tree has no /avatar"},
    };
    for (const Case& c : cases) {
        OscQueryAvatarTree out;
        const OscQueryRead read = readAvatarTree(jsonTextSource(c.json), out);
        EXPECT_EQ(read.ok ? std::string("(read)") : read.reason,
                  c.reason.empty() ? "(read)" : c.reason)
            << c.what;
    }
}

TEST(ReadAvatarTree, TakesOnlyWhatHasTheRightJsonType)
{
    const std::string params =
        "\"OSClstrk/Wrong\":" + node("/", "\"TYPE\":5") + "," +            // TYPE not a string
        "\"OSClstrkA\":" + node("/", "\"TYPE\":{\"T\":1}") + "," +         // nor here
        "\"OSClstrkB\":5," +                                                // not a node
        parameter("OSClstrkC", "ifs") + "," + parameter("OSClstrkD", "");  // types as given
    const std::string change = "\"change\":" + node("/avatar/change", "\"VALUE\":[7,\"x\"]");
    OscQueryAvatarTree out;
    ASSERT_TRUE(readAvatarTree(jsonTextSource(tree(params, change)), out).ok);
    EXPECT_EQ(out.avatarId, "");
    EXPECT_EQ(out.parameterCount, 2u);
    EXPECT_EQ(keptText(out), "OSClstrkC=ifs OSClstrkD= ");

    const std::string noParameters =
        node("/", "", "\"avatar\":" + node("/avatar", "", "\"change\":" +
                                                              node("/avatar/change", "\"VALUE\":\"avtr_2\"")));
    ASSERT_TRUE(readAvatarTree(jsonTextSource(noParameters), out).ok);
    EXPECT_FALSE(out.hasAvatarParameters);
    EXPECT_EQ(out.avatarId, ""); // VALUE is an array, or nothing is taken
}

TEST(ReadAvatarTree, BoundsWhatItKeeps)
{
    // Long names are cut (not inside a character), repeats kept once, and no more than the
    // bound kept, however many there are.
    const std::string longName = "OSClstrk/" + std::string(kMostKeptTextBytes - 10, 'x') + "\xC3\xA4yz";
    std::string params = parameter(longName, std::string(1000, 'T')) + "," +
                         parameter(longName + "more", "T") + "," + parameter("OSClstrk/LeftFoot", "T") +
                         "," + "\"OSClstrk/LeftFoot\":" + node("/", "\"TYPE\":\"i\"");
    for (std::size_t i = 0; i < kMostKeptParameters + 10; ++i)
        params += "," + parameter("OSClstrk" + std::to_string(i), "i");
    OscQueryAvatarTree out;
    const OscQueryRead read = readAvatarTree(jsonTextSource(tree(params)), out);
    ASSERT_TRUE(read.ok) << read.reason;
    EXPECT_EQ(out.parameterCount, kMostKeptParameters + 14);
    ASSERT_EQ(out.ourPrefixParameters.size(), kMostKeptParameters);
    EXPECT_EQ(out.ourPrefixParameters[0].name, longName.substr(0, kMostKeptTextBytes - 1));
    EXPECT_EQ(out.ourPrefixParameters[0].type, std::string(kMostKeptTextBytes, 'T'));
    EXPECT_EQ(out.ourPrefixParameters[1].name, "OSClstrk/LeftFoot");
    EXPECT_EQ(out.ourPrefixParameters[1].type, "T"); // the first of a name stands
    EXPECT_EQ(out.ourPrefixParameters[2].name, "OSClstrk0");

    // Paths deeper than a kept text are still counted.
    std::string deep = parameter("leaf", "T");
    for (int i = 0; i < 20; ++i)
        deep = "\"" + std::string(20, 'd') + "\":" + node("/", "", deep);
    ASSERT_TRUE(readAvatarTree(jsonTextSource(tree("\"OSClstrk\":" + node("/", "", deep))), out).ok);
    EXPECT_EQ(out.parameterCount, 1u);
    ASSERT_EQ(out.ourPrefixParameters.size(), 1u);
    EXPECT_EQ(out.ourPrefixParameters[0].name.substr(0, 30), "OSClstrk/dddddddddddddddddddd/");
    EXPECT_LE(out.ourPrefixParameters[0].name.size(), kMostKeptTextBytes);
}

TEST(ReadHostInfo, TakesItsFourFields)
{
    OscQueryHostInfo info;
    ASSERT_TRUE(readHostInfo(jsonTextSource(
                                 R"({"NAME":"App \u00e4","EXTENSIONS":{"NAME":"no","OSC_PORT":1},)"
                                 R"("OSC_IP":"127.0.0.1","OSC_PORT":9000,"OSC_TRANSPORT":"UDP"})"),
                             info)
                    .ok);
    EXPECT_EQ(info.name, "App \xC3\xA4");
    EXPECT_EQ(info.oscIp, "127.0.0.1");
    EXPECT_EQ(info.oscPort, 9000);
    EXPECT_EQ(info.oscTransport, "UDP");

    for (const char* port : {"0", "65536", "-1", "9000.5", "\"9000\"", "null"}) {
        ASSERT_TRUE(readHostInfo(jsonTextSource(std::string("{\"OSC_PORT\":") + port + "}"), info).ok);
        EXPECT_EQ(info.oscPort, 0) << port;
    }
    EXPECT_EQ(readHostInfo(jsonTextSource("[]"), info).reason, "HOST_INFO is not a JSON object");
    EXPECT_EQ(readHostInfo(jsonTextSource("{\"NAME\":"), info).reason, "bad JSON at byte 9");
}

TEST(ReadAvatarId, TakesTheFirstValue)
{
    struct Case {
        const char* json;
        const char* id; ///< nullptr: refused
    };
    const Case cases[] = {
        {R"({"FULL_PATH":"/avatar/change","TYPE":"s","VALUE":["avtr_x"]})", "avtr_x"},
        {R"({"VALUE":["a","b"],"X":{"VALUE":["c"]}})", "a"},
        {R"({"X":{"VALUE":["c"]}})", nullptr},
        {R"({"VALUE":[["a"],"b"]})", nullptr},
        {R"({"VALUE":"a"})", nullptr},
        {R"({"VALUE":[]})", nullptr},
        {R"(["a"])", nullptr},
    };
    for (const Case& c : cases) {
        std::string id = "stale";
        const OscQueryRead read = readAvatarId(jsonTextSource(c.json), id);
        EXPECT_EQ(read.ok ? id : read.reason, c.id ? c.id : "no avatar id in /avatar/change")
            << c.json;
    }
}

TEST(ReadAvatarTree, LeavesTheReasonToASourceThatBreaksOff)
{
    int calls = 0;
    const JsonSource breaking = [&calls](std::string& piece) {
        piece = "{\"CONTENTS\":";
        return ++calls == 1;
    };
    OscQueryAvatarTree out;
    const OscQueryRead read = readAvatarTree(breaking, out);
    EXPECT_FALSE(read.ok);
    EXPECT_EQ(read.reason, "");
}

} // namespace
