#pragma once

#include "line_ring.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The files the program writes besides the console (the log, the session record) are each
// written by a thread of their own through a queue of fixed size, so that a file that stops
// taking writes (a full pipe, a hung network folder) holds up neither the cycle nor an end: a
// line that finds the queue full is dropped and counted, and the count is said in its place
// once the file takes writes again. Each line goes in whole or not at all; the first write that
// fails stops the file, with one line that says so. A file the writer creates gets its name
// only once its first line is in it, so that no one ever finds it empty or half made.

/// What the writer does when the name its new file is to get is taken by the time it gets it.
enum class TakenName {
    AppendToIt,       ///< writes on in the file there (a log two runs share)
    AppendUnlessHeld, ///< likewise, unless another trackwatch holds it: then the next free name
    NextFreeName,     ///< NAME-2.jsonl, NAME-3.jsonl, ... (a folder's record)
};

struct FileWriterSetup {
    /// The file's name, UTF-8; for a new file, the name it is to get.
    std::string path;
    /// The words of the line a failed write gives: "log stopped", "recording stopped".
    const char* stoppedWords = "";
    TakenName takenName = TakenName::AppendToIt;
    /// Held for the session (holdForSession): a file another trackwatch holds is left to it,
    /// and the lines go to the next free name beside it.
    bool holdForSession = false;
    /// The log: '\n' is written as the console's line end, the writer's own lines go in the
    /// file too, and when the path stops naming the open file (removed; renamed, as log
    /// rotation does) a file at the path takes the lines on, its first line saying why.
    bool isLog = false;
    /// Says one of the writer's lines on standard error (and in the log, for a file that is
    /// not the log itself). Called on the writer's thread.
    void (*tell)(std::string_view line) = nullptr;
};

struct FileWriterState;

/// Room for some 250 lines of a burst, or a few of the longest record lines; lines take only
/// their own length of it.
constexpr std::size_t kFileQueueBytes = 64 * 1024;
constexpr std::size_t kFileQueueLines = 1024;
/// The longest text appendToFile takes in one piece.
constexpr std::size_t kFileLineBytes = 16 * 1024;

/// One file and its writer. Constant-initialised, so that a run that never opens it leaves its
/// pages untouched; never destroyed (its thread may run on while the statics are torn down).
struct FileWriter {
    LineRing<kFileQueueBytes, kFileQueueLines> queue;
    /// Lines that found the queue full since the last one queued.
    std::uint32_t dropped = 0;
    bool busy = false;
    FileWriterState* state = nullptr;
    std::atomic<bool> stopped{false};
    /// The file has its name (its first line is in it).
    std::atomic<bool> named{false};
    /// The writer is in a write, or changing files: a write from elsewhere waits its turn.
    std::atomic<bool> writing{false};
};

/// Opens the file: an existing one is appended to (held, when asked, unless another
/// trackwatch holds it); for a missing one, a hidden file in its folder that the writer names
/// with its first line. Starts the writer's thread. False on failure, with the reason in errno.
bool openFileWriter(FileWriter& writer, const FileWriterSetup& setup);

bool fileWriterOpen(const FileWriter& writer);

/// True once a write failed (or the file was given up): nothing is written after.
bool fileWriterStopped(const FileWriter& writer);

/// The name the file has, or is to get.
std::string fileWriterPath(const FileWriter& writer);

/// Queues one or more whole lines ('\n' ends each; at most kFileLineBytes) for the file, never
/// waiting: a full queue drops them, counted. Nothing once stopped.
void appendToFile(FileWriter& writer, std::string_view text);

/// Waits at most `timeoutMs` for every queued line to be written (or dropped by a stop); true
/// when the queue emptied.
bool drainFileWriter(FileWriter& writer, int timeoutMs);

/// Writes `text` to the file at once, past the queue, only where that cannot wait: not while
/// the writer is in a write (the file may be taking none), not to a pipe without room, not
/// before the file has its name. For an end that cannot wait. Async-signal-safe on POSIX.
void writeToFileAtOnce(FileWriter& writer, const char* text, std::size_t length);

/// Removes a file that never got its name (the temporary one where the system has no nameless
/// files), with calls that are safe in a signal handler.
void takeBackUnnamedFileAtOnce(FileWriter& writer);

/// Gives up a file that has no name yet (its session never started): it is removed, and
/// nothing more is written.
void abandonUnnamedFile(FileWriter& writer);

/// "NAME-2.jsonl" for `count` 2 and "NAME.jsonl"; the name itself for `count` 1.
std::string numberedFileName(const std::string& path, int count);
