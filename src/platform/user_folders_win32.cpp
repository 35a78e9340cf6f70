/*
 * Finds the user's folders from environment variables alone, giving an empty path when a variable
 * is missing, empty or not absolute.
 */
#include "platform/user_folders.h"

#include <windows.h>

#include <string>

namespace fs = std::filesystem;

namespace {

/// A folder named by an environment variable, read through the wide-character API so that
/// any user name survives.
fs::path folderFromEnvironment(const wchar_t* name)
{
    // With no buffer the call returns the size including the ending null, so a value of 8
    // characters gives 9.
    const DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
    if (size == 0)
        return {};
    std::wstring value(size, L'\0');
    const DWORD length = GetEnvironmentVariableW(name, value.data(), size);
    // On success the length excludes the null, so it is below size; a length of size or more means
    // the value grew between the two calls.
    if (length == 0 || length >= size)
        return {};
    value.resize(length);
    const fs::path folder(value);
    return folder.is_absolute() ? folder : fs::path();
}

} // namespace

fs::path userHomeFolder()
{
    return folderFromEnvironment(L"USERPROFILE");
}

fs::path userStateFolder()
{
    return folderFromEnvironment(L"LOCALAPPDATA");
}

fs::path userConfigFolder()
{
    return folderFromEnvironment(L"APPDATA");
}

fs::path openvrPathRegistryFile()
{
    const fs::path local = folderFromEnvironment(L"LOCALAPPDATA");
    return local.empty() ? local : local / L"openvr" / L"openvrpaths.vrpath";
}
