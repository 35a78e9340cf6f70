#pragma once

// The avatar application keeps one OSC configuration per avatar, written when the avatar is
// first loaded with OSC on and never again: a parameter added to the avatar since has no input
// there, and the application drops what is sent to it.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

struct StoredAvatarConfig {
    bool found = false;
    std::string path; ///< UTF-8
    /// The parameters' input addresses ("/avatar/parameters/OSClstrk/LeftFoot").
    std::vector<std::string> inputAddresses;
};

/// True for "avtr_" and a UUID in lower-case hex and dashes (36 characters): the only ids that
/// name a file. Any other id reads nothing.
bool isStorableAvatarId(std::string_view id);

/// The folders that hold the application's per-user LocalLow trees on this platform (Windows:
/// %USERPROFILE%\AppData\LocalLow; Linux: the same inside each compatibility prefix of Steam's
/// library), those that exist.
std::vector<std::filesystem::path> localLowFolders();

/// Reads the avatar's stored configuration from `<localLow>/*/*/OSC/usr_*/Avatars/<id>.json`
/// (the newest, when several users have one); `found` false when the id names no file, none
/// exists, or it cannot be read as one. At most kMostStoredConfigBytes are read.
StoredAvatarConfig readStoredAvatarConfig(std::string_view avatarId,
                                          const std::vector<std::filesystem::path>& localLow);

constexpr std::size_t kMostStoredConfigBytes = 4 * 1024 * 1024;

/// The input addresses in a stored configuration's JSON; false when it is not one (bad JSON,
/// nested deeper than 64).
bool parseStoredAvatarConfig(std::string_view json, std::vector<std::string>& inputAddresses);
