#pragma once

#include <string>

enum class AutostartAction { Enable, Disable, Status, Help };

/// What one run of trackwatch-autostart is asked to do.
struct AutostartCommand {
    AutostartAction action = AutostartAction::Status;
    std::string interval; ///< the interval word as typed; empty when none was given
    bool slotParams = false;
    bool record = false;
};

/// Reads `trackwatch-autostart <command> [words]`: `enable` takes an interval and the option
/// words in any order, each at most once; `disable` and `status` take nothing more. Returns
/// false for a wrong or missing command.
bool parseAutostartCommand(int argc, const char* const* argv, AutostartCommand& command);

/// The usage text, with a line on every command and option word.
std::string autostartUsage();
