/*
 * Reads a whole file into a string under a size limit, and replaces a file's content by way of a
 * temporary beside it. Both report failure through their return value and put the words of the
 * matching errno in `reason`; a missing or too large file leaves `reason` untouched. The writer
 * touches the target only in its last step, so a failure before that leaves the old content in
 * place.
 */
#include "platform/whole_file.h"

#include "platform/windows_errno.h"

#include <windows.h>

#include <cstring>

namespace {

std::string reasonOf(DWORD error)
{
    return std::strerror(errnoForWindowsError(error));
}

} // namespace

WholeFileRead readWholeFile(const std::filesystem::path& path, std::size_t maxBytes,
                            std::string& text, std::string& reason)
{
    text.clear();
    // Shared with anyone writing or replacing it meanwhile, as the C library's own open is.
    const HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
            return WholeFileRead::Missing;
        reason = reasonOf(error);
        return WholeFileRead::Failed;
    }
    LARGE_INTEGER size{};
    // A pipe or console has no size to hold against the limit, so it is refused before any read.
    if (GetFileType(handle) != FILE_TYPE_DISK || !GetFileSizeEx(handle, &size)) {
        reason = reasonOf(ERROR_INVALID_FUNCTION);
        CloseHandle(handle);
        return WholeFileRead::Failed;
    }
    if (static_cast<unsigned long long>(size.QuadPart) > maxBytes) {
        CloseHandle(handle);
        return WholeFileRead::TooLarge;
    }
    // One byte more than allowed, to notice a file that grew after the size check: with `maxBytes`
    // 100 the buffer holds 101, and filling it proves the file too large without reading on.
    text.resize(maxBytes + 1);
    std::size_t length = 0;
    for (;;) {
        DWORD got = 0;
        const DWORD wanted = static_cast<DWORD>(text.size() - length);
        if (!ReadFile(handle, text.data() + length, wanted, &got, nullptr)) {
            reason = reasonOf(GetLastError());
            CloseHandle(handle);
            text.clear();
            return WholeFileRead::Failed;
        }
        // ReadFile may return less than asked; only zero bytes means the end of the file.
        if (got == 0 || (length += got) == text.size())
            break;
    }
    CloseHandle(handle);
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
    temporary += L".tmp";
    const HANDLE handle = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        reason = reasonOf(GetLastError());
        return false;
    }
    bool written = true;
    while (written && !text.empty()) {
        DWORD put = 0;
        // WriteFile counts in a DWORD, so a larger text goes out in pieces of 0x10000000 bytes. An
        // empty text skips the loop and leaves an empty file.
        const DWORD chunk = text.size() > 0x10000000 ? 0x10000000 : static_cast<DWORD>(text.size());
        written = WriteFile(handle, text.data(), chunk, &put, nullptr) && put > 0;
        text.remove_prefix(put);
    }
    written = written && FlushFileBuffers(handle);
    // Taken before CloseHandle, which may change the last error.
    const DWORD writeError = written ? ERROR_SUCCESS : GetLastError();
    CloseHandle(handle);
    if (!written) {
        reason = reasonOf(writeError);
        DeleteFileW(temporary.c_str());
        return false;
    }
    if (!MoveFileExW(temporary.c_str(), path.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        reason = reasonOf(GetLastError());
        DeleteFileW(temporary.c_str());
        return false;
    }
    return true;
}
