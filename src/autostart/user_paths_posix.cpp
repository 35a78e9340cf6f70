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

fs::path defaultRecordFolder()
{
    const fs::path state = xdgFolder("XDG_STATE_HOME", ".local/state");
    return state.empty() ? state : state / "trackwatch" / "sessions";
}

fs::path monitorBesideThisProgram()
{
    std::error_code error;
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    return error ? fs::path() : self.parent_path() / "trackwatch";
}

std::string launchLocationWarning(const fs::path& binary)
{
    // The runtime runs in a container of its own and is reported to skip programs there.
    const std::string text = binary.string();
    if (text.rfind("/usr/", 0) != 0)
        return {};
    return "Warning: the OpenVR runtime is reported not to start programs under /usr, such as " +
           text + ". Install trackwatch under your home folder instead, for example with "
                  "cmake --install build --prefix ~/.local, and run enable from there.";
}
