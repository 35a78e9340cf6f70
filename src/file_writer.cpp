#include "file_writer.h"

#include "platform/new_file.h"
#include "platform/process.h"

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <thread>

namespace fs = std::filesystem;

/// What a writer needs besides its queue, made once at open and never destroyed.
struct FileWriterState {
    FileWriterSetup setup;
    fs::path target;
    /// The name the file has (or is to get), for the lines that name it.
    std::string shownPath;
    std::atomic<std::FILE*> file{nullptr};
    HiddenFile hidden;
    /// The hidden file's temporary name as made, unchanged after: for the signal handlers.
    fs::path temporaryNameAtOpen;
    /// The first number a new name gets: 2 once another trackwatch was found holding the name.
    int firstCount = 1;
    bool heldByAnother = false;
    std::mutex lock;
    std::condition_variable queued;
    std::condition_variable written;
    /// The line being written, with the console's line ends where asked.
    char text[2 * kFileLineBytes];
};

namespace {

/// A line of at most a few kilobytes, as printf formats it; `lineEnd` ends it.
std::string_view formatLine(char (&line)[2048], const char* lineEnd, const char* format,
                            const char* first, const char* second)
{
    const int length = std::snprintf(line, sizeof line - 4, format, first, second);
    std::size_t size = length > 0 ? std::min<std::size_t>(static_cast<std::size_t>(length),
                                                          sizeof line - 5)
                                  : 0;
    for (const char* c = lineEnd; *c != '\0'; ++c)
        line[size++] = *c;
    return {line, size};
}

void tell(FileWriter& writer, std::string_view line)
{
    if (writer.state->setup.tell != nullptr)
        writer.state->setup.tell(line);
}

void stop(FileWriter& writer, const char* reason)
{
    if (writer.stopped.exchange(true))
        return;
    char line[2048];
    char words[2048];
    std::snprintf(words, sizeof words, "trackwatch: %s: %s", writer.state->setup.stoppedWords,
                  writer.state->shownPath.c_str());
    tell(writer, formatLine(line, "\n", "%s: %s", words, reason));
}

void stop(FileWriter& writer, int error)
{
    stop(writer, error != 0 ? std::strerror(error) : "write failed");
}

/// Gives the hidden file its name with `text` (whole lines) in it: the target, or the next free
/// name, or appended to a file that took the name meanwhile, as the setup says. 0 or an errno.
int nameWithFirstLines(FileWriter& writer, std::string_view text)
{
    FileWriterState& state = *writer.state;
    if (const int error = appendWholeOrNothing(state.hidden.file, text.data(), text.size())) {
        discardHiddenFile(state.hidden);
        return error;
    }
    for (int count = state.firstCount; count < 10000; ++count) {
        const std::string name = numberedFileName(state.setup.path, count);
        const fs::path path = pathFromArgument(name);
        const int error = nameHiddenFile(state.hidden, path);
        if (error == 0) {
            state.file.store(state.hidden.file);
            state.hidden.file = nullptr;
            {
                std::lock_guard<std::mutex> lock(state.lock);
                state.shownPath = name;
            }
            writer.named.store(true);
            if (state.heldByAnother) {
                char line[2048];
                tell(writer, formatLine(line, "\n",
                                        "trackwatch: %s is being recorded by another trackwatch; "
                                        "recording to %s",
                                        state.setup.path.c_str(), name.c_str()));
            }
            return 0;
        }
        if (error != EEXIST) {
            discardHiddenFile(state.hidden);
            return error;
        }
        if (state.setup.takenName == TakenName::NextFreeName || count > 1)
            continue;
        // Another run made the file since this one looked: it is this one's too, unless held.
        std::FILE* existing = openExistingFileForAppend(path);
        if (existing == nullptr)
            continue;
        if (state.setup.holdForSession && holdForSession(existing) == SessionHold::HeldByAnother) {
            std::fclose(existing);
            state.heldByAnother = true;
            continue;
        }
        discardHiddenFile(state.hidden);
        if (const int appendError = appendWholeOrNothing(existing, text.data(), text.size())) {
            std::fclose(existing);
            return appendError;
        }
        state.file.store(existing);
        writer.named.store(true);
        return 0;
    }
    discardHiddenFile(state.hidden);
    return EEXIST;
}

/// The log whose path no longer names it goes on in a file at the path, whose first line says
/// why. 0 or an errno.
int followThePath(FileWriter& writer)
{
    FileWriterState& state = *writer.state;
    bool removed = false;
    const PathNames names = whatPathNames(state.file.load(), state.target, removed);
    if (names == PathNames::TheFile)
        return 0;
    std::fclose(state.file.exchange(nullptr));
    writer.named.store(false);
    state.firstCount = 1;
    state.hidden = createHiddenFile(state.target.parent_path());
    if (state.hidden.file == nullptr)
        return errno != 0 ? errno : EIO;
    char line[2048];
    return nameWithFirstLines(
        writer, formatLine(line, kConsoleLineEnd, "trackwatch: the log's file was %s %s; the log goes on here",
                           removed ? "removed from" : "renamed or moved away from",
                           state.shownPath.c_str()));
}

/// One queued line to the file.
void writeLine(FileWriter& writer, std::string_view text)
{
    FileWriterState& state = *writer.state;
    if (!writer.named.load()) {
        if (const int error = nameWithFirstLines(writer, text))
            stop(writer, error);
        return;
    }
    if (state.setup.isLog) {
        if (const int error = followThePath(writer)) {
            stop(writer, error);
            return;
        }
        if (!writer.named.load())
            return; // the why line failed
    }
    if (const int error = appendWholeOrNothing(state.file.load(), text.data(), text.size())) {
        stop(writer, error);
        return;
    }
    bool removed = false;
    if (!state.setup.isLog && (whatPathNames(state.file.load(), state.target, removed), removed))
        stop(writer, "the file was removed");
}

/// The queued line's text, gathered from the ring (the console's line ends for a log).
std::string_view gather(FileWriter& writer, const LineRing<kFileQueueBytes, kFileQueueLines>::Line& line)
{
    char* out = writer.state->text;
    std::size_t length = 0;
    const std::size_t lineEndLength = std::strlen(kConsoleLineEnd);
    for (const std::string_view piece : {writer.queue.firstPiece(line), writer.queue.secondPiece(line)}) {
        for (const char c : piece) {
            if (c == '\n' && writer.state->setup.isLog) {
                std::memcpy(out + length, kConsoleLineEnd, lineEndLength);
                length += lineEndLength;
            } else {
                out[length++] = c;
            }
        }
    }
    return {out, length};
}

void runWriter(FileWriter* writer)
{
    // The ending signals reach the threads that expect them, and a write past the file size
    // limit fails (EFBIG) instead of raising a signal that would end the process.
    blockSignalsOnThisThread();
    FileWriterState& state = *writer->state;
    std::unique_lock<std::mutex> lock(state.lock);
    for (;;) {
        state.queued.wait(lock, [&] { return writer->queue.lineCount > 0; });
        // The line stays queued while it is written, so the lock is not held through a write
        // that may block.
        const auto line = writer->queue.front();
        writer->busy = true;
        lock.unlock();
        writer->writing.store(true);
        if (!writer->stopped.load()) {
            if (line.tag > 0) {
                // The count in the dropped lines' place, once the file takes writes again.
                char count[24];
                std::snprintf(count, sizeof count, "%u", line.tag);
                char note[2048];
                const char* format = "trackwatch: %s: %s lines dropped while it took no writes";
                if (state.setup.isLog)
                    writeLine(*writer, formatLine(note, kConsoleLineEnd, format,
                                                  state.shownPath.c_str(), count));
                tell(*writer, formatLine(note, "\n", format, state.shownPath.c_str(), count));
            }
            const std::string_view text = gather(*writer, line);
            if (!writer->stopped.load())
                writeLine(*writer, text);
        }
        writer->writing.store(false);
        lock.lock();
        writer->queue.pop();
        writer->busy = false;
        state.written.notify_all();
    }
}

} // namespace

