#pragma once

#include <filesystem>
#include <string>
#include <vector>

/// The per-user file trackwatch-autostart keeps its manifest in; empty when the user's folders
/// cannot be found.
std::filesystem::path autostartManifestPath();

/// The per-user folder that `enable --record` hands to trackwatch's --record (trackwatch has no
/// record folder of its own); empty when the user's folders cannot be found.
std::filesystem::path autostartRecordFolder();

/// The file trackwatch writes its lines to when the runtime starts it, which gives it no
/// terminal; empty where trackwatch needs no --log for that (the windowless Windows program
/// logs by itself) or when the user's folders cannot be found.
std::filesystem::path defaultLogFile();

/// The trackwatch programs the runtime may start, in the folder of the running program, the
/// one to prefer first (on Windows the windowless trackwatchw.exe, then trackwatch.exe); empty
/// when that folder cannot be found.
std::vector<std::filesystem::path> monitorsBesideThisProgram();

/// The warning for registering `used` because `preferred` is not there.
std::string fallbackMonitorWarning(const std::filesystem::path& preferred,
                                   const std::filesystem::path& used);

/// Whether the runtime can start `program`: a regular file, and on Linux one this user may
/// execute. When not, `why` says what is wrong with it, as in "<path> is missing".
bool canRunProgram(const std::filesystem::path& program, std::string& why);

/// The manifest's field for this platform's binary path.
extern const char* const kBinaryPathKey;

/// A warning for a binary the runtime is known to skip when launching; empty for others.
std::string launchLocationWarning(const std::filesystem::path& binary);
