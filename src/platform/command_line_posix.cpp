/*
 * Copies main's arguments unchanged and leaves the console's encoding and selection alone.
 */
#include "platform/command_line.h"

std::vector<std::string> utf8Arguments(int argc, const char* const* argv)
{
    return std::vector<std::string>(argv, argv + argc);
}

void useUtf8Console() {}

void stopConsoleSelection() {}

void restoreConsoleSelection() {}
