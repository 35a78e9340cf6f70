#include "monitor/end_triggers.h"

#include "monitor/shutdown.h"
#include "platform/wake.h"

#include <windows.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace {

/// The class of the hidden window that hears of the end of the user's session. Fixed, so that
/// a tool (or a test) can find the window with FindWindowW.
constexpr const wchar_t* kSessionEndWindowClass = L"trackwatch-session-end";

/// How long a closing console or session waits for the zero datagram: well inside the five
/// seconds Windows grants before it ends the process itself.
constexpr int kEndSentWaitMs = 3000;

void onEndSignal(int signalNumber)
{
    // The C runtime puts the default action back before each call; ours goes back at once, so a
    // later Ctrl+C reaches the shutdown's rules rather than killing the process before the zero
    // datagram is out.
    std::signal(signalNumber, onEndSignal);
    // The console runs this on a thread of its own while the main thread may be inside a cycle:
    // it only records the signal, and the main thread ends at its next check, because
    // VR_Shutdown unloads the runtime under any query still running.
    noteEndSignal(signalNumber);
}

/// Windows ends the process as soon as the console handler or the window procedure returns, so
/// both hold it until the zero datagram is out, or end at once themselves when the main thread
/// does not get there in time (a runtime call that never returns).
void endWithTheSession()
{
    noteSessionClosing();
    // Without the event (out of handles) the wait is a plain one: the end comes from here.
    if (!waitForEndSent(kEndSentWaitMs))
        forceEndUnlessUnderWay();
}

BOOL WINAPI onConsoleControl(DWORD event)
{
    switch (event) {
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        endWithTheSession();
        return TRUE;
    default:
        // Ctrl+C and Ctrl+Break go on to the C runtime's handler, which raises the signals.
        return FALSE;
    }
}

LRESULT CALLBACK onSessionEndMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_QUERYENDSESSION:
        // The end may still be called off by another program: only WM_ENDSESSION acts.
        return TRUE;
    case WM_ENDSESSION:
        if (wParam != FALSE)
            endWithTheSession();
        return 0;
    case WM_CLOSE:
        // A close request (taskkill without /F sends one) leaves the window in place: without it
        // the end of the session would go unheard.
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

/// Log-off and shut-down reach a process that has user32.dll loaded (the OpenVR loader brings
/// it in) only as messages to its top-level windows, so the program keeps one: never shown, and
/// not message-only, because those windows are not told.
DWORD WINAPI runSessionEndWindow(void*)
{
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = onSessionEndMessage;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = kSessionEndWindowClass;
    if (RegisterClassW(&windowClass) == 0)
        return 0;
    const HWND window = CreateWindowExW(0, kSessionEndWindowClass, L"trackwatch", WS_OVERLAPPED,
                                        0, 0, 0, 0, nullptr, nullptr, instance, nullptr);
    if (window == nullptr)
        return 0;
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0)
        DispatchMessageW(&message);
    return 0;
}

} // namespace

void installEndTriggers()
{
    std::signal(SIGINT, onEndSignal);
    std::signal(SIGBREAK, onEndSignal);
    // Installed after the C runtime's own handler, so it is asked first.
    SetConsoleCtrlHandler(onConsoleControl, TRUE);

    // The window lives on a thread of its own, so start-up does not wait for it; the thread
    // ends with the process. Without it (out of memory or handles) log-off and shut-down end the
    // program as Windows ends any other, without the zero datagram.
    const HANDLE thread = CreateThread(nullptr, 0, runSessionEndWindow, nullptr, 0, nullptr);
    if (thread != nullptr)
        CloseHandle(thread);
}
