#pragma once

// What asks the program to end, per platform: the console's interrupt and break signals
// (SIGINT and SIGBREAK; SIGTERM where there is no SIGBREAK), the hang-up of a closed terminal,
// and on Windows the closing console window and the end of the user's session. Each one is
// handed to the shutdown (shutdown.h), which holds the rules.

/// Installs them all. Called once the runtime is attached and the end is prepared.
void installEndTriggers();

/// Called first of all: the platform's own defaults for the console's signals, and until
/// installEndTriggers, handlers that end the program as those defaults do, but take back the
/// record start-up made first, so that an end during start-up leaves no empty record behind.
void prepareEndTriggers();

/// The windowless build on Windows asks every earlier one in the same user session to end, and
/// waits for their processes to end (5 s at most once asked, 10 s for one that has no window to
/// ask), before the runtime is touched. False when a newer one started meanwhile: this one then
/// ends, having touched nothing, and leaves it to that one. True elsewhere.
bool endEarlierInstance();
