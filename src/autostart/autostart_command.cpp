#include "autostart/autostart_command.h"

#include "option_suggestion.h"
#include "osc/osc_destination.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

namespace {

const struct {
    const char* word;
    AutostartAction action;
    const char* help;
} kCommands[] = {
    {"enable", AutostartAction::Enable,
     "let the OpenVR runtime start trackwatch (registers it)"},
    {"disable", AutostartAction::Disable, "stop the runtime from starting it and remove it"},
    {"status", AutostartAction::Status,
     "show what is registered, and if an avatar application answers"},
    {"repair", AutostartAction::Repair,
     "register the trackwatch here instead, keeping its arguments"},
    {"--help", AutostartAction::Help, "show this text (also -h and /?)"},
    {"--version", AutostartAction::Version, "show the version"},
};

// The closing nullptr takes the place of a count, as in kOptionWords.
const char* const kCommandWords[] = {"enable", "disable", "status", "repair", nullptr};

/// The usage's width, which its enable line's words wrap to.
constexpr std::size_t kUsageWidth = 80;

/// Every word that begins with a dash and means something here, for "did you mean": the
/// commands' and those enable passes on when asked.
const std::vector<const char*>& optionWordList()
{
    static const std::vector<const char*> kWords = [] {
        std::vector<const char*> words;
        for (const auto& entry : kCommands)
            if (entry.word[0] == '-')
                words.push_back(entry.word);
        for (const OptionWord* const* option = enableOptionWords(); *option; ++option)
            if ((*option)->enable == EnablePassing::Asked)
                words.push_back((*option)->word);
        words.push_back(nullptr);
        return words;
    }();
    return kWords;
}

/// An optional sign and decimal digits. trackwatch itself reads more as an interval (like C's
/// atoi: "1500ms" is 1500, "x" is 0), but what goes into the manifest is only what was plainly
/// meant as a number.
bool isIntervalWord(const std::string& word)
{
    // An empty word is fine here: word[0] is then the terminating zero, so i stays 0 and equals
    // the size.
    std::size_t i = word[0] == '+' || word[0] == '-' ? 1 : 0;
    // Turns away an empty word and a lone sign: "+" gives i = 1 with size 1.
    if (i == word.size())
        return false;
    for (; i < word.size(); ++i)
        if (word[i] < '0' || word[i] > '9')
            return false;
    return true;
}

bool isOptionWord(const std::string& word)
{
    for (const char* const* known = optionWordList().data(); *known; ++known)
        if (word == *known)
            return true;
    return false;
}

std::string withSuggestion(std::string text, const std::string& typed, const char* const* known)
{
    // With no close word the text comes back unchanged.
    if (const char* closest = closestWord(typed, known))
        text += std::string(" (did you mean ") + closest + "?)";
    return text;
}

/// `next` is the word after it, nullptr for none.
std::string unknownOption(const std::string& word, const char* next)
{
    const std::string hint = foreignWordHint(word, next);
    if (!hint.empty())
        return "unknown option " + word + hint;
    return withSuggestion("unknown option " + word, word, optionWordList().data());
}

/// A word said to be an unknown option: one with two dashes that is none of ours, or a word
/// another program uses for something of ours ("-p").
bool isUnknownOption(const std::string& word)
{
    return (word.rfind("--", 0) == 0 && !isOptionWord(word)) ||
           !foreignWordHint(word, nullptr).empty();
}

/// The word after `arguments[i]`, nullptr for none.
const char* wordAfter(const std::vector<std::string>& arguments, std::size_t i)
{
    return i + 1 < arguments.size() ? arguments[i + 1].c_str() : nullptr;
}

/// An interval enable passes on: digits alone, up to the longest anyone means. trackwatch
/// reads "-5" as 4294967291 ms; a registration should not hand it that.
bool isMeantInterval(const std::string& word)
{
    if (word.empty() || word.find_first_not_of("0123456789") != std::string::npos)
        return false;
    const std::size_t digits = word.size() - std::min(word.find_first_not_of('0'), word.size());
    return digits <= 5 && std::stoul(word) <= kLongestMeantIntervalMs;
}

/// The value given to enable with `option`, as trackwatch reads it back; false with `problem`
/// set when it is none the word takes.
bool readPassedValue(const OptionWord& option, const std::string& text, std::string& value,
                     std::string& problem)
{
    switch (option.id) {
    case OptionWordId::Osc:
    case OptionWordId::OscQuery: {
        const std::optional<OscDestination> destination = parseOscDestination(text);
        if (!destination) {
            problem = std::string(option.word) +
                      " takes HOST:PORT (an IPv4 address or localhost, a port from 1 to 65535), "
                      "not " + text;
            return false;
        }
        value = oscDestinationText(*destination);
        return true;
    }
    default:
        value = text;
        return true;
    }
}

/// Reads enable's words from `arguments[2]` on; false with `problem` set at the first wrong one.
bool readEnableWords(const std::vector<std::string>& arguments, AutostartCommand& command,
                     std::string& problem)
{
    for (std::size_t i = 2; i < arguments.size(); ++i) {
        const std::string& word = arguments[i];
        const OptionWord* option = findOptionWord(word);
        if (option != nullptr && option->enable == EnablePassing::Asked) {
            if (command.has(option->id)) {
                problem = word + " is given twice";
                return false;
            }
            PassedWord passed{option->id, {}};
            if (option->enableValueName != nullptr) {
                if (i + 1 == arguments.size()) {
                    problem = word + " needs " + option->enableValueName + " after it";
                    return false;
                }
                if (!readPassedValue(*option, arguments[++i], passed.value, problem))
                    return false;
            }
            command.words.push_back(std::move(passed));
            continue;
        }
        if (option != nullptr && option->enable == EnablePassing::Always) {
            problem = "enable always passes " + word + " on; leave it out";
            return false;
        }
        if (isIntervalWord(word)) {
            if (!isMeantInterval(word)) {
                problem = "interval " + word + " is not a number of milliseconds from " +
                          std::to_string(kMinPollIntervalMs) + " to " +
                          std::to_string(kLongestMeantIntervalMs) + "; nothing changed";
                return false;
            }
            if (!command.interval.empty()) {
                problem = "enable takes one interval, not " + command.interval + " and " + word;
                return false;
            }
            command.interval = word;
            continue;
        }
        if (isUnknownOption(word)) {
            problem = unknownOption(word, wordAfter(arguments, i));
            return false;
        }
        if (isOptionWord(word)) {
            problem = "enable takes no " + word + " after it";
            return false;
        }
        problem = "enable takes an interval (a whole number of milliseconds) and option words, "
                  "not " + word;
        return false;
    }
    return true;
}

} // namespace

