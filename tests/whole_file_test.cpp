// Files read whole with a bound, and replaced whole through a temporary file.

#include "platform/whole_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

class WholeFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = fs::path(::testing::TempDir()) / "whole_file_test";
        // Clears what a run that ended before TearDown left behind; remove_all takes a folder that
        // is not there as no error.
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }
    fs::path folder;
};

TEST_F(WholeFile, ReadsWithinTheBoundAndTellsMissingLargeAndFailed)
{
    // Filled beforehand, so that the empty text after the Missing read proves it was cleared.
    std::string text = "left over";
    std::string reason;
    EXPECT_EQ(readWholeFile(folder / "none", 10, text, reason), WholeFileRead::Missing);
    EXPECT_EQ(text, "");
    std::ofstream(folder / "ten") << "0123456789";
    EXPECT_EQ(readWholeFile(folder / "ten", 10, text, reason), WholeFileRead::Read);
    EXPECT_EQ(text, "0123456789");
    // The bound is inclusive: ten bytes pass with 10 and are refused with 9, and no part of them
    // is handed over.
    EXPECT_EQ(readWholeFile(folder / "ten", 9, text, reason), WholeFileRead::TooLarge);
    EXPECT_EQ(text, "");
    // A folder is there, so this is Failed and not Missing, with the system's own message as the
    // reason.
    EXPECT_EQ(readWholeFile(folder, 10, text, reason), WholeFileRead::Failed);
    EXPECT_EQ(reason, "Is a directory");
}

TEST_F(WholeFile, ReplacesTheWholeFileAndLeavesNoTemporaryOne)
{
    const fs::path file = folder / "devices.json";
    std::string reason;
    ASSERT_TRUE(replaceWholeFile(file, "first, longer text", reason)) << reason;
    // Shorter than the first text, so a tail left over from it would show.
    ASSERT_TRUE(replaceWholeFile(file, "second", reason)) << reason;
    std::string text;
    EXPECT_EQ(readWholeFile(file, 100, text, reason), WholeFileRead::Read);
    EXPECT_EQ(text, "second");
    EXPECT_FALSE(fs::exists(folder / "devices.json.tmp"));
    // A folder in the way: the failure is told, and nothing is left behind.
    fs::create_directories(folder / "taken" / "inside");
    // The target is a folder with something in it, which a file cannot replace.
    EXPECT_FALSE(replaceWholeFile(folder / "taken", "x", reason));
    EXPECT_NE(reason, "");
    EXPECT_FALSE(fs::exists(folder / "taken.tmp"));
    EXPECT_FALSE(replaceWholeFile(folder / "no such folder" / "f", "x", reason));
    EXPECT_EQ(reason, "No such file or directory");
}

} // namespace
