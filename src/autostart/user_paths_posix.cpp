/*
 * Finds the manifest, record, log and program paths on Linux, and tells whether a program there
 * can be started. The three per-user paths hang below the config or state folder and stay empty
 * when that folder is unknown, because appending to an empty path would give one relative to the
 * current directory.
 */
#include "autostart/user_paths.h"

#include "platform/user_folders.h"

#include <unistd.h>

#include <system_error>

namespace fs = std::filesystem;

const char* const kBinaryPathKey = "binary_path_linux";

fs::path autostartManifestPath()
{
    const fs::path config = userConfigFolder();
    return config.empty() ? config : config / "trackwatch" / "trackwatch.vrmanifest";
}

fs::path autostartRecordFolder()
{
    const fs::path state = userStateFolder();
    return state.empty() ? state : state / "trackwatch" / "sessions";
}

fs::path defaultLogFile()
{
    const fs::path state = userStateFolder();
    return state.empty() ? state : state / "trackwatch" / "trackwatch.log";
}

std::vector<fs::path> monitorsBesideThisProgram()
{
    std::error_code error;
    // The link names the executable itself, so when this program is started through a symlink,
    // trackwatch is looked for beside the real file.
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    if (error)
        return {};
    return {self.parent_path() / "trackwatch"};
}

std::string fallbackMonitorWarning(const fs::path&, const fs::path&)
{
    return {}; // one program only: there is nothing to fall back to
}

bool canRunProgram(const fs::path& program, std::string& why)
{
    std::error_code error;
    // Follows symlinks, and reports failure through error instead of throwing. A status that could
    // not be read counts as not existing, so it too is reported as missing.
    const fs::file_status status = fs::status(program, error);
    if (!fs::exists(status)) {
        why = program.string() + " is missing";
        return false;
    }
    if (!fs::is_regular_file(status)) {
        why = program.string() + " is not a program file";
        return false;
    }
    if (access(program.c_str(), X_OK) != 0) {
        why = program.string() + " may not be run by this user (no execute permission)";
        return false;
    }
    return true;
}

std::string launchLocationWarning(const fs::path& binary)
{
    // The runtime starts its programs in a container that mounts a /usr of its own, where the
    // program registered is not.
    const std::string text = binary.string();
    // Matches at position 0 alone: /usr/bin/trackwatch gets the warning, /home/me/usr/trackwatch
    // does not.
    if (text.rfind("/usr/", 0) != 0)
        return {};
    return "trackwatch-autostart: " + text +
           " is under /usr, which the runtime's container replaces with its own; install under "
           "your home folder";
}
