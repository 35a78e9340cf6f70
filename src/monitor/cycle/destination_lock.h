#pragma once

#include "osc/osc_destination.h"

#include <filesystem>

// Two copies of the program that send to one destination make the avatar flicker between their
// masks. Each copy holds a lock file for its destination while it runs, so that a later one can
// say so: in $XDG_RUNTIME_DIR (else $XDG_STATE_HOME/trackwatch, ~/.local/state/trackwatch), on
// Windows in %LOCALAPPDATA%\trackwatch. The lock goes with the process, so a file left by one
// that is gone is taken over without a word.

/// Takes the lock of `destination` for the rest of the run. When another process holds it, says
/// so on standard error (the avatar shows whichever sent last) and waits for it on a thread of
/// its own, so that the copy that runs on holds it once the other ends. Nothing is said when no
/// lock file can be had (no such folder): it only ever serves that one line.
void holdDestinationLock(const OscDestination& destination);

// Per platform (destination_lock_posix.cpp, _win32.cpp):

/// The folder of the lock files, created where it is the program's own; empty without one.
std::filesystem::path destinationLockFolder();

/// Takes the lock of `file` for the rest of the run and returns 0; when another process holds
/// it, returns that process's number and waits for it on a thread of its own. 0 too when the
/// file cannot be had.
unsigned long takeLockOrWaitForIt(const std::filesystem::path& file);
