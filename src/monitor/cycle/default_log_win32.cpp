#include "monitor/cycle/default_log.h"

#include "console_output.h"

#include <windows.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace {

/// A log this long at start is moved aside, so the log stays small however long it is used.
constexpr std::uintmax_t kLogKeptBytes = 1024 * 1024;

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
    namespace fs = std::filesystem;
    const DWORD size = GetEnvironmentVariableW(L"LOCALAPPDATA", nullptr, 0);
    if (size == 0)
        return false;
    std::wstring localAppData(size, L'\0');
    localAppData.resize(GetEnvironmentVariableW(L"LOCALAPPDATA", localAppData.data(), size));
    std::error_code error;
    const fs::path folder = fs::path(localAppData) / L"trackwatch";
    fs::create_directories(folder, error);
    const fs::path log = folder / L"trackwatch.log";
    if (fs::file_size(log, error) > kLogKeptBytes && !error) {
        fs::path kept = log;
        kept += L".1";
        fs::rename(log, kept, error); // replaces an older one
    }
    return openConsoleLog(log.u8string(), startLine);
}
