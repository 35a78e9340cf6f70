#include "avatar/stored_config.h"

#include <windows.h>

#include <string>

namespace fs = std::filesystem;

std::vector<fs::path> localLowFolders()
{
    // Wide all the way, so that any user name survives.
    const DWORD size = GetEnvironmentVariableW(L"USERPROFILE", nullptr, 0);
    if (size == 0)
        return {};
    std::wstring profile(size, L'\0');
    const DWORD length = GetEnvironmentVariableW(L"USERPROFILE", profile.data(), size);
    if (length == 0 || length >= size)
        return {};
    profile.resize(length);
    const fs::path localLow = fs::path(profile) / L"AppData" / L"LocalLow";
    std::error_code error;
    if (!localLow.is_absolute() || !fs::is_directory(localLow, error))
        return {};
    return {localLow};
}
