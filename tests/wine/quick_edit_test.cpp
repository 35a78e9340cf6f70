// Checks that the program turns the console's QuickEdit selection off while it runs and puts
// the user's setting back (src/platform/command_line_win32.cpp), on a console of its own, since
// the tests run the programs with pipes for their standard handles. Prints "quick edit: ok",
// or one line per failed check and exits 1.

#include "platform/command_line.h"

#include <windows.h>

#include <cstdio>
#include <cstring>

namespace {

HANDLE gReport = nullptr;
int gFailures = 0;

void say(const char* line)
{
    DWORD written = 0;
    WriteFile(gReport, line, static_cast<DWORD>(std::strlen(line)), &written, nullptr);
}

void check(bool ok, const char* what)
{
    if (!ok) {
        say("FAILED: ");
        say(what);
        say("\n");
        ++gFailures;
    }
}

DWORD inputMode()
{
    DWORD mode = 0;
    GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode);
    return mode;
}

} // namespace

int main()
{
    gReport = GetStdHandle(STD_OUTPUT_HANDLE);
    FreeConsole();
    if (!AllocConsole()) {
        say("FAILED: no console\n");
        return 1;
    }
    // AllocConsole gives the new console's handles only to standard handles that are unset.
    const HANDLE input = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                     0, nullptr);
    check(input != INVALID_HANDLE_VALUE, "the console's input opens");
    SetStdHandle(STD_INPUT_HANDLE, input);
    const DWORD users = ENABLE_QUICK_EDIT_MODE | ENABLE_EXTENDED_FLAGS | ENABLE_LINE_INPUT |
                        ENABLE_ECHO_INPUT | ENABLE_PROCESSED_INPUT;
    check(SetConsoleMode(input, users) != 0, "the user's mode can be set");
    check((inputMode() & ENABLE_QUICK_EDIT_MODE) != 0, "QuickEdit on before");

    stopConsoleSelection();
    const DWORD running = inputMode();
    check((running & ENABLE_QUICK_EDIT_MODE) == 0, "QuickEdit off while running");
    check((running & ENABLE_PROCESSED_INPUT) != 0, "Ctrl+C still processed while running");

    restoreConsoleSelection();
    check((inputMode() & ENABLE_QUICK_EDIT_MODE) != 0, "QuickEdit back at exit");

    if (gFailures != 0)
        return 1;
    say("quick edit: ok\n");
    return 0;
}
