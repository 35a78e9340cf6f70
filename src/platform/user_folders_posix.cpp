#include "platform/user_folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace fs = std::filesystem;

namespace {

/// An environment variable naming a folder; relative values count as unset, as the XDG base
/// directory rules say.
fs::path absoluteFolderFromEnvironment(const char* name)
{
    const char* value = std::getenv(name);
    return value && value[0] == '/' ? fs::path(value) : fs::path();
}

} // namespace

fs::path userHomeFolder()
{
    fs::path home = absoluteFolderFromEnvironment("HOME");
    if (home.empty())
        if (const passwd* user = getpwuid(getuid()); user && user->pw_dir && user->pw_dir[0] == '/')
            home = user->pw_dir;
    return home;
}

namespace {

/// `$<variable>`, or `~/<fallback>` without it.
fs::path xdgFolder(const char* variable, const char* fallback)
{
    const fs::path folder = absoluteFolderFromEnvironment(variable);
    if (!folder.empty())
        return folder;
    const fs::path home = userHomeFolder();
    return home.empty() ? fs::path() : home / fallback;
}

} // namespace

fs::path userStateFolder()
{
    return xdgFolder("XDG_STATE_HOME", ".local/state");
}

fs::path userConfigFolder()
{
    return xdgFolder("XDG_CONFIG_HOME", ".config");
}

fs::path openvrPathRegistryFile()
{
    const fs::path config = userConfigFolder();
    return config.empty() ? config : config / "openvr" / "openvrpaths.vrpath";
}
