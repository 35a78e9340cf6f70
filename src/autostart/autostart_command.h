#pragma once

#include "option_words.h"

#include <string>
#include <vector>

enum class AutostartAction { Enable, Disable, Status, Repair, Help, Version };

/// An option word enable passes on, with its value (`HOST:PORT` as trackwatch reads it back;
/// "" for a word without one).
struct PassedWord {
    OptionWordId id;
    std::string value;
};

/// What one run of trackwatch-autostart is asked to do.
struct AutostartCommand {
    AutostartAction action = AutostartAction::Status;
    std::string interval; ///< the interval word as typed; empty when none was given
    /// enable's option words (EnablePassing::Asked), each once, in the order given.
    std::vector<PassedWord> words;

    bool has(OptionWordId id) const;
    /// The value given with the word, as trackwatch reads it back; "" when none was given.
    std::string valueOf(OptionWordId id) const;
};

/// Reads `trackwatch-autostart <command> [words]` from the UTF-8 arguments, the program's name
/// first: `enable` takes an interval and the option words in any order, each at most once;
/// `status` takes `--oscquery HOST:PORT` for its avatar check; `disable` and `repair` take
/// nothing more; `--help` (`-h`) anywhere asks for the
/// usage. Returns false for a wrong or missing command, with `problem` saying in one line what
/// was wrong (without the program's name or a line end).
bool parseAutostartCommand(const std::vector<std::string>& arguments, AutostartCommand& command,
                           std::string& problem);

/// The usage text, with a line on every command and option word.
std::string autostartUsage();
