#include "monitor/ending/end_triggers.h"

#include "console_output.h"
#include "monitor/ending/shutdown.h"
#include "record/session_record.h"
#include "platform/wake.h"

#include <windows.h>

#include <csignal>
#include <cwctype>
#include <iterator>
#include <string>

namespace {

/// The class of the hidden window that hears of the end of the user's session. Fixed, so that
/// a tool (or a test) can find the window with FindWindowW.
constexpr const wchar_t* kSessionEndWindowClass = L"trackwatch-session-end";

/// How long a closing console or session waits for the zero datagram: well inside the five
/// seconds Windows grants before it ends the process itself.
constexpr int kEndSentWaitMs = 3000;

/// How long the hidden window's thread may take to make it before the cycle starts without it.
constexpr DWORD kWindowReadyWaitMs = 5000;

/// How long a newer windowless instance waits for the older one's process to end.
constexpr DWORD kTakeOverWaitMs = 5000;

/// Held by the windowless instance that runs in this user session, from its start to its end
/// (Windows releases it with the process).
constexpr const wchar_t* kInstanceMutexName = L"Local\\trackwatch-monitor";

/// How long a newer instance waits for an older one that holds the mutex but has no window yet
/// (it is still connecting), and how often it looks for that window meanwhile.
constexpr DWORD kWindowlessWaitMs = 10000;
constexpr DWORD kWindowLookMs = 50;

/// The numbers the notices give Ctrl+C and Ctrl+Break: the C runtime's SIGINT and SIGBREAK.
constexpr int kCtrlCSignal = 2;
constexpr int kCtrlBreakSignal = 21;

/// Windows ends the process as soon as the console handler or the window procedure returns, so
/// both hold it until the zero datagram is out, or end at once themselves when the main thread
/// does not get there in time (a runtime call that never returns).
void endWithTheSession(bool consoleClosing)
{
    noteSessionClosing(consoleClosing);
    // Without the event (out of handles) the wait is a plain one: the end comes from here.
    if (!waitForEndSent(kEndSentWaitMs))
        forceEndUnlessUnderWay();
}

BOOL WINAPI onConsoleControl(DWORD event)
{
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
        // The console runs this on a thread of its own while the main thread may be inside a
        // cycle: it only records the signal, and the main thread ends at its next check,
        // because VR_Shutdown unloads the runtime under any query still running. Handled here,
        // not by the C runtime's signal(), whose handler is gone from the moment it is called
        // until it is put back.
        noteEndSignal(event == CTRL_C_EVENT ? kCtrlCSignal : kCtrlBreakSignal);
        return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        endWithTheSession(event == CTRL_CLOSE_EVENT);
        return TRUE;
    default:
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
            endWithTheSession(false);
        return 0;
    case WM_CLOSE:
        // A close request (taskkill without /F sends one): the orderly end, without a notice.
        // The window stays, so the end of the session is still heard meanwhile.
        noteCloseRequested();
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

/// Log-off and shut-down reach a process that has user32.dll loaded (the OpenVR loader brings
/// it in) only as messages to its top-level windows, so the program keeps one: never shown, and
/// not message-only, because those windows are not told.
/// Set by the window's thread once the window is made, or could not be.
struct WindowStart {
    HANDLE ready = nullptr;
    HWND window = nullptr;
};
WindowStart gWindowStart;

DWORD WINAPI runSessionEndWindow(void* context)
{
    WindowStart& start = *static_cast<WindowStart*>(context);
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = onSessionEndMessage;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = kSessionEndWindowClass;
    if (RegisterClassW(&windowClass) != 0)
        start.window = CreateWindowExW(0, kSessionEndWindowClass, L"trackwatch", WS_OVERLAPPED,
                                       0, 0, 0, 0, nullptr, nullptr, instance, nullptr);
    const HWND window = start.window;
    SetEvent(start.ready);
    if (window == nullptr)
        return 0;
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0)
        DispatchMessageW(&message);
    return 0;
}

/// The file name of a process's image, lower-case; empty when it cannot be read.
std::wstring imageNameOf(HANDLE process)
{
    wchar_t path[MAX_PATH * 4];
    DWORD size = static_cast<DWORD>(std::size(path));
    if (!QueryFullProcessImageNameW(process, 0, path, &size))
        return {};
    std::wstring name(path, size);
    name = name.substr(name.find_last_of(L"\\/") + 1);
    for (wchar_t& c : name)
        c = static_cast<wchar_t>(std::towlower(c));
    return name;
}

/// What handled unhandled exceptions before (the C runtime's own), which still gets them.
LPTOP_LEVEL_EXCEPTION_FILTER gPreviousExceptionFilter = nullptr;

/// A crash (an access violation in the runtime's client library, a stack overflow): the avatar
/// is reset with nothing but sendto, then the exception goes on as it would have, and the
/// process ends of it. The record gets no end line; nothing is written anywhere.
LONG WINAPI onUnhandledException(EXCEPTION_POINTERS* exception)
{
    sendEndOnCrash();
    return gPreviousExceptionFilter != nullptr ? gPreviousExceptionFilter(exception)
                                               : EXCEPTION_CONTINUE_SEARCH;
}

/// abort() (std::terminate too): the C runtime ends the process once this returns.
void onAbort(int)
{
    sendEndOnCrash();
}

/// Until the end triggers are installed: the default action (the end, nothing sent), but first
/// the record start-up made for a session that has not begun is taken back.
BOOL WINAPI onStartUpConsoleControl(DWORD)
{
    takeBackUnstartedRecordAtOnce();
    return FALSE;
}

} // namespace

