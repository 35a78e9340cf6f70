#include "platform/process.h"

#include <windows.h>

#include <cerrno>
#include <cstdlib>
#include <io.h>

void openClosedStandardStreams()
{
    // A missing standard handle stays missing: a file opened later gets a handle of its own,
    // never the standard one, and writes to the missing handle fail without going anywhere.
}

void keepRunningWhenOutputCloses()
{
    // A write to a closed pipe fails on Windows without raising anything.
}

void writeStandardOutputAtOnce(const char* text, std::size_t length)
{
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text, static_cast<DWORD>(length), &written,
              nullptr);
}

void exitAtOnce(int status)
{
    // Not ExitProcess (nor _exit, which calls it): that runs every DLL's detach code, the
    // runtime's and the loader's included, while the main thread may be stuck inside the runtime
    // holding its locks.
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(status));
    _exit(status); // not reached: the process is gone
}

void writeStreamAtOnce(std::FILE* stream, const char* text, std::size_t length)
{
    DWORD written = 0;
    const HANDLE file = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    if (file != INVALID_HANDLE_VALUE)
        WriteFile(file, text, static_cast<DWORD>(length), &written, nullptr);
}

int appendWholeOrNothing(std::FILE* stream, const char* text, std::size_t length)
{
    const int descriptor = _fileno(stream);
    const __int64 end = _lseeki64(descriptor, 0, SEEK_END);
    std::size_t written = 0;
    while (written < length) {
        const int count =
            _write(descriptor, text + written, static_cast<unsigned>(length - written));
        if (count > 0) {
            written += static_cast<std::size_t>(count);
            continue;
        }
        const int error = count < 0 ? errno : ENOSPC;
        if (written > 0 && end >= 0)
            _chsize_s(descriptor, end);
        return error;
    }
    return 0;
}

void blockSignalsOnThisThread()
{
    // The console's events come on a thread Windows starts for them.
}
