#include "console_output.h"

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

/// One line waiting for the console: its text is `length` bytes of the queue's ring from
/// `start` on, wrapping round at its end.
struct QueuedLine {
    ConsoleStream stream = ConsoleStream::Output;
    std::uint32_t start = 0;
    std::uint32_t length = 0;
};

/// The lines the console has not taken yet. The log has them already: it is written as each
/// line is given, so a console that takes nothing never holds it up.
struct Queue {
    char bytes[kQueueBytes];
    QueuedLine lines[kQueueLines];
    std::size_t headLine = 0;
    std::size_t lineCount = 0;
    std::size_t headByte = 0;
    std::size_t byteCount = 0;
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
/// Held while the log is written, so that lines from two threads do not mix in it.
std::mutex* gLogLock = nullptr;
std::atomic<bool> gWriterStarted{false};

std::FILE* gLog = nullptr;
/// Set once a write to the log failed: nothing is written to it after.
std::atomic<bool> gLogStopped{false};
static_assert(std::atomic<bool>::is_always_lock_free, "read from a signal handler");
std::string gLogPath;
/// A line as the log gets it: the console's line ends.
char gLogLine[2 * kEntrySize + 8];
/// The line that says the log stopped, and why.
char gLogStoppedLine[kEntrySize];
std::size_t gLogStoppedLength = 0;

/// What was said before a log opened, while it is held for one (holdConsoleTextForLog).
bool gHolding = false;
std::string gHeld;

std::FILE* fileOf(ConsoleStream stream)
{
    return stream == ConsoleStream::Output ? stdout : stderr;
}

/// The C library's '\n' becomes the console's line end, so the log reads as the console did.
std::size_t toLogLine(std::string_view text, char* out)
{
    const std::size_t lineEndLength = std::strlen(kConsoleLineEnd);
    std::size_t length = 0;
    for (char c : text) {
        if (c == '\n') {
            std::memcpy(out + length, kConsoleLineEnd, lineEndLength);
            length += lineEndLength;
        } else {
            out[length++] = c;
        }
    }
    return length;
}

/// A line to the log, whole or not at all. The first write that fails stops the log and
/// returns true, with the line that says so in gLogStoppedLine for the console.
bool writeLog(std::string_view text)
{
    if (gLog == nullptr || gLogStopped.load())
        return false;
    const std::size_t length = toLogLine(text, gLogLine);
    const int error = appendWholeOrNothing(gLog, gLogLine, length);
    if (error == 0)
        return false;
    gLogStopped.store(true);
    const int lineLength = std::snprintf(gLogStoppedLine, sizeof gLogStoppedLine,
                                         "trackwatch: log stopped: %s: %s\n", gLogPath.c_str(),
                                         std::strerror(error));
    gLogStoppedLength =
        std::min<std::size_t>(static_cast<std::size_t>(lineLength), sizeof gLogStoppedLine - 1);
    return true;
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
    if (gLog != nullptr) {
        if (writeLog(text))
            writeStream(ConsoleStream::Error, gLogStoppedLine, gLogStoppedLength);
    } else if (gHolding && gHeld.size() + text.size() <= kHeldBytes) {
        gHeld.append(text);
    }
    if (stream != ConsoleStream::Log)
        writeStream(stream, text.data(), text.size());
}

/// Queues `text` for the console when there is room; the lock is held.
bool queueLine(ConsoleStream stream, std::string_view text)
{
    if (gQueue.lineCount == kQueueLines || gQueue.byteCount + text.size() > kQueueBytes)
        return false;
    const std::size_t start = (gQueue.headByte + gQueue.byteCount) % kQueueBytes;
    const std::size_t first = std::min(text.size(), kQueueBytes - start);
    std::memcpy(gQueue.bytes + start, text.data(), first);
    std::memcpy(gQueue.bytes, text.data() + first, text.size() - first);
    gQueue.lines[(gQueue.headLine + gQueue.lineCount) % kQueueLines] = {
        stream, static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(text.size())};
    ++gQueue.lineCount;
    gQueue.byteCount += text.size();
    return true;
}

void runWriter()
{
    blockSignalsOnThisThread();
    std::unique_lock<std::mutex> lock(*gLock);
    for (;;) {
        gQueued->wait(lock, [] { return gQueue.lineCount > 0; });
        // The line stays in the queue while it is written, so the lock is not held through a
        // write that may block.
        const QueuedLine line = gQueue.lines[gQueue.headLine];
        gQueue.writing = true;
        lock.unlock();
        const std::size_t first = std::min<std::size_t>(line.length, kQueueBytes - line.start);
        std::FILE* file = fileOf(line.stream);
        std::fwrite(gQueue.bytes + line.start, 1, first, file);
        std::fwrite(gQueue.bytes, 1, line.length - first, file);
        std::fflush(file);
        lock.lock();
        gQueue.headLine = (gQueue.headLine + 1) % kQueueLines;
        --gQueue.lineCount;
        gQueue.headByte = (gQueue.headByte + line.length) % kQueueBytes;
        gQueue.byteCount -= line.length;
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

void enqueue(ConsoleStream stream, std::string_view text, int waitMs)
{
    if (gLog != nullptr) {
        bool stopped = false;
        {
            std::lock_guard<std::mutex> logLock(*gLogLock);
            stopped = writeLog(text);
        }
        // Said on the console as any other line is, so a blocked one holds nothing up.
        if (stopped)
            enqueue(ConsoleStream::Error, std::string_view(gLogStoppedLine, gLogStoppedLength), 0);
    }
    if (stream == ConsoleStream::Log)
        return;
    {
        std::unique_lock<std::mutex> lock(*gLock);
        const auto room = [&] {
            return gQueue.lineCount < kQueueLines &&
                   gQueue.byteCount + text.size() <= kQueueBytes;
        };
        if (!room() && waitMs > 0)
            gWritten->wait_for(lock, std::chrono::milliseconds(waitMs), room);
        if (!queueLine(stream, text)) {
            ++gQueue.dropped;
            return;
        }
    }
    gQueued->notify_one();
}

void drainAtExit()
{
    drainConsole(kExitDrainMs);
}

} // namespace

bool openConsoleLog(const std::string& path, std::string_view startLine)
{
    errno = 0;
    const std::filesystem::path file = pathFromArgument(path);
    gLog = openFileForAppend(file);
    if (gLog == nullptr) {
        const int error = errno;
        std::error_code folderError;
        // Windows says a folder is "Permission denied", Linux "Is a directory".
        const bool folder = std::filesystem::is_directory(file, folderError);
        printConsole(ConsoleStream::Error, "trackwatch: cannot open the log %s: %s\n",
                     path.c_str(),
                     folder ? "is a folder" : error != 0 ? std::strerror(error) : "cannot be opened");
        return false;
    }
    gLogPath = path;
    bool stopped = writeLog(startLine.substr(0, kEntrySize));
    // Then what was said before it opened, in the order it was said.
    for (std::size_t at = 0; at < gHeld.size(); at += kEntrySize)
        stopped = writeLog(std::string_view(gHeld).substr(at, kEntrySize)) || stopped;
    gHolding = false;
    gHeld = std::string();
    if (stopped)
        writeConsoleText(ConsoleStream::Error, std::string_view(gLogStoppedLine, gLogStoppedLength));
    return true;
}

void holdConsoleTextForLog()
{
    gHolding = true;
}

bool consoleLogOpen()
{
    return gLog != nullptr;
}

void startConsoleWriter()
{
    if (gWriterStarted.load())
        return;
    gLock = new std::mutex;
    gQueued = new std::condition_variable;
    gWritten = new std::condition_variable;
    gLogLock = new std::mutex;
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
    writeStandardOutputAtOnce(text, length);
    if (gLog != nullptr && !gLogStopped.load())
        writeStreamAtOnce(gLog, text, length);
}

bool drainConsole(int timeoutMs)
{
    if (!gWriterStarted.load())
        return true;
    std::unique_lock<std::mutex> lock(*gLock);
    return gWritten->wait_for(lock, std::chrono::milliseconds(timeoutMs), [] {
        return gQueue.lineCount == 0 && !gQueue.writing;
    });
}
