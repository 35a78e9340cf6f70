#pragma once

#include <cstddef>
#include <cstdio>

/// The line end of the console's text: what the C library's standard output writes for '\n'.
#ifdef _WIN32
constexpr const char* kConsoleLineEnd = "\r\n";
#else
constexpr const char* kConsoleLineEnd = "\n";
#endif

/// Gives a closed standard input, output or error the null device, so that no file the program
/// opens later takes its number and gets the lines meant for the console. Called first of all.
/// Nothing on Windows, where a missing standard handle is no number a file could take.
void openClosedStandardStreams();

/// A closed standard output must not end the program: its writes just fail.
void keepRunningWhenOutputCloses();

/// Writes `text` to standard output with one system call, past the C library's buffers, from a
/// signal handler or a thread that cannot wait; failures are ignored, and an output that takes
/// nothing for a moment (a full pipe, a paused terminal) gets nothing.
void writeStandardOutputAtOnce(const char* text, std::size_t length);

/// Ends the process with `status` without running exit-time clean-up.
[[noreturn]] void exitAtOnce(int status);

/// Writes `text` to the file of `stream` with one system call, past the C library's buffer;
/// failures are ignored. Async-signal-safe on POSIX.
void writeStreamAtOnce(std::FILE* stream, const char* text, std::size_t length);

/// Appends `text` to the file of `stream` past the C library's buffer, whole or not at all: when
/// the system takes only part of it (a full disk, a size limit), the file is cut back to where
/// it ended before, where it can be. Returns 0, or the errno of the failure.
int appendWholeOrNothing(std::FILE* stream, const char* text, std::size_t length);

/// Keeps the signals that end the program (and every other but the faults the thread itself
/// may raise) from this thread, so that they reach the threads that expect them. Nothing where
/// signals are not delivered to threads.
void blockSignalsOnThisThread();
