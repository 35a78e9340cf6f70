/*
 * Opens files for appending through CreateFileW, because the C library's own open does not share a
 * file for deletion. Both open functions go through openForAppend and differ in the disposition
 * they pass; its Windows errors become errno values, so callers read failures as on POSIX. Removal
 * and the completing of drive-relative paths call the system directly.
 */
#include "platform/new_file.h"

#include "platform/windows_errno.h"

#include <windows.h>

#include <cerrno>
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
    // Any error not listed becomes EINVAL, so a caller still finds a nonzero errno.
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
        // Only CREATE_NEW can fail because the name is taken, so with OPEN_ALWAYS this stays
        // false.
        alreadyExists = disposition == CREATE_NEW &&
                        (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS);
        errno = errnoForWindowsError(error);
        return nullptr;
    }
    // From here the descriptor owns the handle, and after _fdopen the stream owns the descriptor.
    // Each failure path therefore closes just the outermost owner: CloseHandle here, _close below.
    const int descriptor =
        _open_osfhandle(reinterpret_cast<std::intptr_t>(handle), _O_APPEND | _O_BINARY);
    if (descriptor < 0) {
        CloseHandle(handle);
        // Under OPEN_ALWAYS the file may have existed before with contents of its own, so only a
        // file that CREATE_NEW has just made is taken back.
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

std::filesystem::path pathFromArgument(const std::string& utf8)
{
    const std::filesystem::path given = std::filesystem::u8path(utf8);
    // Only a bare drive goes on: C:foo has the two-character root name C: and no root directory.
    // C:\foo has a root directory, foo has no root name, and a network root name is longer than
    // two, so these return unchanged.
    if (!given.has_root_name() || given.has_root_directory() ||
        given.root_name().native().size() != 2)
        return given;
    // Asked with no buffer, the call returns the size needed with the terminator; the second call
    // returns the length without it. For C:\dir\foo that is 11, then 10.
    const DWORD size = GetFullPathNameW(given.c_str(), 0, nullptr, nullptr);
    if (size == 0)
        return given;
    std::wstring whole(size, L'\0');
    const DWORD length = GetFullPathNameW(given.c_str(), size, whole.data(), nullptr);
    // A length not below size means the current folder's path grew between the two calls and whole
    // was not filled.
    if (length == 0 || length >= size)
        return given;
    whole.resize(length);
    return std::filesystem::path(whole);
}
