#pragma once

// Two events between threads and signal handlers: the main thread's wake-up, and "the end's
// datagrams are out", for which threads that hold up the process's end wait.

/// Creates both events. Called once, before anything can set them; without them (out of
/// descriptors or handles) the waits below fall back on plain timeouts.
void prepareWakeEvents();

/// Wakes a waitForWake that is under way or about to begin. Async-signal-safe.
void wakeMainThread();

/// Waits at most `timeoutMs` (0 to INT_MAX), less once wakeMainThread has been called, even
/// when that came just before the wait began.
void waitForWake(int timeoutMs);

/// The end's datagrams are out. Async-signal-safe.
void announceEndSent();

/// Waits at most `timeoutMs` for announceEndSent; true when it came.
bool waitForEndSent(int timeoutMs);
