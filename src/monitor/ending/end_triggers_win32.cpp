#include "monitor/ending/end_triggers.h"

#include "console_output.h"
#include "monitor/ending/shutdown.h"
#include "record/session_record.h"
#include "platform/wake.h"

#include <windows.h>

#include <atomic>
#include <csignal>
#include <cwctype>
#include <iterator>
#include <string>
#include <vector>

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

/// Set by the first thread whose exception reaches the filter: a second one, or one raised by
/// the filter itself, ends the process without going through it again.
std::atomic<bool> gDying{false};

/// A crash (an access violation in the runtime's client library, a stack overflow): the avatar
/// is reset with nothing but sendto, then the process ends at once with the exception's code,
/// as it would have of it, but before anything else can run: what comes after the filter may
/// hang (a debugger that is not there, a stack overflow's broken thread), and a hung process
/// would later write the record an end it never had. Nothing is written anywhere.
LONG WINAPI onUnhandledException(EXCEPTION_POINTERS* exception)
{
    if (!gDying.exchange(true))
        sendEndOnCrash();
    TerminateProcess(GetCurrentProcess(), exception->ExceptionRecord->ExceptionCode);
    return EXCEPTION_CONTINUE_SEARCH; // not reached: the process is gone
}

/// A stack overflow leaves the thread it happens on no stack for the filter but what this
/// keeps back: every thread that calls into the runtime (whose client library may overflow it)
/// calls it before its first call.
void keepStackForTheFilter()
{
    ULONG stackKept = 64 * 1024;
    SetThreadStackGuarantee(&stackKept);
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
    // overflow leaves the main thread, the only one that calls into the runtime, room enough
    // for the filter.
    keepStackForTheFilter();
    SetUnhandledExceptionFilter(onUnhandledException);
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

/// Shared by the windowless instances of this user session: the number of the newest start,
/// each start's process by its number (a ring: only the recent ones are looked at), and which
/// start has seen it, so that one that leaves waits until the newest knows of it.
constexpr const wchar_t* kStartsName = L"Local\\trackwatch-monitor-starts";
constexpr LONG kStartsKept = 64;
struct Starts {
    volatile LONG newest;
    volatile LONG processes[kStartsKept];
    volatile LONG seenBy[kStartsKept];
};

/// How long one that leaves waits for the newest to have seen it, which then says it ended.
constexpr ULONGLONG kSeenWaitMs = 1000;

/// How long the newest instance waits for an earlier one to end once it has asked it to.
constexpr ULONGLONG kCloseWaitMs = kTakeOverWaitMs;

/// An earlier instance the newest one waits for.
struct EarlierInstance {
    DWORD id = 0;
    HANDLE process = nullptr;
    ULONGLONG seenAt = 0;
    ULONGLONG closedAt = 0; ///< when it was asked to close; 0 while it has no window
};

bool sameProgramInThisSession(DWORD id, const std::wstring& ownName, DWORD ownSession,
                              HANDLE& process)
{
    DWORD session = 0;
    if (id == 0 || id == GetCurrentProcessId() || !ProcessIdToSessionId(id, &session) ||
        session != ownSession)
        return false;
    process = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id);
    if (process == nullptr)
        return false;
    if (imageNameOf(process) == ownName && WaitForSingleObject(process, 0) == WAIT_TIMEOUT)
        return true;
    CloseHandle(process);
    process = nullptr;
    return false;
}

/// Asks each earlier instance in this session that has its window to close, and waits for its
/// process to end; says what became of it. False when there was none with a window. For when
/// the instances cannot share their starts.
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
        HANDLE process = nullptr;
        if (!sameProgramInThisSession(owner, ownName, ownSession, process))
            continue;
        found = true;
        PostMessageW(window, WM_CLOSE, 0, 0);
        const bool ended = WaitForSingleObject(process, kTakeOverWaitMs) == WAIT_OBJECT_0;
        printConsole(ConsoleStream::Error,
                     ended ? "trackwatch: ended the earlier trackwatchw.exe (process %lu)\n"
                           : "trackwatch: the earlier trackwatchw.exe (process %lu) did not "
                             "end within 5 s\n",
                     owner);
        CloseHandle(process);
    }
    return found;
}

bool taken(DWORD wait)
{
    // An abandoned mutex is ours too: its holder ended without letting it go.
    return wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED;
}

/// The starts shared by this session's instances, mapped for the rest of the run (the mapping
/// lasts while any instance has it); nullptr when it cannot be had.
Starts* sharedStarts()
{
    const HANDLE mapping = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                              sizeof(Starts), kStartsName);
    if (mapping == nullptr)
        return nullptr;
    return static_cast<Starts*>(MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(Starts)));
}

/// The newest start of all goes on; every earlier one ends: one still waiting here sees a newer
/// start and leaves without having touched anything, one that runs (or connects) is asked to
/// close through its window once it has one, and sends its zero as any close does. So any
/// number of starts at any spacing leave exactly the last one.
class TakeOver {
public:
    TakeOver(Starts& starts, HANDLE mutex) : starts_(starts), mutex_(mutex)
    {
        ownName_ = imageNameOf(GetCurrentProcess());
        ProcessIdToSessionId(GetCurrentProcessId(), &ownSession_);
        ticket_ = InterlockedIncrement(&starts_.newest);
        InterlockedExchange(&starts_.processes[ticket_ % kStartsKept],
                            static_cast<LONG>(GetCurrentProcessId()));
        since_ = GetTickCount64();
    }

