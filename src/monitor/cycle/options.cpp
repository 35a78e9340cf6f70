#include "monitor/cycle/options.h"

#include "monitor/cycle/interval.h"
#include "option_suggestion.h"
#include "option_words.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <optional>

namespace {

/// Takes the word (and its value) into `options`; false when the value cannot be used.
bool apply(Options& options, OptionWordId id, const char* value)
{
    switch (id) {
    case OptionWordId::ExitWithRuntime:
        return options.exitWithRuntime = true;
    case OptionWordId::SlotParams:
        return options.slotParams = true;
    case OptionWordId::Battery:
        return options.battery = true;
    case OptionWordId::Haptics:
        return options.haptics = true;
    case OptionWordId::Notify:
        return options.notify = true;
    case OptionWordId::Missing:
        return options.missing = true;
    case OptionWordId::Record:
        options.record = true;
        options.recordPath = value;
        return true;
    case OptionWordId::Osc: {
        const std::optional<OscDestination> destination = parseOscDestination(value);
        if (destination)
            options.osc = *destination;
        return destination.has_value();
    }
    case OptionWordId::AvatarCheck:
        return options.avatarCheck = true;
    case OptionWordId::OscQuery:
        options.oscQuery = parseOscDestination(value);
        return options.oscQuery.has_value();
    case OptionWordId::Log:
        options.log = true;
        options.logPath = value;
        return true;
    case OptionWordId::Help:
        return options.showHelp = true;
    case OptionWordId::Version:
        return options.showVersion = true;
    }
    return false;
}

/// What a value must look like, for the line that says it does not.
const char* valueRule(const OptionWord& option)
{
    return option.valueRule != nullptr ? option.valueRule : option.valueName;
}

const OptionWord* findOptionWord(const char* argument)
{
    // The short form every command-line user tries first.
    if (std::strcmp(argument, "-h") == 0)
        argument = "--help";
    return ::findOptionWord(argument);
}

bool looksLikeOption(const char* argument)
{
    return std::strncmp(argument, "--", 2) == 0 && argument[2] != '\0';
}

/// A word meant as an option that is none: "--slot-param", but also "-help", "-v" (one dash
/// and a letter, where "-1" stays a number).
bool looksMeantAsOption(const char* argument)
{
    const bool oneDashAndLetter =
        argument[0] == '-' && std::isalpha(static_cast<unsigned char>(argument[1])) != 0;
    return looksLikeOption(argument) || oneDashAndLetter;
}

/// `next` is the argument after it, nullptr for none.
std::string unknownOptionLine(const char* argument, const char* next)
{
    const std::string hint = foreignWordHint(argument, next);
    if (!hint.empty())
        return std::string("unknown option ") + argument + hint;
    const OptionWordRows rows = optionWords();
    std::vector<const char*> words;
    words.reserve(rows.count + 1);
    for (const OptionWord& option : rows)
        words.push_back(option.word);
    words.push_back(nullptr);
    std::string line = std::string("unknown option ") + argument;
    if (const char* closest = suggestedOptionWord(argument, words.data()))
        line += std::string(" (did you mean ") + closest + "?)";
    return line;
}

/// The help's width: a terminal's 80 columns.
constexpr std::size_t kUsageWidth = 80;
/// Where each option's text begins, after two spaces and the word's column.
constexpr std::size_t kHelpColumn = 25;

/// Appends `help` from kHelpColumn on, its words wrapped to kUsageWidth under their first.
void appendWrapped(std::string& text, std::string_view help)
{
    std::size_t column = kHelpColumn - 1;
    while (!help.empty()) {
        const std::size_t end = std::min(help.find(' '), help.size());
        const std::string_view word = help.substr(0, end);
        help.remove_prefix(std::min(end + 1, help.size()));
        if (column + 1 + word.size() > kUsageWidth && column >= kHelpColumn) {
            text += '\n';
            text.append(kHelpColumn - 1, ' ');
            column = kHelpColumn - 1;
        }
        text += ' ';
        text += word;
        column += 1 + word.size();
    }
    text += '\n';
}

} // namespace

Options parseCommandLine(int argc, const char* const* argv)
{
    Options options;
    const char* intervalArgument = nullptr;
    for (int i = 1; i < argc; ++i) {
        // A Windows user's "/?" asks for help where it stands; as an option's value it stays
        // what it was.
        const OptionWord* option = isWindowsHelpWord(argv[i]) ? &optionWord(OptionWordId::Help)
                                                              : findOptionWord(argv[i]);
        if (option == nullptr) {
            if (looksMeantAsOption(argv[i]))
                options.warnings.push_back(
                    unknownOptionLine(argv[i], i + 1 < argc ? argv[i + 1] : nullptr));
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
        if (!apply(options, option->id, value))
            options.error = std::string(option->word) + " needs " + valueRule(*option) +
                            ", not " + value;
    }
    options.intervalMs = pollIntervalFromArgument(intervalArgument);
    if (options.oscQuery && !options.avatarCheck)
        options.warnings.push_back("--oscquery is read only with --avatar-check");
    // Kept as the rule reads it, but said: "-5" is 4294967291 ms, which nobody means.
    if (options.intervalMs > kLongestMeantIntervalMs)
        options.warnings.push_back(std::string("interval ") + intervalArgument + " is " +
                                   std::to_string(options.intervalMs) +
                                   " ms between polls, over a minute");
    return options;
}

std::string usageText()
{
    std::string text = "Usage: trackwatch [interval_ms] [option...]\n"
                       "\n"
                       "Watches the OpenVR runtime's controllers and trackers and sends the lost body\n"
                       "parts to 127.0.0.1:9000 (or --osc's) as the OSC parameter\n"
                       "/avatar/parameters/OSClstrk.\n"
                       "interval_ms: the poll interval, 200 (the default) to 60000; less means 200.\n"
                       "\n"
                       "Options:\n";
    for (const OptionWord& option : optionWords()) {
        std::string left = option.word;
        if (option.valueName) {
            left += ' ';
            left += option.valueName;
        }
        char line[64];
        std::snprintf(line, sizeof line, "  %-22s", left.c_str());
        text += line;
        appendWrapped(text, option.help);
    }
    return text;
}
