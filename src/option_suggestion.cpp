/*
 * Finds the known word a mistyped one probably meant. suggestedOptionWord tries its exact rules
 * first, then closestWord, which ranks the list by editDistance, and at last the first letter
 * alone. The pointers returned are entries of the caller's list, not copies.
 */
#include "option_suggestion.h"

#include <algorithm>
#include <string>
#include <vector>

std::size_t editDistance(std::string_view a, std::string_view b)
{
    // Three rows of the table: the swap of two neighbours looks two rows back.
    std::vector<std::size_t> twoBack(b.size() + 1), previous(b.size() + 1), current(b.size() + 1);
    // The row for an empty `a`: reaching the first j letters of `b` takes j additions.
    for (std::size_t j = 0; j <= b.size(); ++j)
        previous[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        current[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t change = a[i - 1] == b[j - 1] ? 0 : 1;
            current[j] = std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + change});
            // "ab" to "ba": at i = j = 2 this takes twoBack[0] + 1 = 1, where two changes would
            // cost 2.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                current[j] = std::min(current[j], twoBack[j - 2] + 1);
        }
        // Rotates the rows, leaving the newest in `previous` and the oldest to be overwritten. The
        // result is therefore read from `previous`, which also holds for an empty `a`.
        std::swap(twoBack, previous);
        std::swap(previous, current);
    }
    return previous[b.size()];
}

const char* closestWord(std::string_view typed, const char* const* known)
{
    constexpr std::size_t kMostEdits = 2;
    const char* closest = nullptr;
    std::size_t closestEdits = kMostEdits + 1;
    for (; *known != nullptr; ++known) {
        const std::size_t edits = editDistance(typed, *known);
        // Strictly less, so the earliest of equally close words wins; starting from 3 shuts out
        // anything over two edits.
        if (edits < closestEdits) {
            closest = *known;
            closestEdits = edits;
        }
    }
    return closest;
}

const char* suggestedOptionWord(std::string_view typed, const char* const* known)
{
    const auto find = [known](std::string_view word) -> const char* {
        for (const char* const* k = known; *k != nullptr; ++k)
            if (word == *k)
                return *k;
        return nullptr;
    };
    if (typed == "/?")
        return find("--help");
    const bool oneDash = typed.size() >= 2 && typed[0] == '-' && typed[1] != '-';
    if (!oneDash)
        return closestWord(typed, known);
    // Ahead of the distance search, where another word one edit away but earlier in the list would
    // win.
    if (const char* doubled = find("-" + std::string(typed)))
        return doubled;
    if (const char* closest = closestWord(typed, known))
        return closest;
    // "-v": a letter alone is two edits from any two-letter word, so only its first letter
    // can tell, and only when one word begins with it.
    const char* only = nullptr;
    for (const char* const* k = known; *k != nullptr; ++k) {
        if (std::string_view(*k).substr(0, 3) != "--" + std::string(1, typed[1]))
            continue;
        // A second word with the same first letter makes the guess ambiguous, so none is given.
        if (only != nullptr)
            return nullptr;
        only = *k;
    }
    return only;
}
