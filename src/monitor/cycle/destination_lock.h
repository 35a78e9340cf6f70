#pragma once

#include "osc/osc_destination.h"

#include <string>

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

/// The lock file's name for `destination`: trackwatch-127.0.0.1-9000.lock. (Per platform, the
/// folder it is in and the lock.)
std::string destinationLockName(const OscDestination& destination);

/// The line of a copy that finds the lock held by process `holder`.
void sayAnotherSendsThere(unsigned long holder, const OscDestination& destination);
