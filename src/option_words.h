#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Every option word of trackwatch, once: what trackwatch reads and shows in --help, and what
// trackwatch-autostart enable takes and passes on to it. A new word is a row of kOptionWords
// (and a name in OptionWordId); the programs act on it by its id.

enum class OptionWordId : std::uint8_t {
    ExitWithRuntime,
    SlotParams,
    Battery,
    Haptics,
    Notify,
    Missing,
    Record,
    Osc,
    AvatarCheck,
    OscQuery,
    Log,
    Help,
    Version,
};

/// What `trackwatch-autostart enable` does with a word of trackwatch.
enum class EnablePassing : std::uint8_t {
    No,     ///< enable does not take it
    Always, ///< enable always passes it on, and refuses it typed
    Asked,  ///< passed on when given to enable
};

struct OptionWord {
    OptionWordId id;
    const char* word;
    const char* valueName; ///< trackwatch's value, for --help and the errors; nullptr for none
    const char* help;      ///< trackwatch --help's text for it
    /// What a value must look like, for the line that says it does not; nullptr: valueName.
    const char* valueRule;
    EnablePassing enable;
    /// The place among enable's words: its usage's and the passed-on arguments' order.
    std::uint8_t enableOrder;
    /// The value enable takes with it (nullptr for none: --record's folder is enable's own).
    const char* enableValueName;
    const char* enableHelp; ///< trackwatch-autostart's usage text for it
};

/// The rows, for a range-for.
struct OptionWordRows {
    const OptionWord* first;
    std::size_t count;
    const OptionWord* begin() const { return first; }
    const OptionWord* end() const { return first + count; }
};

/// trackwatch's option words, in the order of its --help.
OptionWordRows optionWords();

/// The row of `word` exactly as typed; nullptr for none.
const OptionWord* findOptionWord(std::string_view word);

const OptionWord& optionWord(OptionWordId id);

/// The rows enable passes on (Always and Asked), in enable's order, ending in nullptr.
const OptionWord* const* enableOptionWords();

// The interval, trackwatch's one argument without a word, in milliseconds: anything shorter
// polls at the shortest, and longer than the longest is no interval anyone means (trackwatch
// says so and keeps it; enable refuses it).
constexpr std::uint32_t kMinPollIntervalMs = 200;
constexpr std::uint32_t kLongestMeantIntervalMs = 60000;

/// Whether `word` is a help word of a Windows user's, "/?", which every program takes as -h.
bool isWindowsHelpWord(std::string_view word);

/// For a word other programs use where trackwatch has a way of its own (`--port`: `--osc`;
/// `--interval`: the interval is a number alone), what to point at, as " (...)" for the end of
/// the unknown option's line; "" for any other word. `next` is the argument after it (nullptr
/// for none), whose number the interval's example shows. Both programs point at trackwatch's own
/// command line, where the interval is read.
std::string foreignWordHint(std::string_view word, const char* next);
