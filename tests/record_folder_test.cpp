/*
 * Checks how recordNameTime takes a record's file name apart into a stamp and a session number,
 * and how two such results compare. The first test fixes which names are accepted; the second
 * relies on that and checks that a later session compares greater.
 */
#include "report/record_folder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(RecordNameTime, ReadsTheWritersNamesOnly)
{
    // A name without a number counts as session 1, and "-2" is the next one in that second. "-02"
    // is refused, so a number has one spelling.
    const struct {
        const char* name;
        const char* stamp; ///< nullptr: not a name the writer gives
        unsigned long number;
    } rows[] = {
        {"trackwatch-20261222-190405.jsonl", "20261222-190405", 1},
        {"trackwatch-20261222-190405-2.jsonl", "20261222-190405", 2},
        {"trackwatch-20261222-190405-12.jsonl", "20261222-190405", 12},
        {"trackwatch-20261222-190405.html", nullptr, 0},    // the page beside it
        {"trackwatch-20261222-190405-.jsonl", nullptr, 0},
        {"trackwatch-20261222-190405-02.jsonl", nullptr, 0},
        {"trackwatch-20261222-1904.jsonl", nullptr, 0},
        {"trackwatch-2026122x-190405.jsonl", nullptr, 0},
        {"trackwatch-20261222_190405.jsonl", nullptr, 0},
        {"evening.jsonl", nullptr, 0},
        {"trackwatch-20261222-190405-99999999999.jsonl", nullptr, 0},
    };
    for (const auto& row : rows) {
        const auto time = recordNameTime(row.name);
        if (row.stamp == nullptr) {
            EXPECT_FALSE(time.has_value()) << row.name;
            continue;
        }
        ASSERT_TRUE(time.has_value()) << row.name;
        EXPECT_EQ(time->stamp, row.stamp) << row.name;
        EXPECT_EQ(time->number, row.number) << row.name;
    }
}

TEST(RecordNameTime, NewerIsGreaterAndASecondSessionOfOneSecondIsNewer)
{
    // Dereferences without a check, so it may only be given names that are accepted.
    const auto at = [](const char* name) { return *recordNameTime(name); };
    EXPECT_LT(at("trackwatch-20261222-190405.jsonl"), at("trackwatch-20261222-190405-2.jsonl"));
    // Numbers compare by value: as text, "10" would sort before "9".
    EXPECT_LT(at("trackwatch-20261222-190405-9.jsonl"), at("trackwatch-20261222-190405-10.jsonl"));
    // The stamp decides before the number does.
    EXPECT_LT(at("trackwatch-20261222-190405-10.jsonl"), at("trackwatch-20261222-190406.jsonl"));
    EXPECT_LT(at("trackwatch-20261231-235959.jsonl"), at("trackwatch-20270101-000000.jsonl"));
}

} // namespace
