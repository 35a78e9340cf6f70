#pragma once

#include "monitor/cycle/options.h"

// --avatar-check in trackwatch: the check runs on a thread of its own (src/avatar/avatar_check.h)
// and says its lines on standard error and in the log as they come. What it found of each avatar
// waits here for the cycle, which makes the runtime's calls and writes the record: it takes it
// after its sends, at the cost of one atomic load when there is nothing.

/// Starts the check with the words of `options`.
void startAvatarWatch(const Options& options);

/// For each avatar read since the last call: the record's avatar line and, with --notify, for an
/// avatar with a problem, one notification of its first problem line.
void takeAvatarNews();
