#include "platform/process.h"

#include <windows.h>

#include <cstdlib>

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
