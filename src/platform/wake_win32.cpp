#include "platform/wake.h"

#include <windows.h>

namespace {

// Manual-reset: once set they stay set, so a wait that starts after the event still returns at
// once.
HANDLE gWake = nullptr;
HANDLE gEndSent = nullptr;

} // namespace

void prepareWakeEvents()
{
    gWake = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    gEndSent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
}

void wakeMainThread()
{
    if (gWake != nullptr)
        SetEvent(gWake);
}

void waitForWake(int timeoutMs)
{
    // A timeout never reaches INFINITE (0xFFFFFFFF), which would make the longest interval
    // endless.
    const DWORD timeout = static_cast<DWORD>(timeoutMs);
    if (gWake != nullptr)
        WaitForSingleObject(gWake, timeout);
    else
        Sleep(timeout);
}

void announceEndSent()
{
    if (gEndSent != nullptr)
        SetEvent(gEndSent);
}

bool waitForEndSent(int timeoutMs)
{
    if (gEndSent == nullptr) {
        Sleep(static_cast<DWORD>(timeoutMs));
        return false;
    }
    return WaitForSingleObject(gEndSent, static_cast<DWORD>(timeoutMs)) == WAIT_OBJECT_0;
}
