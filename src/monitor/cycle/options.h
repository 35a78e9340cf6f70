#pragma once

#include "osc/osc_destination.h"

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

/// What the command line asks for. Without option words this is exactly the interval argument:
/// every other field keeps its default.
struct Options {
    std::uint32_t intervalMs = 0;
    bool exitWithRuntime = false;
    bool slotParams = false;
    bool battery = false;
    bool haptics = false;
    bool notify = false;
    bool missing = false;
    bool record = false;
    std::string recordPath;
    bool log = false;
    std::string logPath;
    OscDestination osc = kDefaultOscDestination;
    bool avatarCheck = false;
    /// --oscquery: the HTTP server the avatar check reads, with no search (read as --osc's
    /// destination is).
    std::optional<OscDestination> oscQuery;
    bool showHelp = false;
    bool showVersion = false;
    /// Lines for standard error that do not stop the program: a word that looks like an option
    /// but is none, with the closest option word when one is near.
    std::vector<std::string> warnings;
    /// Set when the command line cannot be used as it stands (an option word without its value,
    /// or with one it cannot take).
    std::string error;
};

/// Reads the option words (option_words.h) wherever they stand. The first argument
/// that is neither an option word nor an option's value is the interval, read by
/// pollIntervalFromArgument: a word like "--foo" too, which also gets a warning. Further
/// arguments that are no option words are left unread.
Options parseCommandLine(int argc, const char* const* argv);

/// The usage text: every option word with a line on each.
std::string usageText();
