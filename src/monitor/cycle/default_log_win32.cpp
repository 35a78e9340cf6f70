#include "monitor/cycle/default_log.h"

#include "console_output.h"
#include "platform/user_folders.h"

#include <windows.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace {

namespace fs = std::filesystem;

/// A log this long at start is moved aside, so the log stays small however long it is used.
constexpr std::uintmax_t kLogKeptBytes = 1024 * 1024;

/// The other names tried, trackwatch-2.log to this, when the log itself cannot be opened.
constexpr int kLastOtherLog = 9;

/// Why a file operation failed, in the words a user can act on.
std::string reasonFor(DWORD error)
{
    switch (error) {
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return "another program holds it open";
    case ERROR_ACCESS_DENIED:
        return "Permission denied";
    default:
        return "Windows error " + std::to_string(error);
    }
}

/// Whether `file` can be opened to be appended to as the log opens it; when not, why.
bool canAppendTo(const fs::path& file, std::string& reason)
{
    const HANDLE handle =
        CreateFileW(file.c_str(), FILE_APPEND_DATA,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        reason = reasonFor(GetLastError());
        return false;
    }
    CloseHandle(handle);
    return true;
}

} // namespace

bool runsWithoutConsole()
{
    // The subsystem the image was linked for (-mwindows), read from its own header: the same
    // main serves both builds.
    const auto* image = reinterpret_cast<const unsigned char*>(GetModuleHandleW(nullptr));
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(image);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(image + dos->e_lfanew);
    return nt->OptionalHeader.Subsystem == IMAGE_SUBSYSTEM_WINDOWS_GUI;
}

bool openDefaultLog(std::string_view startLine)
{
    const fs::path state = userStateFolder();
    if (state.empty())
        return false;
    std::error_code error;
    const fs::path folder = state / L"trackwatch";
    fs::create_directories(folder, error);
    const fs::path log = folder / L"trackwatch.log";
    fs::path kept = log;
    kept += L".1";
    std::string notMoved;
    if (fs::file_size(log, error) > kLogKeptBytes && !error &&
        !MoveFileExW(log.c_str(), kept.c_str(), MOVEFILE_REPLACE_EXISTING)) // replaces an older one
        notMoved = reasonFor(GetLastError());

    std::string reason;
    if (canAppendTo(log, reason)) {
        if (!openConsoleLog(log.u8string(), startLine))
            return false;
        if (!notMoved.empty())
            printConsole(ConsoleStream::Log,
                         "trackwatch: this log is over 1 MiB and was not moved to %s: %s\n",
                         kept.u8string().c_str(), notMoved.c_str());
        return true;
    }
    // A windowless run is never without a log: the next name beside it that can be had, which
    // says first of all why it is not the usual one.
    for (int number = 2; number <= kLastOtherLog; ++number) {
        const fs::path other = folder / (L"trackwatch-" + std::to_wstring(number) + L".log");
        std::string otherReason;
        if (!canAppendTo(other, otherReason))
            continue;
        const std::string why = "trackwatch: this log is " + other.filename().u8string() +
                                " because " + log.u8string() + " cannot be opened: " + reason +
                                "\n";
        return openConsoleLog(other.u8string(), why + std::string(startLine));
    }
    return openConsoleLog(log.u8string(), startLine);
}
