/*
 * Turns an OpenVR init error code into fixed text: a name found by linear search of a compiled-in
 * table, or advice picked by a switch.
 */
#include "init_error_symbol.h"

#include "init_error_table.h"

const char* initErrorSymbol(vr::EVRInitError error)
{
    for (std::size_t i = 0; i < kInitErrorNameCount; ++i)
        if (kInitErrorNames[i].error == error)
            return kInitErrorNames[i].symbol;
    // This loader call needs no successful VR_Init, so it still works when runMonitor reports a
    // failed one.
    return vr::VR_GetVRInitErrorAsSymbol(error);
}

const char* initErrorAdvice(vr::EVRInitError error)
{
    switch (error) {
    case vr::VRInitError_Init_NoServerForBackgroundApp:
        return "The OpenVR runtime (SteamVR) is not running: start it, then run this again.";
    case vr::VRInitError_Init_PathRegistryNotFound:
        return "No OpenVR runtime is installed for this user: install SteamVR and run it once.";
    case vr::VRInitError_Init_InstallationNotFound:
        return "The OpenVR runtime's folder is gone: reinstall or repair SteamVR.";
    case vr::VRInitError_Init_VRClientDLLNotFound:
        return "The OpenVR runtime's folder has no client library: repair SteamVR.";
    case vr::VRInitError_Init_InterfaceNotFound:
        return "The OpenVR runtime is too old for this program: update SteamVR.";
    // VRInitError_None lands here too, so a caller must test for null before printing.
    default:
        return nullptr;
    }
}
