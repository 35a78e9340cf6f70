#pragma once

#include <filesystem>
#include <string>

/// The per-user file trackwatch-autostart keeps its manifest in; empty when the user's folders
/// cannot be found.
std::filesystem::path autostartManifestPath();

/// The per-user folder trackwatch records sessions into by default; empty when the user's
/// folders cannot be found.
std::filesystem::path defaultRecordFolder();

/// The trackwatch program in the folder of the running program; empty when that folder
/// cannot be found.
std::filesystem::path monitorBesideThisProgram();

/// The manifest's field for this platform's binary path.
extern const char* const kBinaryPathKey;

/// A warning for a binary the runtime is known to skip when launching; empty for others.
std::string launchLocationWarning(const std::filesystem::path& binary);
