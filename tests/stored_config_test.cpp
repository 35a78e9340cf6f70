/*
 * Checks the pieces that together find the stored configuration of an avatar: the test for an
 * acceptable id, the parser that collects input addresses, and the search through folders for the
 * id's file. The id test matters to the search because the id becomes a file name. The folder
 * tests build small trees below a root in the temporary directory and pass that root in, while the
 * last test points HOME at a tree of its own to see which folders are found there.
 */
#include "avatar/stored_config.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

const std::string kId = "avtr_0123abcd-4567-89ab-cdef-0123456789ab";

TEST(IsStorableAvatarId, TakesOnlyAvtrAndALowerCaseUuid)
{
    struct Case {
        std::string id;
        bool storable;
    };
    const Case cases[] = {
        {kId, true},
        {"avtr_0123ABCD-4567-89ab-cdef-0123456789ab", false}, // upper case
        {"avtr_0123abcd-4567-89ab-cdef-0123456789a", false},  // one short
        {"avtr_0123abcd-4567-89ab-cdef-0123456789abc", false},
        {"avtr_0123abcd+4567-89ab-cdef-0123456789ab", false},
        {"avtr_0123abcd-4567-89ab-cdef-0123456789a/", false},
        {"avtr_../../../../../../etc/passwd..........", false},
        {"usr_0123abcd-4567-89ab-cdef-0123456789ab", false},
        {"xvtr_0123abcd-4567-89ab-cdef-0123456789ab", false},
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isStorableAvatarId(c.id), c.storable) << c.id;
    // The length-taking constructor keeps the trailing NUL, which a check working on a C string
    // would miss.
    EXPECT_FALSE(isStorableAvatarId(std::string(kId) + std::string(1, '\0')));
}

TEST(ParseStoredAvatarConfig, KeepsTheInputAddressesOnly)
{
    std::vector<std::string> addresses;
    // Only an address directly inside a parameter's input counts. The output addresses, the one
    // nested under x and the one outside parameters are the near misses.
    ASSERT_TRUE(parseStoredAvatarConfig(
        R"({"id":"x","name":"n","parameters":[
             {"name":"OSClstrk","input":{"address":"/avatar/parameters/OSClstrk","type":"Int"},
              "output":{"address":"/avatar/parameters/OSClstrk/out","type":"Int"}},
             {"name":"OSClstrk/Waist","output":{"address":"/avatar/parameters/OSClstrk/Waist"}},
             {"name":"deep","input":{"x":{"address":"/not/this"},"address":"/avatar/parameters/a"}}],
            "address":"/nor/this"})",
        addresses));
    EXPECT_EQ(addresses,
              (std::vector<std::string>{"/avatar/parameters/OSClstrk", "/avatar/parameters/a"}));

    EXPECT_FALSE(parseStoredAvatarConfig("{\"parameters\": [", addresses));
    EXPECT_FALSE(parseStoredAvatarConfig("not json", addresses));
    // Nesting is limited: 63 levels pass and 65 do not, though both are balanced. The 100,000 open
    // brackets must come back as a plain refusal without exhausting the stack.
    EXPECT_FALSE(parseStoredAvatarConfig(std::string(65, '[') + std::string(65, ']'), addresses));
    EXPECT_TRUE(parseStoredAvatarConfig(std::string(63, '[') + std::string(63, ']'), addresses));
    EXPECT_FALSE(parseStoredAvatarConfig(std::string(100000, '['), addresses));
}

