#include "console_output.h"

#include "file_writer.h"
#include "line_ring.h"
#include "platform/new_file.h"
#include "platform/process.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdarg>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <mutex>
#include <thread>

namespace {

/// Room for the longest line the program writes (a transition line with two 1024-byte texts);
/// a longer text is queued in pieces.
constexpr std::size_t kEntrySize = 4096;
/// What may wait for a console that takes none: a long burst of transitions (some 250 lines of
/// the usual length), or four of the longest. Lines take only their own length of it, so it
/// stays a few pages however long the program runs.
constexpr std::size_t kQueueBytes = 16 * 1024;
constexpr std::size_t kQueueLines = 256;
static_assert(kQueueBytes >= kEntrySize, "the longest piece fits");
/// How long an orderly exit waits for the console to take what is queued.
constexpr int kExitDrainMs = 1000;
/// What the windowless build keeps of what it says before its log is open.
constexpr std::size_t kHeldBytes = 16 * 1024;

/// The lines the console has not taken yet, each tagged with its ConsoleStream. The log has
/// them already: its own writer gets each line as it is given, so a console that takes nothing
/// never holds it up.
struct Queue {
    LineRing<kQueueBytes, kQueueLines> lines;
    /// Lines that found the queue full since the last count was said.
    std::uint64_t dropped = 0;
    bool writing = false;
};
Queue gQueue;

// Made once and never destroyed: the writer thread may still wait on them while the process's
// statics are torn down.
std::mutex* gLock = nullptr;
std::condition_variable* gQueued = nullptr;
/// Told of every entry written: room in the queue, or the queue empty.
std::condition_variable* gWritten = nullptr;
std::atomic<bool> gWriterStarted{false};

/// The log's file and its writer thread (file_writer.h).
FileWriter gLog;

/// What was said before a log opened, while it is held for one (holdConsoleTextForLog).
bool gHolding = false;
std::string gHeld;

std::FILE* fileOf(ConsoleStream stream)
{
    return stream == ConsoleStream::Output ? stdout : stderr;
}

void writeStream(ConsoleStream stream, const char* text, std::size_t length)
{
    std::FILE* file = fileOf(stream);
    std::fwrite(text, 1, length, file);
    std::fflush(file);
}

/// One piece of text to the log, then to its stream: for the caller while there is no writer.
void writeNow(ConsoleStream stream, std::string_view text)
{
    if (fileWriterOpen(gLog))
        appendToFile(gLog, text);
    else if (gHolding && gHeld.size() + text.size() <= kHeldBytes)
        gHeld.append(text);
    if (stream != ConsoleStream::Log)
        writeStream(stream, text.data(), text.size());
}

/// Queues `text` for the console when there is room; the lock is held.
bool queueLine(ConsoleStream stream, std::string_view text)
{
    return gQueue.lines.push(static_cast<std::uint32_t>(stream), text);
}

void runWriter()
{
    blockSignalsOnThisThread();
    std::unique_lock<std::mutex> lock(*gLock);
    for (;;) {
        gQueued->wait(lock, [] { return gQueue.lines.lineCount > 0; });
        // The line stays in the queue while it is written, so the lock is not held through a
        // write that may block.
        const auto line = gQueue.lines.front();
        gQueue.writing = true;
        lock.unlock();
        std::FILE* file = fileOf(static_cast<ConsoleStream>(line.tag));
        for (const std::string_view piece :
             {gQueue.lines.firstPiece(line), gQueue.lines.secondPiece(line)})
            std::fwrite(piece.data(), 1, piece.size(), file);
        std::fflush(file);
        lock.lock();
        gQueue.lines.pop();
        if (gQueue.dropped != 0) {
            // Output flows again: the count goes in the lost lines' place, on the console
            // alone, since the log has every line.
            char notice[64];
            const int length = std::snprintf(notice, sizeof notice,
                                             "trackwatch: %llu lines could not be shown\n",
                                             static_cast<unsigned long long>(gQueue.dropped));
            if (queueLine(ConsoleStream::Error,
                          std::string_view(notice, static_cast<std::size_t>(length))))
                gQueue.dropped = 0;
        }
        gQueue.writing = false;
        gWritten->notify_all();
    }
}

/// Queues `text` for the console alone, waiting at most `waitMs` for room.
void enqueueForConsole(ConsoleStream stream, std::string_view text, int waitMs)
{
    {
        std::unique_lock<std::mutex> lock(*gLock);
        const auto room = [&] { return gQueue.lines.hasRoomFor(text.size()); };
        if (!room() && waitMs > 0)
            gWritten->wait_for(lock, std::chrono::milliseconds(waitMs), room);
        if (!queueLine(stream, text)) {
            ++gQueue.dropped;
            return;
        }
    }
    gQueued->notify_one();
}

void enqueue(ConsoleStream stream, std::string_view text, int waitMs)
{
    appendToFile(gLog, text);
    if (stream != ConsoleStream::Log)
        enqueueForConsole(stream, text, waitMs);
}

/// The log's writer's own lines (it stopped; lines dropped), for standard error alone: the log
/// has them already, or takes none.
void tellOnStandardError(std::string_view line)
{
    if (gWriterStarted.load())
        enqueueForConsole(ConsoleStream::Error, line, 0);
    else
        writeStream(ConsoleStream::Error, line.data(), line.size());
}

/// How long an orderly exit waits for the log to take what is queued: with the console's wait
/// and the record's, well inside the end's 3 s however stuck each of them is.
constexpr int kLogDrainMs = 500;

void drainLogAtExit()
{
    drainFileWriter(gLog, kLogDrainMs);
}

void drainAtExit()
{
    drainConsole(kExitDrainMs);
}

} // namespace

