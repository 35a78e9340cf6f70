#include "console_output.h"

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
#include <mutex>
#include <thread>

namespace {

/// Room for the longest line the program writes (a transition line with two 1024-byte texts);
/// a longer text is queued in pieces.
constexpr std::size_t kEntrySize = 4096;
/// Lines that may wait for a console that takes none: a long burst of transitions. 256 kB of
/// zero pages until used.
constexpr std::size_t kEntryCount = 64;
/// How long an orderly exit waits for the console to take what is queued.
constexpr int kExitDrainMs = 1000;

struct Entry {
    ConsoleStream stream = ConsoleStream::Output;
    std::size_t length = 0;
    char text[kEntrySize];
};

struct Queue {
    Entry entries[kEntryCount];
    std::size_t head = 0;
    std::size_t count = 0;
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

std::FILE* gLog = nullptr;
/// Set once a write to the log failed: nothing is written to it after.
std::atomic<bool> gLogStopped{false};
static_assert(std::atomic<bool>::is_always_lock_free, "read from a signal handler");
std::string gLogPath;
/// A line as the log gets it: the console's line ends.
char gLogLine[2 * kEntrySize + 8];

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

/// A line to the log, whole or not at all; the first that fails stops the log, said once on
/// standard error (as the record says it), and the program goes on without it.
void writeLog(std::string_view text)
{
    if (gLog == nullptr || gLogStopped.load())
        return;
    const std::size_t length = toLogLine(text, gLogLine);
    const int error = appendWholeOrNothing(gLog, gLogLine, length);
    if (error == 0)
        return;
    gLogStopped.store(true);
    char line[kEntrySize];
    const int lineLength = std::snprintf(line, sizeof line, "trackwatch: log stopped: %s: %s\n",
                                         gLogPath.c_str(), std::strerror(error));
    const auto shown = std::min<std::size_t>(static_cast<std::size_t>(lineLength), sizeof line - 1);
    std::fwrite(line, 1, shown, stderr);
    std::fflush(stderr);
}

/// One piece of text to the log (one write), then to its stream. Only one thread calls this at
/// a time: the writer, or the caller while there is none.
void writeNow(ConsoleStream stream, std::string_view text)
{
    writeLog(text);
    if (stream == ConsoleStream::Log)
        return;
    std::FILE* file = fileOf(stream);
    std::fwrite(text.data(), 1, text.size(), file);
    std::fflush(file);
}

void runWriter()
{
    blockSignalsOnThisThread();
    std::unique_lock<std::mutex> lock(*gLock);
    for (;;) {
        gQueued->wait(lock, [] { return gQueue.count > 0; });
        // The entry stays reserved while it is written, so the lock is not held through a
        // write that may block.
        Entry& entry = gQueue.entries[gQueue.head];
        gQueue.writing = true;
        lock.unlock();
        writeNow(entry.stream, std::string_view(entry.text, entry.length));
        lock.lock();
        gQueue.head = (gQueue.head + 1) % kEntryCount;
        --gQueue.count;
        if (gQueue.dropped != 0 && gQueue.count < kEntryCount) {
            // Output flows again: the count goes in the lost lines' place.
            Entry& notice = gQueue.entries[(gQueue.head + gQueue.count) % kEntryCount];
            const int length = std::snprintf(notice.text, sizeof notice.text,
                                             "trackwatch: %llu lines could not be shown\n",
                                             static_cast<unsigned long long>(gQueue.dropped));
            notice.stream = ConsoleStream::Error;
            notice.length = static_cast<std::size_t>(length);
            ++gQueue.count;
            gQueue.dropped = 0;
        }
        gQueue.writing = false;
        gWritten->notify_all();
    }
}

void enqueue(ConsoleStream stream, std::string_view text, int waitMs)
{
    {
        std::unique_lock<std::mutex> lock(*gLock);
        if (gQueue.count == kEntryCount && waitMs > 0)
            gWritten->wait_for(lock, std::chrono::milliseconds(waitMs),
                               [] { return gQueue.count < kEntryCount; });
        if (gQueue.count == kEntryCount) {
            ++gQueue.dropped;
            return;
        }
        Entry& entry = gQueue.entries[(gQueue.head + gQueue.count) % kEntryCount];
        std::memcpy(entry.text, text.data(), text.size());
        entry.length = text.size();
        entry.stream = stream;
        ++gQueue.count;
    }
    gQueued->notify_one();
}

void drainAtExit()
{
    drainConsole(kExitDrainMs);
}

std::FILE* openForAppend(const std::string& path)
{
    const std::filesystem::path file = std::filesystem::u8path(path);
#ifdef _WIN32
    return _wfopen(file.c_str(), L"ab");
#else
    return std::fopen(file.c_str(), "ab");
#endif
}

} // namespace

bool openConsoleLog(const std::string& path, std::string_view startLine)
{
    errno = 0;
    gLog = openForAppend(path);
    if (gLog == nullptr) {
        printConsole(ConsoleStream::Error, "trackwatch: cannot open the log %s: %s\n",
                     path.c_str(), errno != 0 ? std::strerror(errno) : "cannot be opened");
        return false;
    }
    gLogPath = path;
    writeLog(startLine.substr(0, kEntrySize));
    return true;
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
        return gQueue.count == 0 && !gQueue.writing;
    });
}
