#pragma once

#include <cstddef>

/// The line end of the console's text: what the C library's standard output writes for '\n'.
#ifdef _WIN32
constexpr const char* kConsoleLineEnd = "\r\n";
#else
constexpr const char* kConsoleLineEnd = "\n";
#endif

/// A closed standard output must not end the program: its writes just fail.
void keepRunningWhenOutputCloses();

/// Writes `text` to standard output with one system call, past the C library's buffers, from a
/// signal handler or a thread that cannot wait; failures are ignored.
void writeStandardOutputAtOnce(const char* text, std::size_t length);

/// Ends the process with `status` without running exit-time clean-up.
[[noreturn]] void exitAtOnce(int status);
