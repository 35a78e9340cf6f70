#include "platform/new_file.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>

namespace {

/// Tells the temporary names of one process's hidden files apart.
std::atomic<unsigned> gHiddenCount{0};

/// A temporary name beside the one the file is to get, for systems without nameless files.
std::FILE* createNamedHiddenFile(const std::filesystem::path& folder, HiddenFile& hidden)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        hidden.temporaryName =
            folder / (".trackwatch-" + std::to_string(getpid()) + "-" +
                      std::to_string(gHiddenCount.fetch_add(1)) + ".part");
        bool taken = false;
        if (std::FILE* file = createNewFileForAppend(hidden.temporaryName, taken))
            return file;
        if (!taken)
            break;
    }
    hidden.temporaryName.clear();
    return nullptr;
}

} // namespace

std::FILE* createNewFileForAppend(const std::filesystem::path& path, bool& alreadyExists)
{
    alreadyExists = false;
    // O_EXCL also refuses a link of that name, dangling or not, rather than following it.
    const int descriptor =
        open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (descriptor < 0) {
        alreadyExists = errno == EEXIST;
        return nullptr;
    }
    std::FILE* file = fdopen(descriptor, "ab");
    if (file == nullptr) {
        const int error = errno;
        close(descriptor);
        unlink(path.c_str());
        errno = error;
    }
    return file;
}

void removeAtOnce(const std::filesystem::path& path, bool folder)
{
    if ((folder ? rmdir(path.c_str()) : unlink(path.c_str())) != 0) {
    }
}

std::FILE* openFileForAppend(const std::filesystem::path& path)
{
    return std::fopen(path.c_str(), "ab");
}

std::FILE* openExistingFileForAppend(const std::filesystem::path& path)
{
    const int descriptor = open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (descriptor < 0)
        return nullptr;
    std::FILE* file = fdopen(descriptor, "ab");
    if (file == nullptr) {
        const int error = errno;
        close(descriptor);
        errno = error;
    }
    return file;
}

HiddenFile createHiddenFile(const std::filesystem::path& folder)
{
    HiddenFile hidden;
    const std::filesystem::path in = folder.empty() ? std::filesystem::path(".") : folder;
    // A nameless file is named through /proc (nameHiddenFile), which a sandbox may lack.
    const int descriptor = access("/proc/self/fd", F_OK) == 0
                               ? open(in.c_str(), O_TMPFILE | O_WRONLY | O_APPEND | O_CLOEXEC, 0666)
                               : (errno = EOPNOTSUPP, -1);
    if (descriptor >= 0) {
        hidden.file = fdopen(descriptor, "ab");
        if (hidden.file == nullptr) {
            const int error = errno;
            close(descriptor);
            errno = error;
        }
        return hidden;
    }
    // The filesystem (or an older kernel) has no nameless files; a missing or unwritable folder
    // is said as it is.
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
        return hidden;
    hidden.file = createNamedHiddenFile(in, hidden);
    return hidden;
}

int nameHiddenFile(HiddenFile& hidden, const std::filesystem::path& path)
{
    if (hidden.temporaryName.empty()) {
        // A nameless file gets its first name through its descriptor's entry in /proc.
        const std::string self = "/proc/self/fd/" + std::to_string(fileno(hidden.file));
        if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) != 0)
            return errno;
        return 0;
    }
    // link, unlike rename, never replaces what has the name already.
    if (link(hidden.temporaryName.c_str(), path.c_str()) != 0)
        return errno;
    unlink(hidden.temporaryName.c_str());
    hidden.temporaryName.clear();
    return 0;
}

SessionHold holdForSession(std::FILE* file)
{
    if (flock(fileno(file), LOCK_EX | LOCK_NB) == 0)
        return SessionHold::Held;
    return errno == EWOULDBLOCK ? SessionHold::HeldByAnother : SessionHold::NotSupported;
}

PathNames whatPathNames(std::FILE* file, const std::filesystem::path& path, bool& fileRemoved)
{
    fileRemoved = false;
    struct stat open {};
    if (fstat(fileno(file), &open) != 0)
        return PathNames::TheFile;
    fileRemoved = open.st_nlink == 0;
    struct stat named {};
    if (stat(path.c_str(), &named) != 0)
        return errno == ENOENT ? PathNames::NothingNow : PathNames::TheFile;
    return named.st_dev == open.st_dev && named.st_ino == open.st_ino ? PathNames::TheFile
                                                                      : PathNames::AnotherFile;
}

void writeFileIfItTakesIt(std::FILE* file, const char* text, std::size_t length)
{
    // A disk file always polls ready; a pipe only with room for at least PIPE_BUF bytes, which
    // a short line then fills without waiting.
    pollfd target{fileno(file), POLLOUT, 0};
    if (poll(&target, 1, 0) != 1 || (target.revents & POLLOUT) == 0)
        return;
    if (write(fileno(file), text, length) < 0) {
    }
}

std::filesystem::path pathFromArgument(const std::string& utf8)
{
    return std::filesystem::path(utf8);
}