bool openConsoleLog(const std::string& path, std::string_view startLine)
{
    FileWriterSetup setup;
    setup.path = path;
    setup.stoppedWords = "log stopped";
    setup.takenName = TakenName::AppendToIt;
    setup.isLog = true;
    setup.tell = tellOnStandardError;
    errno = 0;
    if (!openFileWriter(gLog, setup)) {
        const int error = errno;
        std::error_code folderError;
        // Windows says a folder is "Permission denied", Linux "Is a directory".
        const bool folder = std::filesystem::is_directory(pathFromArgument(path), folderError);
        printConsole(ConsoleStream::Error, "trackwatch: cannot open the log %s: %s\n",
                     path.c_str(),
                     folder ? "is a folder" : error != 0 ? std::strerror(error) : "cannot be opened");
        return false;
    }
    std::atexit(drainLogAtExit);
    appendToFile(gLog, startLine.substr(0, kEntrySize));
    // Then what was said before it opened, in the order it was said.
    for (std::size_t at = 0; at < gHeld.size(); at += kEntrySize)
        appendToFile(gLog, std::string_view(gHeld).substr(at, kEntrySize));
    gHolding = false;
    gHeld = std::string();
    return true;
}

void holdConsoleTextForLog()
{
    gHolding = true;
}

bool consoleLogOpen()
{
    return fileWriterOpen(gLog);
}

void startConsoleWriter()
{
    if (gWriterStarted.load())
        return;
    gLock = new std::mutex;
    gQueued = new std::condition_variable;
    gWritten = new std::condition_variable;
    std::thread(runWriter).detach();
    gWriterStarted.store(true);
    std::atexit(drainAtExit);
}

void writeConsoleText(ConsoleStream stream, std::string_view text)
{
    if (!gWriterStarted.load()) {
        for (std::size_t at = 0; at < text.size(); at += kEntrySize)
            writeNow(stream, text.substr(at, kEntrySize));
        return;
    }
    for (std::size_t at = 0; at < text.size(); at += kEntrySize)
        enqueue(stream, text.substr(at, kEntrySize), 0);
}

void writeConsoleTextWaiting(ConsoleStream stream, std::string_view text, int waitMs)
{
    if (!gWriterStarted.load()) {
        writeConsoleText(stream, text);
        return;
    }
    enqueue(stream, text.substr(0, kEntrySize), waitMs);
}

void printConsole(ConsoleStream stream, const char* format, ...)
{
    char line[kEntrySize];
    va_list arguments;
    va_start(arguments, format);
    const int length = std::vsnprintf(line, sizeof line, format, arguments);
    va_end(arguments);
    if (length <= 0)
        return;
    writeConsoleText(stream, std::string_view(line, std::min<std::size_t>(
                                                        static_cast<std::size_t>(length),
                                                        sizeof line - 1)));
}

void writeConsoleOutputAtOnce(const char* text, std::size_t length)
{
    if (length > 0)
        writeStandardOutputAtOnce(text, length);
}

void writeLogAtOnce(const char* text, std::size_t length)
{
    if (length > 0)
        writeToFileAtOnce(gLog, text, length);
}

bool drainConsole(int timeoutMs)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point endBy = Clock::now() + std::chrono::milliseconds(timeoutMs);
    bool drained = true;
    if (gWriterStarted.load()) {
        std::unique_lock<std::mutex> lock(*gLock);
        drained = gWritten->wait_until(lock, endBy, [] {
            return gQueue.lines.lineCount == 0 && !gQueue.writing;
        });
    }
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(endBy - Clock::now()).count();
    return drainFileWriter(gLog, static_cast<int>(std::max<std::int64_t>(0, left))) && drained;
}
