#pragma once

#include <filesystem>

/// The user's own folder: $HOME (else the password database's) on POSIX, %USERPROFILE% on
/// Windows. Empty when it cannot be found, or is not absolute.
std::filesystem::path userHomeFolder();

/// The user's folder for state that programs keep between runs: $XDG_STATE_HOME, else
/// ~/.local/state (a relative value counts as unset, as the XDG rules say); %LOCALAPPDATA% on
/// Windows. Empty when it cannot be found.
std::filesystem::path userStateFolder();

/// The user's folder for configuration: $XDG_CONFIG_HOME, else ~/.config; %APPDATA% (the
/// roaming one) on Windows. Empty when it cannot be found.
std::filesystem::path userConfigFolder();

/// The file in which the OpenVR loader looks for its path registry for this user:
/// $XDG_CONFIG_HOME/openvr/openvrpaths.vrpath (else under ~/.config); on Windows
/// %LOCALAPPDATA%\openvr\openvrpaths.vrpath. Empty when the folder cannot be found.
std::filesystem::path openvrPathRegistryFile();
