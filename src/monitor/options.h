#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

/// What the command line asks for. Without option words this is exactly the interval argument:
/// every other field keeps its default.
struct Options {
    std::uint32_t intervalMs = 0;
    bool exitWithRuntime = false;
    bool slotParams = false;
    bool record = false;
    std::string recordPath;
    bool showHelp = false;
    bool showVersion = false;
    /// Set when the command line cannot be used as it stands (an option word without its value).
    std::string error;
};

/// Reads the option words of the table in options.cpp wherever they stand; the first argument
/// that is not an option word (nor an option's value) is the interval, read as it always was.
/// Anything else, unknown words starting with "--" included, is ignored as before.
Options parseCommandLine(int argc, const char* const* argv);

/// The usage text: every option word with a line on each.
void printUsage(std::FILE* stream);