    /// True when this instance is to run; false when a newer one has started meanwhile.
    bool run()
    {
        for (;;) {
            if (newerStarted()) {
                waitUntilSeen();
                return false;
            }
            lookForEarlier();
            if (const bool giveUp = sayWhatEnded(); giveUp)
                return true;
            if (earlier_.empty()) {
                if (taken(WaitForSingleObject(mutex_, kWindowLookMs))) {
                    if (!newerStarted())
                        return true;
                    ReleaseMutex(mutex_);
                    continue;
                }
                // Held by one this cannot see (it ended meanwhile, or is another build).
                if (GetTickCount64() - since_ >= kWindowlessWaitMs)
                    return goOnBeside();
                continue;
            }
            Sleep(kWindowLookMs);
        }
    }

private:
    bool newerStarted() const { return starts_.newest != ticket_; }

    void waitUntilSeen() const
    {
        const LONG slot = ticket_ % kStartsKept;
        const ULONGLONG since = GetTickCount64();
        while (starts_.seenBy[slot] != starts_.newest && GetTickCount64() - since < kSeenWaitMs)
            Sleep(5);
    }

    bool known(DWORD id) const
    {
        for (const EarlierInstance& instance : earlier_)
            if (instance.id == id)
                return true;
        return false;
    }

    void add(DWORD id)
    {
        HANDLE process = nullptr;
        if (known(id) || !sameProgramInThisSession(id, ownName_, ownSession_, process))
            return;
        earlier_.push_back({id, process, GetTickCount64(), 0});
    }

    /// The recent starts before this one, and every instance with a window, which is asked to
    /// close (once).
    void lookForEarlier()
    {
        for (LONG ticket = ticket_ - 1; ticket > 0 && ticket > ticket_ - kStartsKept; --ticket) {
            add(static_cast<DWORD>(starts_.processes[ticket % kStartsKept]));
            InterlockedExchange(&starts_.seenBy[ticket % kStartsKept], ticket_);
        }
        for (HWND window = FindWindowExW(nullptr, nullptr, kSessionEndWindowClass, nullptr);
             window != nullptr;
             window = FindWindowExW(nullptr, window, kSessionEndWindowClass, nullptr)) {
            DWORD owner = 0;
            GetWindowThreadProcessId(window, &owner);
            add(owner);
            for (EarlierInstance& instance : earlier_)
                if (instance.id == owner && instance.closedAt == 0) {
                    PostMessageW(window, WM_CLOSE, 0, 0);
                    instance.closedAt = GetTickCount64();
                }
        }
    }

    /// Says which have ended; true when one cannot be ended, so this goes on beside it.
    bool sayWhatEnded()
    {
        const ULONGLONG now = GetTickCount64();
        for (auto instance = earlier_.begin(); instance != earlier_.end();) {
            if (WaitForSingleObject(instance->process, 0) == WAIT_OBJECT_0) {
                printConsole(ConsoleStream::Error,
                             "trackwatch: ended the earlier trackwatchw.exe (process %lu)\n",
                             instance->id);
                CloseHandle(instance->process);
                instance = earlier_.erase(instance);
                continue;
            }
            if (instance->closedAt != 0 && now - instance->closedAt >= kCloseWaitMs) {
                printConsole(ConsoleStream::Error,
                             "trackwatch: the earlier trackwatchw.exe (process %lu) did not end "
                             "within 5 s; going on beside it\n",
                             instance->id);
                return true;
            }
            if (instance->closedAt == 0 && now - instance->seenAt >= kWindowlessWaitMs)
                return goOnBeside();
            ++instance;
        }
        return false;
    }

    bool goOnBeside()
    {
        printConsole(ConsoleStream::Error,
                     "trackwatch: an earlier trackwatchw.exe has run for 10 s without a window "
                     "to close; going on beside it\n");
        return true;
    }

    Starts& starts_;
    HANDLE mutex_;
    std::wstring ownName_;
    DWORD ownSession_ = 0;
    LONG ticket_ = 0;
    ULONGLONG since_ = 0;
    std::vector<EarlierInstance> earlier_;
};

} // namespace

bool endEarlierInstance()
{
    // Only the windowless build: it is the one started again and again (by the runtime, by a
    // login task, by a user who double-clicks it when nothing shows), and two of them would
    // send over each other. Consoles are the user's own.
    const auto* image = reinterpret_cast<const unsigned char*>(GetModuleHandleW(nullptr));
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(
        image + reinterpret_cast<const IMAGE_DOS_HEADER*>(image)->e_lfanew);
    if (nt->OptionalHeader.Subsystem != IMAGE_SUBSYSTEM_WINDOWS_GUI)
        return true;

    // The starts, not the windows, say which others there are: a window exists only once its
    // instance is connected, so those started together would not see each other's. The mutex
    // is held by the one that runs, until its process ends; never closed.
    const HANDLE mutex = CreateMutexW(nullptr, FALSE, kInstanceMutexName);
    Starts* starts = mutex != nullptr ? sharedStarts() : nullptr;
    if (starts == nullptr) {
        printConsole(ConsoleStream::Error,
                     "trackwatch: cannot tell whether another trackwatchw.exe runs (error %lu)\n",
                     GetLastError());
        closeEarlierInstances();
        return true;
    }
    if (TakeOver(*starts, mutex).run())
        return true;
    printConsole(ConsoleStream::Error,
                 "trackwatch: a newer trackwatchw.exe started meanwhile; leaving the monitoring "
                 "to it\n");
    return false;
}
