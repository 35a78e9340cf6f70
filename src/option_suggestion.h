#pragma once

#include <string_view>

/// The word of `known` (a list ending in nullptr) closest to `typed`, when it is at most two
/// edits away (a letter added, dropped or changed, or two neighbours swapped, each one edit);
/// nullptr when none is that close. For "did you mean" after a mistyped option or command.
const char* closestWord(std::string_view typed, const char* const* known);

/// Edits from `a` to `b` as closestWord counts them (optimal string alignment distance).
std::size_t editDistance(std::string_view a, std::string_view b);

/// The option word a mistyped one most likely meant, for "did you mean" after a word that is no
/// option word. `known` holds the long words ("--help"; a list ending in nullptr). A word with
/// one dash ("-help", "-batery", "-v") is the word with a second dash when that is known, else
/// the closest within two edits of it as typed, else the one known word that begins with its
/// letter; "/?" is "--help"; any other word the closest within two edits. nullptr for none.
const char* suggestedOptionWord(std::string_view typed, const char* const* known);