class StoredConfigFolders : public ::testing::Test {
protected:
    void SetUp() override
    {
        root_ = fs::temp_directory_path() /
                ("trackwatch-stored-config-" + std::to_string(std::rand()) + "-" +
                 std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
        fs::create_directories(root_);
    }
    void TearDown() override { fs::remove_all(root_); }

    // Replaces a file already at that path. The stream is closed before returning, so callers can
    // read the file or set its time at once.
    fs::path write(const fs::path& relative, const std::string& text)
    {
        const fs::path path = root_ / relative;
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    fs::path root_;
};

TEST_F(StoredConfigFolders, FindsTheFileByPatternAndTakesTheNewest)
{
    const std::string older =
        R"({"parameters":[{"input":{"address":"/avatar/parameters/old"}}]})";
    const std::string newer =
        R"({"parameters":[{"input":{"address":"/avatar/parameters/new"}}]})";
    const fs::path first = write("Maker/App/OSC/usr_1/Avatars/" + kId + ".json", older);
    const fs::path second = write("Other/Thing/OSC/usr_2/Avatars/" + kId + ".json", newer);
    // Two files written moments apart may carry the same time, so the first is set back an hour.
    fs::last_write_time(first, fs::last_write_time(second) - std::chrono::hours(1));
    write("Maker/App/OSC/notusr_3/Avatars/" + kId + ".json", newer); // not a user folder

    const StoredAvatarConfig stored = readStoredAvatarConfig(kId, {root_});
    ASSERT_TRUE(stored.found);
    // The notusr_3 file holds the same text and was written last, so only the path shows that it
    // was passed over.
    EXPECT_EQ(stored.path, second.u8string());
    EXPECT_EQ(stored.inputAddresses, std::vector<std::string>{"/avatar/parameters/new"});

    EXPECT_FALSE(readStoredAvatarConfig("avtr_ffffffff-4567-89ab-cdef-0123456789ab", {root_}).found);
    EXPECT_FALSE(readStoredAvatarConfig(kId, {root_ / "missing"}).found);
}

TEST_F(StoredConfigFolders, ReadsNothingForAnIdThatIsNoFileName)
{
    // A file a crafted id would reach if it were used as a name.
    write("Maker/App/OSC/usr_1/Avatars/../../../../../secret.json",
          R"({"parameters":[]})");
    // Lies in a matching folder and is valid JSON, so only the form of the id can keep it unread.
    write("Maker/App/OSC/usr_1/Avatars/placeholder.json", "{}");
    EXPECT_FALSE(readStoredAvatarConfig("../../../../../secret", {root_}).found);
    EXPECT_FALSE(readStoredAvatarConfig("placeholder", {root_}).found);
}

TEST_F(StoredConfigFolders, LeavesABadOrHugeFileUnread)
{
    write("M/A/OSC/usr_1/Avatars/" + kId + ".json", "{\"parameters\": [ {");
    EXPECT_FALSE(readStoredAvatarConfig(kId, {root_}).found);
    // Valid JSON that is 11 bytes over the limit, the name filling it alone, so size is the only
    // reason to refuse it.
    write("M/A/OSC/usr_1/Avatars/" + kId + ".json",
          "{\"name\":\"" + std::string(kMostStoredConfigBytes, 'x') + "\"}");
    EXPECT_FALSE(readStoredAvatarConfig(kId, {root_}).found);
}

TEST(LocalLowFolders, FindsEveryCompatibilityPrefixUnderHome)
{
    const fs::path home = fs::temp_directory_path() /
                          ("trackwatch-home-" + std::to_string(std::chrono::steady_clock::now()
                                                                    .time_since_epoch()
                                                                    .count()));
    const fs::path inPrefix = home / ".local/share/Steam/steamapps/compatdata/438100/pfx/"
                                     "drive_c/users/steamuser/AppData/LocalLow";
    fs::create_directories(inPrefix);
    // A prefix without LocalLow, which must not be listed.
    fs::create_directories(home / ".local/share/Steam/steamapps/compatdata/7/pfx");
    fs::create_directories(home / ".steam");
    // Makes the same library reachable by a second path; the prefix must still be listed once.
    fs::create_directory_symlink(home / ".local/share/Steam", home / ".steam/steam");
    const char* saved = std::getenv("HOME");
    // Copied because setenv may invalidate the pointer from getenv.
    const std::string savedHome = saved ? saved : "";
    setenv("HOME", home.c_str(), 1);
    const std::vector<fs::path> folders = localLowFolders();
    setenv("HOME", savedHome.c_str(), 1);
    fs::remove_all(home);
    EXPECT_EQ(folders, std::vector<fs::path>{inPrefix});
}

} // namespace
