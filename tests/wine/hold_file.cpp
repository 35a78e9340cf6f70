// Holds a file open as another program would, for the tests of the windowless build's log
// (tests/wine/test_windows.py): `hold_file PATH exclusive` shares it with no one, `hold_file PATH
// writers` lets others read and write it but not move it. Prints "held", then keeps it until its
// standard input closes.

#include <windows.h>

#include <cstdio>
#include <cwchar>

int wmain(int argc, wchar_t** argv)
{
    if (argc != 3) {
        std::printf("usage: hold_file PATH exclusive|writers\n");
        return 2;
    }
    const DWORD share = std::wcscmp(argv[2], L"writers") == 0 ? FILE_SHARE_READ | FILE_SHARE_WRITE : 0;
    const HANDLE file = CreateFileW(argv[1], GENERIC_READ | GENERIC_WRITE, share, nullptr,
                                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        std::printf("FAILED: error %lu\n", GetLastError());
        return 1;
    }
    std::printf("held\n");
    std::fflush(stdout);
    char byte;
    DWORD count = 0;
    while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), &byte, 1, &count, nullptr) && count != 0) {
    }
    CloseHandle(file);
    return 0;
}
