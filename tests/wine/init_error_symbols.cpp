// Prints "<code> <symbol>" for every value a vr::EVRInitError can hold, 0 to 2047 (the header's
// codes run from 0 to 2001; a value beyond the enum's range is no EVRInitError at all), named as
// trackwatch names them. Built for both platforms, so a test can hold the Windows build's lines
// under wine against the Linux build's.

#include "init_error_symbol.h"

#include <cstdio>

int main()
{
    for (int code = 0; code <= 2047; ++code)
        std::printf("%d %s\n", code, initErrorSymbol(static_cast<vr::EVRInitError>(code)));
    return std::fflush(stdout) == 0 ? 0 : 1;
}
