#pragma once

// What each platform delivers to the shutdown (shutdown.cpp), and the few things an end needs
// that differ between platforms.

/// The hang-up signal's number, printed in its notice.
constexpr int kHangUpSignal = 1;

/// A closed standard output must not end the program: its writes just fail.
void keepRunningWhenOutputCloses();

/// Installs the triggers of an end: the console's interrupt and break signals (SIGINT and
/// SIGBREAK; SIGTERM where there is no SIGBREAK), the hang-up of a closed terminal, and on
/// Windows the closing console window and the end of the user's session.
void installEndTriggers();

/// Wakes a waitForWake that is under way or about to begin. Async-signal-safe.
void wakeMainThread();

/// One wait of the platform's own of at most `timeoutMs` (0 to INT_MAX) that wakeMainThread
/// ends early, even when the wake-up came just before the wait began.
void waitForWake(int timeoutMs);

/// The end's datagrams are out; a platform thread that waits for that may return.
void announceEndSent();

/// "Interrupt signal (N) received." on standard output, without the C library's streams, from
/// a signal handler.
void writeInterruptNoticeAtOnce(int signalNumber);

/// Ends the process with `status` without running exit-time clean-up.
[[noreturn]] void exitAtOnce(int status);
