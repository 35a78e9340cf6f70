#include "autostart/user_paths.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <system_error>

namespace fs = std::filesystem;

namespace {

/// An environment variable naming a folder; relative values count as unset, as the XDG base
/// directory rules say.
fs::path absoluteFolderFromEnvironment(const char* name)
{
    const char* value = std::getenv(name);
    return value && value[0] == '/' ? fs::path(value) : fs::path();
}

fs::path homeFolder()
{
    fs::path home = absoluteFolderFromEnvironment("HOME");
    if (home.empty())
        if (const passwd* user = getpwuid(getuid()); user && user->pw_dir && user->pw_dir[0] == '/')
            home = user->pw_dir;
    return home;
}

/// `$<variable>`, or `~/<fallback>` without it.
fs::path xdgFolder(const char* variable, const char* fallback)
{
    const fs::path folder = absoluteFolderFromEnvironment(variable);
    if (!folder.empty())
        return folder;
    const fs::path home = homeFolder();
    return home.empty() ? fs::path() : home / fallback;
}

} // namespace

const char* const kBinaryPathKey = "binary_path_linux";

fs::path autostartManifestPath()
{
    const fs::path config = xdgFolder("XDG_CONFIG_HOME", ".config");
    return config.empty() ? config : config / "trackwatch" / "trackwatch.vrmanifest";
}

fs::path autostartRecordFolder()
{
    const fs::path state = xdgFolder("XDG_STATE_HOME", ".local/state");
    return state.empty() ? state : state / "trackwatch" / "sessions";
}

fs::path defaultLogFile()
{
    const fs::path state = xdgFolder("XDG_STATE_HOME", ".local/state");
    return state.empty() ? state : state / "trackwatch" / "trackwatch.log";
}

std::vector<fs::path> monitorsBesideThisProgram()
{
    std::error_code error;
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
    if (text.rfind("/usr/", 0) != 0)
        return {};
    return "trackwatch-autostart: " + text +
           " is under /usr, which the runtime's container replaces with its own; install under "
           "your home folder";
}
