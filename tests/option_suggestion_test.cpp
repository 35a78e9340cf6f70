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

TEST(SuggestedOptionWord, OneDashSecondDashThenEditsThenFirstLetter)
{
    const char* const words[] = {"--exit-with-runtime", "--slot-params", "--battery", "--record",
                                 "--osc", "--log", "--help", "--version", nullptr};
    const SuggestionCase cases[] = {
        {"-help", "--help"},              // the word with a second dash
        {"-slot-params", "--slot-params"},
        {"-batery", "--battery"},         // within two edits as typed
        {"-verison", "--version"},        // the dash and a swap
        {"-v", "--version"},              // the one word beginning with its letter
        {"-s", "--slot-params"},          // not --osc, though "--s" is two edits from it
        {"-x", nullptr},                  // no word begins with x
        {"-vortex", "--version"},         // far from every word, but only one begins with v
        {"/?", "--help"},
        {"--slot-param", "--slot-params"}, // two dashes: the closest, as before
        {"--v", nullptr},
    };
    for (const SuggestionCase& c : cases) {
        const char* found = suggestedOptionWord(c.typed, words);
        EXPECT_EQ(std::string(found ? found : "(none)"),
                  std::string(c.expected ? c.expected : "(none)"))
            << "typed " << c.typed;
    }
    // Two words beginning with the letter: no guess.
    const char* const twoWithO[] = {"--osc", "--output", nullptr};
    EXPECT_EQ(suggestedOptionWord("-o", twoWithO), nullptr);
    // "/?" where nothing is called --help.
    const char* const noHelp[] = {"--osc", nullptr};
    EXPECT_EQ(suggestedOptionWord("/?", noHelp), nullptr);
}

TEST(EditDistance, CountsASwapOfNeighboursAsOneEdit)
{
    EXPECT_EQ(editDistance("ab", "ba"), 1u);
    EXPECT_EQ(editDistance("abc", "ca"), 3u); // no swap across a changed letter
    EXPECT_EQ(editDistance("kitten", "sitting"), 3u);
    EXPECT_EQ(editDistance("", "abc"), 3u);
}

} // namespace
