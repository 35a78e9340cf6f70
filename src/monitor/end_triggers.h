#pragma once

// What asks the program to end, per platform: the console's interrupt and break signals
// (SIGINT and SIGBREAK; SIGTERM where there is no SIGBREAK), the hang-up of a closed terminal,
// and on Windows the closing console window and the end of the user's session. Each one is
// handed to the shutdown (shutdown.h), which holds the rules.

/// Installs them all. Called once the runtime is attached and the end is prepared.
void installEndTriggers();
