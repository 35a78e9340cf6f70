/*
 * Gives the LocalLow folder of the user's profile as the only entry, or an empty list when either
 * is missing.
 */
#include "avatar/stored_config.h"

#include "platform/user_folders.h"

namespace fs = std::filesystem;

std::vector<fs::path> localLowFolders()
{
    const fs::path profile = userHomeFolder();
    if (profile.empty())
        return {};
    const fs::path localLow = profile / L"AppData" / L"LocalLow";
    std::error_code error;
    if (!fs::is_directory(localLow, error))
        return {};
    return {localLow};
}
