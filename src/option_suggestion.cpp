#include "option_suggestion.h"

#include <algorithm>
#include <vector>

std::size_t editDistance(std::string_view a, std::string_view b)
{
    // Three rows of the table: the swap of two neighbours looks two rows back.
    std::vector<std::size_t> twoBack(b.size() + 1), previous(b.size() + 1), current(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j)
        previous[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        current[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t change = a[i - 1] == b[j - 1] ? 0 : 1;
            current[j] = std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + change});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                current[j] = std::min(current[j], twoBack[j - 2] + 1);
        }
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
        if (edits < closestEdits) {
            closest = *known;
            closestEdits = edits;
        }
    }
    return closest;
}
