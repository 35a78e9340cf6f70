#pragma once

#include <string>
#include <vector>

/// The program's arguments in UTF-8, the program's name first. On Windows they are read from
/// the wide command line, since main's narrow ones are in the ANSI code page and lose every
/// letter outside it; elsewhere they are main's own.
std::vector<std::string> utf8Arguments(int argc, const char* const* argv);

/// Makes text written to standard output and standard error reach a console as UTF-8, so that
/// paths print as they are named. Does nothing where the console already takes UTF-8.
void useUtf8Console();

/// Turns off the console's QuickEdit selection, which holds every write to the console while
/// text is selected; restoreConsoleSelection (also run at exit) puts the user's setting back.
/// Nothing without a console, or where there is no such mode.
void stopConsoleSelection();
void restoreConsoleSelection();
