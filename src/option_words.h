#pragma once

#include <cstddef>
#include <cstdint>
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
    Record,
    Osc,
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
