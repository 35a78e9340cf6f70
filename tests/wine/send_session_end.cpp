// Tells a running trackwatch.exe that its console or the user's session is ending, the way
// Windows does, for tests/wine/test_windows.py:
//
//   send_session_end close [terminate]
//       Runs kernel32's CtrlRoutine with CTRL_CLOSE_EVENT on a new thread inside the program,
//       as the console does when its window is closed, and waits until the handlers return.
//   send_session_end log-off [terminate|called-off]
//       Finds the program's hidden window by its class, sends it WM_QUERYENDSESSION and then
//       WM_ENDSESSION (wParam TRUE; FALSE when another program called the end off), as Windows
//       does at log-off and shut-down, each waiting for the window procedure's answer.
//
//   send_session_end wm-close [program.exe]
//       Posts WM_CLOSE to the program's hidden window, as `taskkill /IM program.exe` does
//       (without /F), and returns at once.
//
// With `terminate` the program is then ended as Windows ends it once the handler has returned,
// so whatever it had not sent by then is lost. The program is the one process named
// trackwatch.exe. Prints one line per step; exits 1 when a step fails.

#include <windows.h>
#include <tlhelp32.h>

#include <cstdio>
#include <cstring>
#include <cwchar>

namespace {

/// The class the program gives its window (src/monitor/ending/end_triggers_win32.cpp, the README).
constexpr const wchar_t* kSessionEndWindowClass = L"trackwatch-session-end";

/// Windows' own status for a process it ends this way.
constexpr UINT kEndedByWindows = 0xC000013A; // STATUS_CONTROL_C_EXIT

int fail(const char* what)
{
    std::printf("FAILED: %s (error %lu)\n", what, GetLastError());
    return 1;
}

const wchar_t* gProgramName = L"trackwatch.exe";

DWORD findProgram()
{
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return 0;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    DWORD found = 0;
    int count = 0;
    for (BOOL more = Process32FirstW(snapshot, &entry); more;
         more = Process32NextW(snapshot, &entry)) {
        if (_wcsicmp(entry.szExeFile, gProgramName) == 0) {
            found = entry.th32ProcessID;
            ++count;
        }
    }
    CloseHandle(snapshot);
    return count == 1 ? found : 0;
}

/// The program's window; it is made on a thread of its own, so it may not be there yet.
HWND findWindowOf(DWORD processId)
{
    for (int attempt = 0; attempt < 200; ++attempt) {
        for (HWND window = FindWindowExW(nullptr, nullptr, kSessionEndWindowClass, nullptr);
             window != nullptr;
             window = FindWindowExW(nullptr, window, kSessionEndWindowClass, nullptr)) {
            DWORD owner = 0;
            GetWindowThreadProcessId(window, &owner);
            if (owner == processId)
                return window;
        }
        Sleep(50);
    }
    return nullptr;
}

int closeConsole(HANDLE process)
{
    // The console starts the same routine in the process; kernel32 sits at the same address in
    // every process of a session, so the address here is the address there.
    const FARPROC address = GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "CtrlRoutine");
    // Through void*: the pointer is the routine's, only FARPROC's declared type differs.
    const auto routine =
        reinterpret_cast<LPTHREAD_START_ROUTINE>(reinterpret_cast<void*>(address));
    if (address == nullptr)
        return fail("no CtrlRoutine in kernel32");
    const HANDLE thread = CreateRemoteThread(process, nullptr, 0, routine,
                                             reinterpret_cast<void*>(CTRL_CLOSE_EVENT), 0, nullptr);
    if (thread == nullptr)
        return fail("cannot start the console's routine in the program");
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    std::printf("handler returned\n");
    return 0;
}

int logOff(DWORD processId, bool calledOff)
{
    const HWND window = findWindowOf(processId);
    if (window == nullptr)
        return fail("no top-level window of class trackwatch-session-end");
    // Windows tells top-level windows only: not message-only ones (whose parent is the message
    // window), nor children.
    const bool topLevel = GetAncestor(window, GA_PARENT) == GetDesktopWindow();
    std::printf("window: %s, %s\n", IsWindowVisible(window) ? "shown" : "hidden",
                topLevel ? "top-level" : "not top-level");
    std::fflush(stdout);

    DWORD_PTR answer = 0;
    if (SendMessageTimeoutW(window, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_NORMAL, 5000,
                            &answer) == 0)
        return fail("WM_QUERYENDSESSION went unanswered");
    std::printf("query answered %s\n", answer ? "TRUE" : "FALSE");
    std::fflush(stdout);

    // A program that ends itself while it handles the message (it gave up waiting for its main
    // thread) leaves the call with no answer, as the handler's return would.
    if (SendMessageTimeoutW(window, WM_ENDSESSION, calledOff ? FALSE : TRUE, ENDSESSION_LOGOFF,
                            SMTO_NORMAL, 10000, &answer) == 0 &&
        GetLastError() == ERROR_TIMEOUT)
        return fail("WM_ENDSESSION did not return");
    std::printf("end-session returned\n");
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const bool close = argc >= 2 && std::strcmp(argv[1], "close") == 0;
    const bool logoff = argc >= 2 && std::strcmp(argv[1], "log-off") == 0;
    const bool wmClose = argc >= 2 && std::strcmp(argv[1], "wm-close") == 0;
    const char* then = argc >= 3 ? argv[2] : "";
    if (!(close || logoff || wmClose) || argc > 3) {
        std::printf("usage: send_session_end close|log-off [terminate|called-off]\n"
                    "       send_session_end wm-close [program.exe]\n");
        return 2;
    }
    static wchar_t programName[MAX_PATH];
    if (wmClose && argc == 3) {
        MultiByteToWideChar(CP_UTF8, 0, argv[2], -1, programName, MAX_PATH);
        gProgramName = programName;
        then = "";
    }

    const DWORD processId = findProgram();
    if (processId == 0)
        return fail("not exactly one such program running");
    const HANDLE process = OpenProcess(PROCESS_ALL_ACCESS, FALSE, processId);
    if (process == nullptr)
        return fail("cannot open trackwatch.exe");

    int status = 0;
    if (wmClose) {
        const HWND window = findWindowOf(processId);
        if (window == nullptr)
            return fail("no top-level window of class trackwatch-session-end");
        if (!PostMessageW(window, WM_CLOSE, 0, 0))
            return fail("WM_CLOSE cannot be posted");
        std::printf("posted\n");
    } else {
        status = close ? closeConsole(process)
                       : logOff(processId, std::strcmp(then, "called-off") == 0);
    }
    if (status == 0 && std::strcmp(then, "terminate") == 0) {
        // Already gone is as good: nothing of it runs after this.
        TerminateProcess(process, kEndedByWindows);
        std::printf("terminated\n");
    }
    CloseHandle(process);
    return status;
}