std::string numberedFileName(const std::string& path, int count)
{
    if (count == 1)
        return path;
    const std::size_t folderEnd = path.find_last_of("/\\");
    const std::size_t dot = path.rfind('.');
    const bool hasExtension =
        dot != std::string::npos && dot > 0 && (folderEnd == std::string::npos || dot > folderEnd + 1);
    const std::size_t at = hasExtension ? dot : path.size();
    return path.substr(0, at) + "-" + std::to_string(count) + path.substr(at);
}

bool openFileWriter(FileWriter& writer, const FileWriterSetup& setup)
{
    auto* state = new FileWriterState;
    state->setup = setup;
    state->target = pathFromArgument(setup.path);
    state->shownPath = setup.path;
    if (setup.takenName != TakenName::NextFreeName) {
        errno = 0;
        if (std::FILE* existing = openExistingFileForAppend(state->target)) {
            if (setup.holdForSession && holdForSession(existing) == SessionHold::HeldByAnother) {
                std::fclose(existing);
                state->heldByAnother = true;
                state->firstCount = 2;
                // The name it will most likely get, for the lines said before it has it.
                std::error_code error;
                while (fs::exists(fs::symlink_status(
                                      pathFromArgument(numberedFileName(setup.path, state->firstCount)),
                                      error)) &&
                       state->firstCount < 10000)
                    ++state->firstCount;
                state->shownPath = numberedFileName(setup.path, state->firstCount);
            } else {
                state->file.store(existing);
                writer.named.store(true);
            }
        } else if (errno != ENOENT) {
            const int error = errno;
            delete state;
            errno = error;
            return false;
        }
    }
    if (!writer.named.load()) {
        state->hidden = createHiddenFile(state->target.parent_path());
        if (state->hidden.file == nullptr) {
            const int error = errno;
            delete state;
            errno = error;
            return false;
        }
        // Held from before it has a name, so that a run that finds the name taken by it finds
        // it held too.
        if (setup.holdForSession)
            holdForSession(state->hidden.file);
        state->temporaryNameAtOpen = state->hidden.temporaryName;
    }
    writer.state = state;
    std::thread(runWriter, &writer).detach();
    return true;
}

