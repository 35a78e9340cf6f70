/*
 * Turns the command line into Options and prints the usage text, both from one table of option
 * words. Parsing looks each argument up in the table and lets the entry's own function set its
 * field, while the usage text walks the same entries in order. A new option therefore needs just
 * one new entry to be both accepted and listed.
 */
#include "monitor/options.h"

#include "monitor/interval.h"

#include <cstring>

namespace {

struct OptionWord {
    const char* word;
    const char* valueName; ///< nullptr for a word that takes no value
    const char* help;
    // Gets nullptr for a word without a value. Being a plain function pointer, it takes only
    // lambdas that capture nothing.
    void (*apply)(Options&, const char* value);
};

const OptionWord kOptionWords[] = {
    {"--exit-with-runtime", nullptr,
     "end (as Ctrl+C does, without its notice) when the OpenVR runtime quits",
     [](Options& options, const char*) { options.exitWithRuntime = true; }},
    {"--slot-params", nullptr,
     "also send one Bool parameter per body part, /avatar/parameters/OSClstrk/<Slot>",
     [](Options& options, const char*) { options.slotParams = true; }},
    {"--record", "PATH",
     "write a session record (JSON Lines) to PATH, or to a new file in PATH if it is a folder",
     [](Options& options, const char* value) {
         options.record = true;
         options.recordPath = value;
     }},
    {"--help", nullptr, "show this text and exit",
     [](Options& options, const char*) { options.showHelp = true; }},
    {"--version", nullptr, "show the version and exit",
     [](Options& options, const char*) { options.showVersion = true; }},
};

const OptionWord* findOptionWord(const char* argument)
{
    for (const OptionWord& option : kOptionWords)
        if (std::strcmp(argument, option.word) == 0)
            return &option;
    return nullptr;
}

} // namespace

Options parseCommandLine(int argc, const char* const* argv)
{
    Options options;
    const char* intervalArgument = nullptr;
    for (int i = 1; i < argc; ++i) {
        const OptionWord* option = findOptionWord(argv[i]);
        if (option == nullptr) {
            // The first argument that is no option word becomes the interval, wherever it stands:
            // "--record out 500" and "500 --record out" give the same result.
            if (intervalArgument == nullptr)
                intervalArgument = argv[i];
            continue;
        }
        const char* value = nullptr;
        if (option->valueName != nullptr) {
            if (i + 1 >= argc) {
                options.error = std::string(option->word) + " needs " + option->valueName;
                continue;
            }
            // Moves past the value so the loop does not look it up as a word; whatever follows is
            // taken, even another option word.
            value = argv[++i];
        }
        option->apply(options, value);
    }
    // Still nullptr when no interval was given.
    options.intervalMs = pollIntervalFromArgument(intervalArgument);
    return options;
}

void printUsage(std::FILE* stream)
{
    std::fputs("Usage: trackwatch [interval_ms] [option...]\n"
               "\n"
               "Watches the OpenVR runtime's controllers and trackers and sends the lost body\n"
               "parts to 127.0.0.1:9000 as the OSC parameter /avatar/parameters/OSClstrk.\n"
               "interval_ms: the poll interval, at least 200 (the default).\n"
               "\n"
               "Options:\n",
               stream);
    for (const OptionWord& option : kOptionWords) {
        std::string left = option.word;
        if (option.valueName) {
            left += ' ';
            left += option.valueName;
        }
        // Pads to 22 columns so the help texts line up; the longest entry, --exit-with-runtime,
        // takes 19.
        std::fprintf(stream, "  %-22s %s\n", left.c_str(), option.help);
    }
}