bool AutostartCommand::has(OptionWordId id) const
{
    for (const PassedWord& word : words)
        if (word.id == id)
            return true;
    return false;
}

std::string AutostartCommand::valueOf(OptionWordId id) const
{
    for (const PassedWord& word : words)
        if (word.id == id)
            return word.value;
    return {};
}

bool parseAutostartCommand(const std::vector<std::string>& arguments, AutostartCommand& command,
                           std::string& problem)
{
    command = AutostartCommand{};
    problem.clear();
    // Asking for help anywhere is asking for help, also after a command or a wrong word.
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        if (arguments[i] == "--help" || arguments[i] == "-h" || isWindowsHelpWord(arguments[i])) {
            command.action = AutostartAction::Help;
            return true;
        }
    }
    if (arguments.size() < 2 || arguments[1].empty()) {
        problem = "no command given";
        return false;
    }
    const std::string& first = arguments[1];
    bool known = false;
    for (const auto& entry : kCommands) {
        if (first == entry.word) {
            command.action = entry.action;
            known = true;
        }
    }
    if (!known) {
        if (isUnknownOption(first))
            problem = unknownOption(first, wordAfter(arguments, 1));
        else if (first[0] == '-' || isIntervalWord(first))
            problem = "no command before " + first + " (enable, disable, status or repair)";
        else
            problem = withSuggestion("unknown command " + first, first, kCommandWords);
        return false;
    }
    if (command.action == AutostartAction::Enable)
        return readEnableWords(arguments, command, problem);
    // status may name the avatar application's OSCQuery server for its check.
    const OptionWord& oscQuery = optionWord(OptionWordId::OscQuery);
    if (command.action == AutostartAction::Status && arguments.size() > 2 &&
        arguments[2] == oscQuery.word) {
        PassedWord passed{OptionWordId::OscQuery, {}};
        if (arguments.size() == 3) {
            problem = std::string(oscQuery.word) + " needs " + oscQuery.enableValueName +
                      " after it";
            return false;
        }
        if (!readPassedValue(oscQuery, arguments[3], passed.value, problem))
            return false;
        command.words.push_back(std::move(passed));
        if (arguments.size() > 4) {
            problem = "status takes no more words, not " + arguments[4];
            return false;
        }
        return true;
    }
    if (arguments.size() > 2) {
        const std::string& extra = arguments[2];
        if (isUnknownOption(extra))
            problem = unknownOption(extra, wordAfter(arguments, 2));
        else
            problem = first + " takes no more words, not " + extra;
        return false;
    }
    return true;
}

std::string autostartUsage()
{
    // The enable line's words, wrapped under its first to fit 80 columns.
    std::string usage = "usage: trackwatch-autostart enable [interval_ms]";
    const std::size_t indent = std::string("usage: trackwatch-autostart enable ").size();
    std::size_t lineStart = 0;
    for (const OptionWord* const* option = enableOptionWords(); *option; ++option) {
        if ((*option)->enable != EnablePassing::Asked)
            continue;
        std::string word = std::string("[") + (*option)->word;
        if ((*option)->enableValueName != nullptr)
            word += std::string(" ") + (*option)->enableValueName;
        word += "]";
        if (usage.size() - lineStart + 1 + word.size() > kUsageWidth) {
            usage += '\n';
            lineStart = usage.size();
            usage.append(indent, ' ');
        } else {
            usage += ' ';
        }
        usage += word;
    }
    usage += "\n       trackwatch-autostart status [--oscquery HOST:PORT]\n"
             "       trackwatch-autostart disable | status | repair | --help | --version\n\n";
    auto line = [&usage](const std::string& word, const char* help) {
        usage += "  ";
        usage += word;
        usage.append(word.size() < 16 ? 17 - word.size() : 1, ' ');
        usage += help;
        usage += '\n';
    };
    for (const auto& entry : kCommands)
        line(entry.word, entry.help);
    usage += "\nenable's words, in any order:\n";
    line("interval_ms", "the interval trackwatch polls at, up to 60000 (default 200)");
    for (const OptionWord* const* option = enableOptionWords(); *option; ++option) {
        if ((*option)->enable != EnablePassing::Asked)
            continue;
        const char* value = (*option)->enableValueName;
        line(value ? std::string((*option)->word) + " " + value : (*option)->word,
             (*option)->enableHelp);
    }
    return usage;
}
