#include "platform/new_file.h"

#include "platform/windows_errno.h"

#include <windows.h>

#include <atomic>
#include <cerrno>
#include <string>
#include <fcntl.h>
#include <io.h>

int errnoForWindowsError(DWORD error)
{
    switch (error) {
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return EEXIST;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
        return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return EACCES;
    case ERROR_TOO_MANY_OPEN_FILES:
        return EMFILE;
    case ERROR_DISK_FULL:
        return ENOSPC;
    default:
        return EINVAL;
    }
}

namespace {

std::FILE* openForAppend(const std::filesystem::path& path, DWORD disposition,
                         bool& alreadyExists)
{
    alreadyExists = false;
    // Shared as the C library's own open shares a file, and for deletion; the descriptor's
    // append flag puts every write at the end, as "ab" does.
    const HANDLE handle =
        CreateFileW(path.c_str(), GENERIC_WRITE,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, disposition,
                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        alreadyExists = disposition == CREATE_NEW &&
                        (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS);
        errno = errnoForWindowsError(error);
        return nullptr;
    }
    const int descriptor =
        _open_osfhandle(reinterpret_cast<std::intptr_t>(handle), _O_APPEND | _O_BINARY);
    if (descriptor < 0) {
        CloseHandle(handle);
        if (disposition == CREATE_NEW)
            DeleteFileW(path.c_str());
        return nullptr;
    }
    std::FILE* file = _fdopen(descriptor, "ab");
    if (file == nullptr) {
        _close(descriptor);
        if (disposition == CREATE_NEW)
            DeleteFileW(path.c_str());
    }
    return file;
}

} // namespace

std::FILE* createNewFileForAppend(const std::filesystem::path& path, bool& alreadyExists)
{
    return openForAppend(path, CREATE_NEW, alreadyExists);
}

std::FILE* openFileForAppend(const std::filesystem::path& path)
{
    bool alreadyExists = false;
    return openForAppend(path, OPEN_ALWAYS, alreadyExists);
}

void removeAtOnce(const std::filesystem::path& path, bool folder)
{
    if (folder)
        RemoveDirectoryW(path.c_str());
    else
        DeleteFileW(path.c_str());
}

std::FILE* openExistingFileForAppend(const std::filesystem::path& path)
{
    bool alreadyExists = false;
    return openForAppend(path, OPEN_EXISTING, alreadyExists);
}

HiddenFile createHiddenFile(const std::filesystem::path& folder)
{
    // Windows has no nameless files: a temporary name beside the one it is to get, which the
    // crash handlers take back (removeAtOnce) while it has it.
    static std::atomic<unsigned> count{0};
    HiddenFile hidden;
    for (int attempt = 0; attempt < 100; ++attempt) {
        hidden.temporaryName =
            folder / (L".trackwatch-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                      std::to_wstring(count.fetch_add(1)) + L".part");
        bool taken = false;
        hidden.file = openForAppend(hidden.temporaryName, CREATE_NEW, taken);
        if (hidden.file != nullptr || !taken)
            break;
    }
    if (hidden.file == nullptr)
        hidden.temporaryName.clear();
    return hidden;
}

namespace {

HANDLE handleOf(std::FILE* file)
{
    return reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
}

/// Where a session's hold is: a byte far past any record's end, since a lock on Windows keeps
/// others from reading what it covers, and the report must read a record while it is written.
OVERLAPPED holdsPlace()
{
    OVERLAPPED at{};
    at.Offset = 0xFFFFFFF0u;
    at.OffsetHigh = 0x7FFFFFFFu;
    return at;
}

} // namespace

int nameHiddenFile(HiddenFile& hidden, const std::filesystem::path& path)
{
    // Moved, not linked: a second name made while the file is open would keep the temporary
    // one until it closes. The name is taken first with a file of its own, which refuses any
    // taken name, a link that leads nowhere too (a move alone may take one for a free name);
    // the move then replaces that empty file at once.
    const HANDLE taken = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                     FILE_ATTRIBUTE_NORMAL, nullptr);
    if (taken == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS ? EEXIST
                                                                           : errnoForWindowsError(error);
    }
    CloseHandle(taken);
    if (!MoveFileExW(hidden.temporaryName.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        const DWORD error = GetLastError();
        DeleteFileW(path.c_str());
        return errnoForWindowsError(error);
    }
    hidden.temporaryName.clear();
    return 0;
}

SessionHold holdForSession(std::FILE* file)
{
    OVERLAPPED at = holdsPlace();
    if (LockFileEx(handleOf(file), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0,
                   &at))
        return SessionHold::Held;
    const DWORD error = GetLastError();
    return error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING ? SessionHold::HeldByAnother
                                                                      : SessionHold::NotSupported;
}

PathNames whatPathNames(std::FILE* file, const std::filesystem::path& path, bool& fileRemoved)
{
    fileRemoved = false;
    const HANDLE open = handleOf(file);
    BY_HANDLE_FILE_INFORMATION mine{};
    if (!GetFileInformationByHandle(open, &mine))
        return PathNames::TheFile;
    // The file's last name is being removed, or is gone.
    FILE_STANDARD_INFO standard{};
    if (GetFileInformationByHandleEx(open, FileStandardInfo, &standard, sizeof standard))
        fileRemoved = standard.NumberOfLinks == 0 || (standard.DeletePending &&
                                                      standard.NumberOfLinks <= 1);
    const HANDLE named =
        CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (named == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
            return PathNames::NothingNow;
        // A name being removed cannot be opened until the file's last handle closes.
        if (error == ERROR_ACCESS_DENIED) {
            fileRemoved = true;
            return PathNames::NothingNow;
        }
        return PathNames::TheFile;
    }
    BY_HANDLE_FILE_INFORMATION theirs{};
    const bool read = GetFileInformationByHandle(named, &theirs);
    CloseHandle(named);
    // By the file's index alone: the volume a handle reports may follow the name it was opened
    // by (wine's does), which a file this program named after opening it no longer has.
    const bool same = !read || (theirs.nFileIndexHigh == mine.nFileIndexHigh &&
                                theirs.nFileIndexLow == mine.nFileIndexLow);
    return same ? PathNames::TheFile : PathNames::AnotherFile;
}

void writeFileIfItTakesIt(std::FILE* file, const char* text, std::size_t length)
{
    // Only disk files: a write to a pipe with no room would wait for its reader.
    const HANDLE handle = handleOf(file);
    if (GetFileType(handle) != FILE_TYPE_DISK)
        return;
    DWORD written = 0;
    WriteFile(handle, text, static_cast<DWORD>(length), &written, nullptr);
}

std::filesystem::path pathFromArgument(const std::string& utf8)
{
    const std::filesystem::path given = std::filesystem::u8path(utf8);
    if (!given.has_root_name() || given.has_root_directory() ||
        given.root_name().native().size() != 2)
        return given;
    const DWORD size = GetFullPathNameW(given.c_str(), 0, nullptr, nullptr);
    if (size == 0)
        return given;
    std::wstring whole(size, L'\0');
    const DWORD length = GetFullPathNameW(given.c_str(), size, whole.data(), nullptr);
    if (length == 0 || length >= size)
        return given;
    whole.resize(length);
    return std::filesystem::path(whole);
}
