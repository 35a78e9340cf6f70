#pragma once

/// Ends the program after an interrupt, on the main thread: prints the notice for
/// `signalNumber`, closes the OpenVR connection, sends a mask of 0 so the avatar shows nothing
/// lost, and exits with status 0.
[[noreturn]] void shutDownAfterInterrupt(int signalNumber);

/// Shuts down if a signal has arrived; the cycle calls this before every runtime query and
/// before its send, so nothing touches the runtime or the socket after the shutdown began.
void stopIfInterrupted();
