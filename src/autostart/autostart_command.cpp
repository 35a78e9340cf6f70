/*
 * Turns the words typed after the program's name into an AutostartCommand, or into one line saying
 * what is wrong with them, and builds the usage text. parseAutostartCommand looks for a help
 * request first, then matches the first word against the command table, and hands enable's
 * remaining words to readEnableWords. The same tables drive both the matching and the usage lines,
 * while separate word lists feed the suggestions for mistyped words. Nothing here registers
 * anything or touches a file.
 */
#include "autostart/autostart_command.h"

#include "option_suggestion.h"
#include "osc/osc_destination.h"

#include <cstring>
#include <optional>

namespace {

// A row added here is accepted by the parser and listed in the usage at once, in this order; the
// suggestion lists, the synopsis and the "no command before" message name the commands separately.
const struct {
    const char* word;
    AutostartAction action;
    const char* help;
} kCommands[] = {
    {"enable", AutostartAction::Enable,
     "register trackwatch with the OpenVR runtime and let the runtime start it"},
    {"disable", AutostartAction::Disable, "stop the runtime from starting it and remove it"},
    {"status", AutostartAction::Status, "show what the runtime has registered"},
    {"repair", AutostartAction::Repair,
     "register the trackwatch in this folder instead, with the registered arguments"},
    {"--help", AutostartAction::Help, "show this text (also -h)"},
    {"--version", AutostartAction::Version, "show the version"},
};

/// The words `enable` passes on to trackwatch, besides the interval.
const struct {
    const char* word;
    const char* value; ///< the value's name for the usage; nullptr for a word alone
    const char* help;
} kEnableOptions[] = {
    {"--slot-params", nullptr, "start trackwatch with --slot-params"},
    {"--record", nullptr, "start trackwatch with --record and the per-user sessions folder"},
    {"--osc", "HOST:PORT", "start trackwatch with --osc HOST:PORT"},
    {"--battery", nullptr, "start trackwatch with --battery"},
    {"--haptics", nullptr, "start trackwatch with --haptics"},
    {"--notify", nullptr, "start trackwatch with --notify"},
};

/// Every word that begins with a dash and means something here, for "did you mean".
const char* const kOptionWords[] = {"--help", "--version", "--slot-params", "--record",
                                    "--osc", "--battery", "--haptics", "--notify",
                                    nullptr};
// The closing nullptr takes the place of a count, as in kOptionWords.
const char* const kCommandWords[] = {"enable", "disable", "status", "repair", nullptr};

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
    // Walks up to the nullptr, so a list without it would be read past its end.
    for (const char* const* known = kOptionWords; *known; ++known)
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

std::string unknownOption(const std::string& word)
{
    return withSuggestion("unknown option " + word, word, kOptionWords);
}

/// Reads enable's words from `arguments[2]` on; false with `problem` set at the first wrong one.
bool readEnableWords(const std::vector<std::string>& arguments, AutostartCommand& command,
                     std::string& problem)
{
    // One flag for each row of kEnableOptions, under the same index, so a repeated word is caught
    // even where setting its field twice would do no harm.
    bool given[std::size(kEnableOptions)] = {};
    for (std::size_t i = 2; i < arguments.size(); ++i) {
        const std::string& word = arguments[i];
        std::size_t option = 0;
        // Ends at the matching row, or at the table's size when the word is not an option of
        // enable.
        while (option < std::size(kEnableOptions) && word != kEnableOptions[option].word)
            ++option;
        if (option < std::size(kEnableOptions)) {
            if (given[option]) {
                problem = word + " is given twice";
                return false;
            }
            given[option] = true;
            // A new row in kEnableOptions needs a branch here too; without one the word would be
            // accepted and have no effect.
            if (word == "--slot-params") {
                command.slotParams = true;
            } else if (word == "--record") {
                command.record = true;
            } else if (word == "--battery") {
                command.battery = true;
            } else if (word == "--haptics") {
                command.haptics = true;
            } else if (word == "--notify") {
                command.notify = true;
            } else if (word == "--osc") {
                // Checked before the index moves on, since --osc may be the last word.
                if (i + 1 == arguments.size()) {
                    problem = "--osc needs HOST:PORT after it";
                    return false;
                }
                // Moving i on consumes the address, so the loop does not judge it as a word of its
                // own.
                const std::string& text = arguments[++i];
                const std::optional<OscDestination> destination = parseOscDestination(text);
                if (!destination) {
                    problem = "--osc takes HOST:PORT (an IPv4 address or localhost, a port from "
                              "1 to 65535), not " + text;
                    return false;
                }
                // Stores the text made from the parsed destination, not the word as typed.
                command.osc = oscDestinationText(*destination);
            }
            continue;
        }
        // Has to come before the unknown-option check, which would otherwise reject the word
        // without saying why.
        if (word == "--exit-with-runtime") {
            problem = "enable always passes --exit-with-runtime on; leave it out";
            return false;
        }
        if (isIntervalWord(word)) {
            // An empty interval can stand for "none yet" because isIntervalWord never accepts an
            // empty word. For "enable 200 500" the message names both numbers.
            if (!command.interval.empty()) {
                problem = "enable takes one interval, not " + command.interval + " and " + word;
                return false;
            }
            command.interval = word;
            continue;
        }
        // Only two dashes make an unknown option; a word such as "-x" falls through to the last
        // message.
        if (word.rfind("--", 0) == 0 && !isOptionWord(word)) {
            problem = unknownOption(word);
            return false;
        }
        // Enable's own options were handled above and --help before this function was called, so
        // this is for words like --version.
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

bool parseAutostartCommand(const std::vector<std::string>& arguments, AutostartCommand& command,
                           std::string& problem)
{
    // Clears what an earlier call left behind. After a failure the command may be partly filled,
    // so its fields count only when the result is true.
    command = AutostartCommand{};
    problem.clear();
    // Asking for help anywhere is asking for help, also after a command or a wrong word.
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        // Since every word is looked at, "enable --osc --help" asks for help instead of
        // complaining about the address.
        if (arguments[i] == "--help" || arguments[i] == "-h") {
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
        // Three cases: "--recrod" is an unknown option, "--record" or "200" is a good word with
        // its command missing, and "enabel" is a mistyped command.
        if (first.rfind("--", 0) == 0 && !isOptionWord(first))
            problem = unknownOption(first);
        else if (first[0] == '-' || isIntervalWord(first))
            problem = "no command before " + first + " (enable, disable, status or repair)";
        else
            problem = withSuggestion("unknown command " + first, first, kCommandWords);
        return false;
    }
    if (command.action == AutostartAction::Enable)
        return readEnableWords(arguments, command, problem);
    // Every command but enable ends here, --version included; only the first extra word is
    // reported.
    if (arguments.size() > 2) {
        const std::string& extra = arguments[2];
        if (extra.rfind("--", 0) == 0 && !isOptionWord(extra))
            problem = unknownOption(extra);
        else
            problem = first + " takes no more words, not " + extra;
        return false;
    }
    return true;
}

std::string autostartUsage()
{
    std::string usage =
        "usage: trackwatch-autostart enable [interval_ms] [--slot-params] [--record]\n"
        "                                   [--osc HOST:PORT] [--battery] [--haptics]\n"
        "                                   [--notify]\n"
        "       trackwatch-autostart disable | status | repair | --help | --version\n\n";
    // Writes one usage row: two spaces, the word, padding, then the help text.
    auto line = [&usage](const std::string& word, const char* help) {
        usage += "  ";
        usage += word;
        // Help starts 17 characters after the word does: "enable" gets 11 spaces and "--osc
        // HOST:PORT" gets 2. Words of 16 or more get a single space, so beyond 16 the column
        // shifts.
        usage.append(word.size() < 16 ? 17 - word.size() : 1, ' ');
        usage += help;
        usage += '\n';
    };
    for (const auto& entry : kCommands)
        line(entry.word, entry.help);
    usage += "\nenable's words, in any order:\n";
    line("interval_ms", "the interval trackwatch polls at (default 200)");
    for (const auto& option : kEnableOptions)
        line(option.value ? std::string(option.word) + " " + option.value : option.word,
             option.help);
    return usage;
}
