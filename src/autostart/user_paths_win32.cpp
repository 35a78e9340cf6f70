/*
 * Finds the manifest, record and program paths on Windows, and words the warning for falling back
 * to the console program. Per-user paths stay empty when their base folder is unknown, so that no
 * path relative to the current directory comes out. Messages use u8string, which keeps names that
 * the active code page cannot hold.
 */
#include "autostart/user_paths.h"

#include "platform/user_folders.h"

#include <windows.h>

#include <string>

namespace fs = std::filesystem;

const char* const kBinaryPathKey = "binary_path_windows";

fs::path autostartManifestPath()
{
    const fs::path roaming = userConfigFolder();
    return roaming.empty() ? roaming : roaming / L"trackwatch" / L"trackwatch.vrmanifest";
}

fs::path autostartRecordFolder()
{
    const fs::path local = userStateFolder();
    return local.empty() ? local : local / L"trackwatch" / L"sessions";
}

fs::path defaultLogFile()
{
    return {}; // trackwatchw.exe writes %LOCALAPPDATA%\trackwatch\trackwatch.log by itself
}

std::vector<fs::path> monitorsBesideThisProgram()
{
    std::wstring self(MAX_PATH, L'\0');
    for (;;) {
        // Returns the length without the terminator when the path fits, and the full buffer size
        // when it was cut short, so a length below the size means a whole path. The buffer grows
        // 260, 520, 1040 and so on to 33280, where a path still cut short gives an empty list.
        const DWORD length =
            GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size()));
        if (length == 0)
            return {};
        if (length < self.size()) {
            // Drops the unused NULs, which would otherwise stay part of the path.
            self.resize(length);
            break;
        }
        // Cut short: try again with more room, up to the longest path Windows has.
        if (self.size() >= 32768)
            return {};
        self.resize(self.size() * 2);
    }
    const fs::path folder = fs::path(self).parent_path();
    // The windowless one first: started by the runtime, trackwatch.exe opens a console window
    // that ends it when closed.
    return {folder / L"trackwatchw.exe", folder / L"trackwatch.exe"};
}

std::string fallbackMonitorWarning(const fs::path& preferred, const fs::path& used)
{
    return "Warning: " + preferred.u8string() + " is not there, so the runtime will start " +
           used.u8string() + " in a console window of its own (closing it ends trackwatch). "
           "Put trackwatchw.exe beside it and run trackwatch-autostart repair to start it "
           "without a window.";
}

bool canRunProgram(const fs::path& program, std::string& why)
{
    std::error_code error;
    // A status that could not be read counts as not existing, so it is reported as missing,
    // without an exception.
    const fs::file_status status = fs::status(program, error);
    if (!fs::exists(status)) {
        why = program.u8string() + " is missing";
        return false;
    }
    if (!fs::is_regular_file(status)) {
        why = program.u8string() + " is not a program file";
        return false;
    }
    return true;
}

std::string launchLocationWarning(const fs::path&)
{
    return {};
}
