#pragma once

// Windows only: included by the *_win32.cpp files.

#include <windows.h>

/// The errno the C library's own open gives for a Windows error, so that a file opened through
/// the wide API fails with the reason fopen would have named.
int errnoForWindowsError(DWORD error);
