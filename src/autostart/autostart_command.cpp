#include "autostart/autostart_command.h"

#include <cstring>

namespace {

const struct {
    const char* word;
    AutostartAction action;
    const char* help;
} kCommands[] = {
    {"enable", AutostartAction::Enable,
     "register trackwatch with the OpenVR runtime and let the runtime start it"},
    {"disable", AutostartAction::Disable, "stop the runtime from starting it and remove it"},
    {"status", AutostartAction::Status, "show what the runtime has registered"},
    {"--help", AutostartAction::Help, "show this text"},
};

/// The words `enable` passes on to trackwatch, besides the interval.
const struct {
    const char* word;
    bool AutostartCommand::*flag;
    const char* help;
} kEnableOptions[] = {
    {"--slot-params", &AutostartCommand::slotParams,
     "start trackwatch with --slot-params"},
    {"--record", &AutostartCommand::record,
     "start trackwatch with --record and the per-user sessions folder"},
};

/// An optional sign and decimal digits: what trackwatch reads as its interval.
bool isIntervalWord(const char* word)
{
    if (*word == '+' || *word == '-')
        ++word;
    if (*word == '\0')
        return false;
    for (; *word; ++word)
        if (*word < '0' || *word > '9')
            return false;
    return true;
}

bool readEnableWord(const char* word, AutostartCommand& command)
{
    for (const auto& option : kEnableOptions) {
        if (std::strcmp(word, option.word) == 0) {
            if (command.*option.flag)
                return false;
            command.*option.flag = true;
            return true;
        }
    }
    if (!isIntervalWord(word) || !command.interval.empty())
        return false;
    command.interval = word;
    return true;
}

} // namespace

bool parseAutostartCommand(int argc, const char* const* argv, AutostartCommand& command)
{
    command = AutostartCommand{};
    if (argc < 2)
        return false;
    bool known = false;
    for (const auto& entry : kCommands) {
        if (std::strcmp(argv[1], entry.word) == 0) {
            command.action = entry.action;
            known = true;
        }
    }
    if (!known)
        return false;
    if (command.action != AutostartAction::Enable)
        return argc == 2;
    for (int i = 2; i < argc; ++i)
        if (!readEnableWord(argv[i], command))
            return false;
    return true;
}

std::string autostartUsage()
{
    std::string usage =
        "usage: trackwatch-autostart enable [interval_ms] [--slot-params] [--record]\n"
        "       trackwatch-autostart disable | status | --help\n\n";
    auto line = [&usage](const char* word, const char* help) {
        usage += "  ";
        usage += word;
        const std::size_t length = std::strlen(word);
        usage.append(length < 16 ? 17 - length : 1, ' ');
        usage += help;
        usage += '\n';
    };
    for (const auto& entry : kCommands)
        line(entry.word, entry.help);
    usage += "\nenable's words, in any order:\n";
    line("interval_ms", "the interval trackwatch polls at (default 200)");
    for (const auto& option : kEnableOptions)
        line(option.word, option.help);
    return usage;
}
