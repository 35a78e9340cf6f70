#pragma once

#include <string_view>

/// True for the build of the program that has no console (trackwatchw.exe).
bool runsWithoutConsole();

/// Opens the windowless build's own log, %LOCALAPPDATA%\trackwatch\trackwatch.log (the folder
/// created; a log over 1 MiB is moved to trackwatch.log.1 first, or says in a line why it could
/// not be), and writes `startLine` to it. When another program keeps it from being opened, the
/// log is the next of trackwatch-2.log, -3, ... that can be, its first line saying why. A log
/// that cannot be had is no reason to stop: false, and the run goes on without one.
bool openDefaultLog(std::string_view startLine);
