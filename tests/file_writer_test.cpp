#include "file_writer.h"
#include "line_ring.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(FileWriter, NumberedNames)
{
    const struct {
        const char* path;
        int count;
        const char* expected;
    } rows[] = {
        {"/home/ada/tw.jsonl", 1, "/home/ada/tw.jsonl"},  // the name itself first
        {"/home/ada/tw.jsonl", 2, "/home/ada/tw-2.jsonl"}, // the number before the extension
        {"sessions/trackwatch-20261222-190405.jsonl", 3,
         "sessions/trackwatch-20261222-190405-3.jsonl"},
        {"/home/ada/record", 2, "/home/ada/record-2"},   // no extension: at the end
        {"/home/a.d/record", 2, "/home/a.d/record-2"},   // a dot in a folder is no extension
        {"C:\\Users\\a.d\\tw", 2, "C:\\Users\\a.d\\tw-2"},
        {"/home/ada/.hidden", 2, "/home/ada/.hidden-2"}, // a leading dot is the name
        {"tw.log", 10, "tw-10.log"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(numberedFileName(row.path, row.count), row.expected) << row.path;
}

TEST(LineRing, WrapsRoundAndKeepsEachLineWhole)
{
    // Eight bytes: lines wrap round its end in two pieces, and a line with no room is refused
    // whole, leaving the ring as it was.
    LineRing<8, 3> ring{};
    const auto text = [&](const auto& line) {
        return std::string(ring.firstPiece(line)) + std::string(ring.secondPiece(line));
    };
    ASSERT_TRUE(ring.push(1, "abcde"));
    EXPECT_FALSE(ring.push(2, "fghi")); // 5 + 4 > 8
    ASSERT_TRUE(ring.push(2, "fgh"));
    EXPECT_FALSE(ring.push(3, "i"));
    EXPECT_EQ(text(ring.front()), "abcde");
    EXPECT_EQ(ring.front().tag, 1u);
    ring.pop();
    ASSERT_TRUE(ring.push(3, "ijklm")); // from byte 0 on, after the wrap
    EXPECT_EQ(text(ring.front()), "fgh");
    ring.pop();
    ASSERT_TRUE(ring.push(4, "no")); // bytes 5 and 6
    ASSERT_TRUE(ring.push(5, "p"));  // byte 7: the ring is full
    EXPECT_FALSE(ring.push(6, ""));  // and three lines are all it holds
    EXPECT_EQ(text(ring.front()), "ijklm");
    ring.pop();
    ASSERT_TRUE(ring.push(6, "qrst")); // from byte 0 on again
    EXPECT_EQ(text(ring.front()), "no");
    ring.pop();
    ring.pop();
    ring.pop();
    ASSERT_TRUE(ring.push(7, "uvwxy")); // bytes 4 to 7, then 0: in two pieces
    EXPECT_EQ(ring.firstPiece(ring.front()), "uvwx");
    EXPECT_EQ(ring.secondPiece(ring.front()), "y");
    EXPECT_EQ(ring.front().tag, 7u);
    ring.pop();
    EXPECT_EQ(ring.lineCount, 0u);
    EXPECT_EQ(ring.byteCount, 0u);
}

} // namespace
