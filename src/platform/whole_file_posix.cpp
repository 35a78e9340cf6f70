/*
 * Reads a file whole under a size limit, and replaces one by writing a temporary file beside it
 * and renaming that into place. Both report system errors as text through reasonOf, and both close
 * their descriptor on every path.
 */
#include "platform/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace {

// The copy matters because a later strerror call may overwrite the text it points to.
std::string reasonOf(int error)
{
    return std::strerror(error);
}

/// Every byte, through short writes and interruptions.
bool writeAll(int descriptor, std::string_view text)
{
    while (!text.empty()) {
        const ssize_t written = ::write(descriptor, text.data(), text.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

} // namespace

WholeFileRead readWholeFile(const std::filesystem::path& path, std::size_t maxBytes,
                            std::string& text, std::string& reason)
{
    text.clear();
    // O_NONBLOCK keeps the open from hanging on a FIFO that has no writer; the regular-file check
    // below then turns it away.
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (descriptor < 0) {
        if (errno == ENOENT)
            return WholeFileRead::Missing;
        reason = reasonOf(errno);
        return WholeFileRead::Failed;
    }
    struct stat status {};
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        // A folder or a device in its place: EISDIR says it for both.
        reason = reasonOf(S_ISDIR(status.st_mode) ? EISDIR : EINVAL);
        ::close(descriptor);
        return WholeFileRead::Failed;
    }
    // Turns down a file already too large before the buffer is allocated.
    if (static_cast<std::uintmax_t>(status.st_size) > maxBytes) {
        ::close(descriptor);
        return WholeFileRead::TooLarge;
    }
    // Up to one byte more than allowed, so a file that grew since fstat is still caught.
    text.resize(maxBytes + 1);
    std::size_t length = 0;
    for (;;) {
        const ssize_t got = ::read(descriptor, text.data() + length, text.size() - length);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            reason = reasonOf(errno);
            ::close(descriptor);
            text.clear();
            return WholeFileRead::Failed;
        }
        // Stops at the end of the file or when the buffer is full. With maxBytes 100 the buffer
        // holds 101: a file of 100 bytes ends on a read of 0, while one that grew fills it and
        // becomes TooLarge.
        if (got == 0 || (length += static_cast<std::size_t>(got)) == text.size())
            break;
    }
    ::close(descriptor);
    if (length > maxBytes) {
        text.clear();
        return WholeFileRead::TooLarge;
    }
    text.resize(length);
    text.shrink_to_fit();
    return WholeFileRead::Read;
}

bool replaceWholeFile(const std::filesystem::path& path, std::string_view text,
                      std::string& reason)
{
    std::filesystem::path temporary = path;
    // Appends to the file name, so the temporary file is in the same folder and the rename stays
    // within one file system.
    temporary += ".tmp";
    const int descriptor =
        ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0644);
    if (descriptor < 0) {
        reason = reasonOf(errno);
        return false;
    }
    // The flush must come before the rename; otherwise a power loss could leave the new name on a
    // file whose data never reached the disk.
    const bool written = writeAll(descriptor, text) && ::fsync(descriptor) == 0;
    // Saved now because close may change errno before the reason is made.
    const int writeError = errno;
    if (::close(descriptor) != 0 || !written) {
        reason = reasonOf(written ? errno : writeError);
        ::unlink(temporary.c_str());
        return false;
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        reason = reasonOf(errno);
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}