void prepareEndTriggers()
{
    // A process started in a new process group starts with Ctrl+C ignored; the default action
    // (the end, nothing sent) applies until the handler is installed.
    SetConsoleCtrlHandler(nullptr, FALSE);
    SetConsoleCtrlHandler(onStartUpConsoleControl, TRUE);
    // Whatever ends the process without an end of ours still resets the avatar; a stack
    // overflow leaves the main thread room enough for the filter.
    ULONG stackKept = 64 * 1024;
    SetThreadStackGuarantee(&stackKept);
    gPreviousExceptionFilter = SetUnhandledExceptionFilter(onUnhandledException);
    std::signal(SIGABRT, onAbort);
}

void installEndTriggers()
{
    SetConsoleCtrlHandler(onStartUpConsoleControl, FALSE);
    SetConsoleCtrlHandler(onConsoleControl, TRUE);

    // The window lives on a thread of its own, which ends with the process; the cycle starts
    // once it is there, so no close or log-off can come before it. Without it (out of memory
    // or handles) log-off and shut-down end the program as Windows ends any other, without the
    // zero datagram.
    WindowStart& start = gWindowStart;
    start.ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    const HANDLE thread = start.ready == nullptr
                              ? nullptr
                              : CreateThread(nullptr, 0, runSessionEndWindow, &start, 0, nullptr);
    bool made = false;
    if (thread != nullptr) {
        made = WaitForSingleObject(start.ready, kWindowReadyWaitMs) == WAIT_OBJECT_0 &&
               start.window != nullptr;
        CloseHandle(thread);
    }
    if (!made)
        printConsole(ConsoleStream::Error,
                     "trackwatch: no window for the end of the session (error %lu): log-off and "
                     "shut-down will not send the zero\n",
                     GetLastError());
}

namespace {

/// Asks each earlier instance in this session that has its window to close, and waits for its
/// process to end; says what became of it. False when there was none with a window.
bool closeEarlierInstances()
{
    const std::wstring ownName = imageNameOf(GetCurrentProcess());
    DWORD ownSession = 0;
    ProcessIdToSessionId(GetCurrentProcessId(), &ownSession);
    bool found = false;
    for (HWND window = FindWindowExW(nullptr, nullptr, kSessionEndWindowClass, nullptr);
         window != nullptr;
         window = FindWindowExW(nullptr, window, kSessionEndWindowClass, nullptr)) {
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        DWORD session = 0;
        if (owner == GetCurrentProcessId() || !ProcessIdToSessionId(owner, &session) ||
            session != ownSession)
            continue;
        const HANDLE process =
            OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, owner);
        if (process == nullptr)
            continue;
        if (imageNameOf(process) == ownName) {
            found = true;
            PostMessageW(window, WM_CLOSE, 0, 0);
            const bool ended = WaitForSingleObject(process, kTakeOverWaitMs) == WAIT_OBJECT_0;
            printConsole(ConsoleStream::Error,
                         ended ? "trackwatch: ended the earlier trackwatchw.exe (process %lu)\n"
                               : "trackwatch: the earlier trackwatchw.exe (process %lu) did not "
                                 "end within 5 s\n",
                         owner);
        }
        CloseHandle(process);
    }
    return found;
}

bool taken(DWORD wait)
{
    // An abandoned mutex is ours too: its holder ended without letting it go.
    return wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED;
}

} // namespace

void endEarlierInstance()
{
    // Only the windowless build: it is the one started again and again (by the runtime, by a
    // login task), and two of them would send over each other. Consoles are the user's own.
    const auto* image = reinterpret_cast<const unsigned char*>(GetModuleHandleW(nullptr));
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(
        image + reinterpret_cast<const IMAGE_DOS_HEADER*>(image)->e_lfanew);
    if (nt->OptionalHeader.Subsystem != IMAGE_SUBSYSTEM_WINDOWS_GUI)
        return;

    // The mutex, not the window, says whether another one runs: its window exists only once it
    // is connected, so two started together would not see each other's. Never closed: it is
    // held until the process ends.
    const HANDLE mutex = CreateMutexW(nullptr, FALSE, kInstanceMutexName);
    if (mutex == nullptr) {
        printConsole(ConsoleStream::Error,
                     "trackwatch: cannot tell whether another trackwatchw.exe runs (error %lu)\n",
                     GetLastError());
        closeEarlierInstances();
        return;
    }
    const ULONGLONG since = GetTickCount64();
    for (;;) {
        if (taken(WaitForSingleObject(mutex, kWindowLookMs)))
            return;
        if (closeEarlierInstances()) {
            if (!taken(WaitForSingleObject(mutex, kWindowLookMs)))
                printConsole(ConsoleStream::Error,
                             "trackwatch: going on beside the earlier trackwatchw.exe\n");
            return;
        }
        if (GetTickCount64() - since >= kWindowlessWaitMs) {
            printConsole(ConsoleStream::Error,
                         "trackwatch: an earlier trackwatchw.exe has run for 10 s without a "
                         "window to close; going on beside it\n");
            return;
        }
    }
}
