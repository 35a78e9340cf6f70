/*
 * Converts the wide command line to UTF-8 and sets the console's output to the same encoding.
 * Stopping selection saves the previous input mode in two globals, which the restore reads, at
 * exit or sooner.
 */
#include "platform/command_line.h"

#include <windows.h>

#include <shellapi.h>

#include <cstdlib>

namespace {

std::string toUtf8(const wchar_t* text)
{
    // With length -1 the size counts the terminator: "abc" gives 4, an empty text 1, a failure 0.
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1)
        return {};
    std::string utf8(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8.data(), size, nullptr, nullptr);
    utf8.pop_back(); // the terminator
    return utf8;
}

} // namespace

std::vector<std::string> utf8Arguments(int argc, const char* const* argv)
{
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr)
        return std::vector<std::string>(argv, argv + argc);
    std::vector<std::string> arguments;
    arguments.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        arguments.push_back(toUtf8(wide[i]));
    // The array and its strings are one block, so this single call frees both.
    LocalFree(wide);
    return arguments;
}

void useUtf8Console()
{
    SetConsoleOutputCP(CP_UTF8);
}

namespace {

DWORD gInputMode = 0;
bool gInputModeChanged = false;

} // namespace

void stopConsoleSelection()
{
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode = 0;
    if (!GetConsoleMode(input, &mode) || (mode & ENABLE_QUICK_EDIT_MODE) == 0)
        return;
    // The console heeds a change to the QuickEdit bit only when ENABLE_EXTENDED_FLAGS comes with
    // it.
    if (!SetConsoleMode(input, (mode & ~ENABLE_QUICK_EDIT_MODE) | ENABLE_EXTENDED_FLAGS))
        return;
    gInputMode = mode;
    gInputModeChanged = true;
    std::atexit(restoreConsoleSelection);
}

void restoreConsoleSelection()
{
    if (gInputModeChanged)
        SetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), gInputMode | ENABLE_EXTENDED_FLAGS);
}
