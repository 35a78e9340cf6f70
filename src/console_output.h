#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

// Every line the program shows goes through here, so that --log gets each of them in the order
// they were shown, and so that a console that stops taking text (a selection held in a Windows
// console, a terminal paused with Ctrl+S) never holds up the cycle nor the log: once the writer
// is started, each line is queued for the log's own writer (file_writer.h) where it is given and
// waits for the console on a thread of its own, in a queue of fixed size; lines that find it
// full are counted, and the count said on the console once it takes text again (the log has them
// all). Before the writer starts, and without it, each line is written and flushed to its stream
// where it is given, as the C library writes it. No file is ever written where a line is given.

/// `Log` is for the log alone: a line that would only clutter the console.
enum class ConsoleStream { Output, Error, Log };

/// Opens `path` (UTF-8) to be appended to, and queues `startLine` (a whole line) for it alone. A
/// log this run creates gets its name with that line in it. On failure writes one line on
/// standard error naming the path and the reason, and returns false.
bool openConsoleLog(const std::string& path, std::string_view startLine);

/// From here until a log opens, what is written is also kept (a few kilobytes at most), and the
/// log gets it right after its first line: for a program whose standard streams lead nowhere.
void holdConsoleTextForLog();

/// True while a log is open.
bool consoleLogOpen();

/// Starts the writer thread; from here on no line waits for the console. Its queue is drained
/// (for a bounded time) when the process exits in order.
void startConsoleWriter();

/// One or more whole lines ('\n' ends each), for the stream and the log.
void writeConsoleText(ConsoleStream stream, std::string_view text);

/// One line that must not be lost to a full queue (an end's notice): waits at most `waitMs`
/// for room in it.
void writeConsoleTextWaiting(ConsoleStream stream, std::string_view text, int waitMs);

/// A line formatted as printf formats it, at most a few kilobytes; the caller gives the '\n'.
void printConsole(ConsoleStream stream, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

/// Writes `text` (whole lines with the console's line ends) to standard output with one system
/// call, past the queue and the C library: for an end that cannot wait. Async-signal-safe.
void writeConsoleOutputAtOnce(const char* text, std::size_t length);

/// The log's copy of such a text, written at once where that cannot wait (writeToFileAtOnce),
/// else left out: for an end, once what must not wait on a file is done. Async-signal-safe.
void writeLogAtOnce(const char* text, std::size_t length);

/// Waits at most `timeoutMs` in all for the console's queue and the log's to empty; true when
/// both did.
bool drainConsole(int timeoutMs);
