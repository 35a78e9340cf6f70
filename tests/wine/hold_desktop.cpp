// Keeps wine's desktop for a whole test run (tests/wine/wine_harness.py).
//
// Wine starts its desktop process for the first program that makes a window, and hands it that
// program's standard error; it ends it a second after the last program with a window has gone,
// and starts it again for the next one. A test's trackwatch.exe, which makes a hidden window,
// would then leave its standard error open in the desktop process, and the test would wait for
// its end in vain. This program makes its window first, with nothing open, prints "ready", and
// keeps the window until it is ended.

#include <windows.h>

#include <cstdio>

int main()
{
    const HWND window = CreateWindowExW(0, L"STATIC", L"hold_desktop", 0, 0, 0, 0, 0, nullptr,
                                        nullptr, GetModuleHandleW(nullptr), nullptr);
    if (window == nullptr) {
        std::printf("FAILED: no window (error %lu)\n", GetLastError());
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0)
        DispatchMessageW(&message);
    return 0;
}
