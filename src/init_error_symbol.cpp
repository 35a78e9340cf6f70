#include "init_error_symbol.h"

#include "init_error_table.h"

const char* initErrorSymbol(vr::EVRInitError error)
{
    for (std::size_t i = 0; i < kInitErrorNameCount; ++i)
        if (kInitErrorNames[i].error == error)
            return kInitErrorNames[i].symbol;
    return vr::VR_GetVRInitErrorAsSymbol(error);
}
