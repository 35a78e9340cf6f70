/*
 * Lists the LocalLow folder of each compatibility prefix below two Steam locations in the home
 * folder; without a home folder the list is empty.
 */
#include "avatar/stored_config.h"

#include "platform/user_folders.h"

#include <set>

namespace fs = std::filesystem;

namespace {

/// The library's compatibility prefixes hold the application's Windows user folder.
constexpr const char* kSteamLibraries[] = {".local/share/Steam", ".steam/steam"};

} // namespace

std::vector<fs::path> localLowFolders()
{
    const fs::path home = userHomeFolder();
    if (home.empty())
        return {};
    std::vector<fs::path> folders;
    std::set<fs::path> seen; // ~/.steam/steam is mostly a link to the other
    for (const char* library : kSteamLibraries) {
        const fs::path compatData = home / library / "steamapps" / "compatdata";
        std::error_code error;
        // A library that is missing sets the error and skips the loop, and the next one is still
        // tried.
        for (fs::directory_iterator prefix(compatData, error), end; !error && prefix != end;
             prefix.increment(error)) {
            const fs::path localLow =
                prefix->path() / "pfx/drive_c/users/steamuser/AppData/LocalLow";
            std::error_code notThere;
            if (!fs::is_directory(localLow, notThere))
                continue;
            // Resolving links gives a folder reached through both libraries one spelling, so its
            // second insert fails and it is listed once.
            const fs::path canonical = fs::canonical(localLow, notThere);
            if (notThere || !seen.insert(canonical).second)
                continue;
            folders.push_back(localLow);
        }
    }
    return folders;
}
