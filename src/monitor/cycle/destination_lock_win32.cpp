/*
 * Marks a destination as in use by a locked byte in its file, with the holder's process number as
 * text at the start. takeLockOrWaitForIt tries the lock without waiting. On success it writes its
 * number; otherwise it reads the holder's and leaves a thread blocked on the same handle, which
 * writes this process's number once the lock comes free.
 */
#include "monitor/cycle/destination_lock.h"

#include "platform/user_folders.h"

#include <windows.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace {

/// The byte locked, far past the holder's number, which the others can then still read.
constexpr DWORD kLockedByteHigh = 1;

/// How long a copy that finds the lock held waits for its holder's number to be written.
constexpr ULONGLONG kHolderNumberWaitMs = 500;

// The byte lies at offset 4 GiB (high part 1, low part 0); a lock may lie past the end of a file.
// With `flags` 0 the call blocks until the byte is free.
bool lockByte(HANDLE file, DWORD flags)
{
    OVERLAPPED at{};
    at.OffsetHigh = kLockedByteHigh;
    return LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | flags, 0, 1, 0, &at) != FALSE;
}

void writeHolder(HANDLE file)
{
    const std::string number = std::to_string(GetCurrentProcessId()) + "\n";
    OVERLAPPED at{};
    DWORD written = 0;
    if (WriteFile(file, number.data(), static_cast<DWORD>(number.size()), &written, &at) &&
        written == number.size()) {
        // A shorter number leaves the old one's tail: "87\n" over "12345\n" gives "87\n45\n", so
        // the file is cut to 3 bytes.
        LARGE_INTEGER end{};
        end.QuadPart = static_cast<LONGLONG>(number.size());
        if (SetFilePointerEx(file, end, nullptr, FILE_BEGIN))
            SetEndOfFile(file);
    }
}

unsigned long readHolder(HANDLE file)
{
    char text[24] = {};
    OVERLAPPED at{};
    DWORD count = 0;
    if (!ReadFile(file, text, sizeof text - 1, &count, &at) || count == 0)
        return 0;
    char* end = nullptr;
    const unsigned long number = std::strtoul(text, &end, 10);
    // Without the newline the number may be half written, so it counts as none.
    return end != text && *end == '\n' ? number : 0;
}

bool processRuns(unsigned long number)
{
    const HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(number));
    // A process that denies access still exists.
    if (process == nullptr)
        return GetLastError() == ERROR_ACCESS_DENIED;
    // A process handle is signalled at exit, so a timeout means it is still running.
    const bool runs = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
    CloseHandle(process);
    return runs;
}

/// The holder's number once it has written it over the one before it.
unsigned long waitForHolder(HANDLE file)
{
    const ULONGLONG since = GetTickCount64();
    for (;;) {
        const unsigned long number = readHolder(file);
        // A number left by an ended process, or this process's own, is passed over until the time
        // is up; then the last one read is returned, even 0.
        if ((number != 0 && number != GetCurrentProcessId() && processRuns(number)) ||
            GetTickCount64() - since >= kHolderNumberWaitMs)
            return number;
        Sleep(10);
    }
}

DWORD WINAPI waitForTheLock(void* file)
{
    if (lockByte(static_cast<HANDLE>(file), 0))
        writeHolder(static_cast<HANDLE>(file));
    return 0;
}

} // namespace

fs::path destinationLockFolder()
{
    const fs::path state = userStateFolder();
    if (state.empty())
        return {};
    std::error_code error;
    const fs::path folder = state / L"trackwatch";
    fs::create_directories(folder, error);
    return fs::is_directory(folder, error) ? folder : fs::path();
}

unsigned long takeLockOrWaitForIt(const fs::path& path)
{
    // Never closed: the lock is held until the process ends, and goes with it.
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 0;
    if (lockByte(file, LOCKFILE_FAIL_IMMEDIATELY)) {
        writeHolder(file);
        return 0;
    }
    if (GetLastError() != ERROR_LOCK_VIOLATION && GetLastError() != ERROR_IO_PENDING)
        return 0;
    const unsigned long holder = waitForHolder(file);
    const HANDLE thread = CreateThread(nullptr, 0, waitForTheLock, file, 0, nullptr);
    // Closing this handle does not end the thread, which goes on using `file`.
    if (thread != nullptr)
        CloseHandle(thread);
    return holder;
}
