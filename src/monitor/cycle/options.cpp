#include "monitor/cycle/options.h"

#include "monitor/cycle/interval.h"
#include "option_suggestion.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <optional>

namespace {

struct OptionWord {
    const char* word;
    const char* valueName; ///< nullptr for a word that takes no value
    const char* help;
    /// Takes the word (and its value); false when the value cannot be used.
    bool (*apply)(Options&, const char* value);
};

const OptionWord kOptionWords[] = {
    {"--exit-with-runtime", nullptr,
     "end (as Ctrl+C does, without its notice) when the OpenVR runtime quits",
     [](Options& options, const char*) { return options.exitWithRuntime = true; }},
    {"--slot-params", nullptr,
     "also send one Bool parameter per body part, /avatar/parameters/OSClstrk/<Slot>",
     [](Options& options, const char*) { return options.slotParams = true; }},
    {"--battery", nullptr,
     "warn of low batteries and send each body part's battery level",
     [](Options& options, const char*) { return options.battery = true; }},
    {"--haptics", nullptr,
     "vibrate the hand controllers when a body part stays lost, a device is switched off or a\n"
     "                         battery runs low",
     [](Options& options, const char*) { return options.haptics = true; }},
    {"--notify", nullptr,
     "show the same moments as notifications in the headset",
     [](Options& options, const char*) { return options.notify = true; }},
    {"--record", "PATH",
     "write a session record (JSON Lines): into a new file if PATH is a folder or does not end\n"
     "                         in .jsonl (the folder is created), else to PATH, appended to",
     [](Options& options, const char* value) {
         options.record = true;
         options.recordPath = value;
         return true;
     }},
    {"--osc", "HOST:PORT",
     "send to HOST:PORT (an IPv4 address or localhost) instead of 127.0.0.1:9000",
     [](Options& options, const char* value) {
         const std::optional<OscDestination> destination = parseOscDestination(value);
         if (destination)
             options.osc = *destination;
         return destination.has_value();
     }},
    {"--log", "PATH", "also write every line shown to the file PATH, appended to",
     [](Options& options, const char* value) {
         options.log = true;
         options.logPath = value;
         return true;
     }},
    {"--help", nullptr, "show this text and exit",
     [](Options& options, const char*) { return options.showHelp = true; }},
    {"--version", nullptr, "show the version and exit",
     [](Options& options, const char*) { return options.showVersion = true; }},
};

/// What a value must look like, for the line that says it does not.
const char* valueRule(const OptionWord& option)
{
    if (std::strcmp(option.word, "--osc") == 0)
        return "HOST:PORT, an IPv4 address or localhost and a port 1-65535";
    return option.valueName;
}

const OptionWord* findOptionWord(const char* argument)
{
    // The short form every command-line user tries first.
    if (std::strcmp(argument, "-h") == 0)
        argument = "--help";
    for (const OptionWord& option : kOptionWords)
        if (std::strcmp(argument, option.word) == 0)
            return &option;
    return nullptr;
}

bool looksLikeOption(const char* argument)
{
    return std::strncmp(argument, "--", 2) == 0 && argument[2] != '\0';
}

/// A word meant as an option that is none: "--slot-param", but also "-help", "-v" (one dash
/// and a letter, where "-1" stays a number) and the Windows user's "/?".
bool looksMeantAsOption(const char* argument)
{
    const bool oneDashAndLetter =
        argument[0] == '-' && std::isalpha(static_cast<unsigned char>(argument[1])) != 0;
    return looksLikeOption(argument) || oneDashAndLetter || std::strcmp(argument, "/?") == 0;
}

std::string unknownOptionLine(const char* argument)
{
    const char* words[std::size(kOptionWords) + 1] = {};
    std::size_t count = 0;
    for (const OptionWord& option : kOptionWords)
        words[count++] = option.word;
    std::string line = std::string("unknown option ") + argument;
    if (const char* closest = suggestedOptionWord(argument, words))
        line += std::string(" (did you mean ") + closest + "?)";
    return line;
}

} // namespace

Options parseCommandLine(int argc, const char* const* argv)
{
    Options options;
    const char* intervalArgument = nullptr;
    for (int i = 1; i < argc; ++i) {
        const OptionWord* option = findOptionWord(argv[i]);
        if (option == nullptr) {
            if (looksMeantAsOption(argv[i]))
                options.warnings.push_back(unknownOptionLine(argv[i]));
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
            value = argv[++i];
            // `--record --slot-params` is a forgotten path, not a file named --slot-params.
            if (findOptionWord(value) != nullptr || looksLikeOption(value)) {
                options.error = std::string(option->word) + " needs " + option->valueName +
                                ", not the option word " + value;
                continue;
            }
        }
        if (!option->apply(options, value))
            options.error = std::string(option->word) + " needs " + valueRule(*option) +
                            ", not " + value;
    }
    options.intervalMs = pollIntervalFromArgument(intervalArgument);
    return options;
}

std::string usageText()
{
    std::string text = "Usage: trackwatch [interval_ms] [option...]\n"
                       "\n"
                       "Watches the OpenVR runtime's controllers and trackers and sends the lost body\n"
                       "parts to 127.0.0.1:9000 (or --osc's) as the OSC parameter\n"
                       "/avatar/parameters/OSClstrk.\n"
                       "interval_ms: the poll interval, at least 200 (the default).\n"
                       "\n"
                       "Options:\n";
    for (const OptionWord& option : kOptionWords) {
        std::string left = option.word;
        if (option.valueName) {
            left += ' ';
            left += option.valueName;
        }
        char line[512];
        std::snprintf(line, sizeof line, "  %-22s %s\n", left.c_str(), option.help);
        text += line;
    }
    return text;
}