bool fileWriterOpen(const FileWriter& writer)
{
    return writer.state != nullptr;
}

bool fileWriterStopped(const FileWriter& writer)
{
    return writer.stopped.load(std::memory_order_relaxed);
}

std::string fileWriterPath(const FileWriter& writer)
{
    if (writer.state == nullptr)
        return std::string();
    std::lock_guard<std::mutex> lock(writer.state->lock);
    return writer.state->shownPath;
}

void appendToFile(FileWriter& writer, std::string_view text)
{
    if (writer.state == nullptr || writer.stopped.load(std::memory_order_relaxed) ||
        text.size() > kFileLineBytes)
        return;
    {
        std::lock_guard<std::mutex> lock(writer.state->lock);
        if (!writer.queue.push(writer.dropped, text)) {
            ++writer.dropped;
            return;
        }
        writer.dropped = 0;
    }
    writer.state->queued.notify_one();
}

bool drainFileWriter(FileWriter& writer, int timeoutMs)
{
    if (writer.state == nullptr)
        return true;
    std::unique_lock<std::mutex> lock(writer.state->lock);
    return writer.state->written.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
        return (writer.queue.lineCount == 0 && !writer.busy) || writer.stopped.load();
    });
}

void writeToFileAtOnce(FileWriter& writer, const char* text, std::size_t length)
{
    if (writer.state == nullptr || !writer.named.load() || writer.stopped.load() ||
        writer.writing.exchange(true))
        return;
    if (std::FILE* file = writer.state->file.load())
        writeFileIfItTakesIt(file, text, length);
    writer.writing.store(false);
}

void takeBackUnnamedFileAtOnce(FileWriter& writer)
{
    if (writer.state == nullptr || writer.named.load())
        return;
    if (!writer.state->temporaryNameAtOpen.empty())
        removeAtOnce(writer.state->temporaryNameAtOpen, false);
}

void abandonUnnamedFile(FileWriter& writer)
{
    if (writer.state == nullptr)
        return;
    writer.stopped.store(true);
    std::lock_guard<std::mutex> lock(writer.state->lock);
    if (!writer.named.load() && writer.queue.lineCount == 0 && !writer.busy)
        discardHiddenFile(writer.state->hidden);
}
