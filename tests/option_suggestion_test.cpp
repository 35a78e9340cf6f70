#include "option_suggestion.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const char* const kWords[] = {"--slot-params", "--exit-with-runtime", "--record", "--help",
                              "--version", "--osc", nullptr};

struct SuggestionCase {
    const char* typed;
    const char* expected; ///< nullptr: no suggestion
};

TEST(ClosestWord, SuggestsOnlyWithinTwoEdits)
{
    const SuggestionCase cases[] = {
        {"--slot-param", "--slot-params"},           // a letter dropped
        {"--slot-paramss", "--slot-params"},         // a letter added
        {"--slto-params", "--slot-params"},          // two neighbours swapped: one edit
        {"--recrod", "--record"},                    // swapped
        {"--recodr", "--record"},                    // swapped
        {"--exit-with-runtim", "--exit-with-runtime"},
        {"--hlep", "--help"},
        {"--versoin", "--version"},
        {"--os", "--osc"},
        {"--exit", nullptr},                         // far from every word
        {"--foo", nullptr},
        {"--recxyz", nullptr},                       // three edits away
        {"", nullptr},
    };
    for (const SuggestionCase& c : cases) {
        const char* found = closestWord(c.typed, kWords);
        EXPECT_EQ(std::string(found ? found : "(none)"),
                  std::string(c.expected ? c.expected : "(none)"))
            << "typed " << c.typed;
    }
}

TEST(EditDistance, CountsASwapOfNeighboursAsOneEdit)
{
    EXPECT_EQ(editDistance("ab", "ba"), 1u);
    EXPECT_EQ(editDistance("abc", "ca"), 3u); // no swap across a changed letter
    EXPECT_EQ(editDistance("kitten", "sitting"), 3u);
    EXPECT_EQ(editDistance("", "abc"), 3u);
}

} // namespace
