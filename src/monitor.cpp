#include "monitor.h"

#include "classify.h"
#include "init_error_symbol.h"
#include "interrupt.h"
#include "interval.h"
#include "osc/send_lost_mask.h"
#include "platform/signals.h"
#include "property_text.h"
#include "transition_log.h"

#include <openvr.h>

#include <cstdio>

namespace {

// Overwritten by every cycle's snapshot; static so a cycle touches no fresh memory.
vr::TrackedDevicePose_t gPoses[vr::k_unMaxTrackedDeviceCount];
PropertyText gControllerType;

/// One snapshot and one pass over devices 1 to 63 (0 is the headset); returns the lost slots.
LostMask scanDevices(vr::IVRSystem* system)
{
    // Only IVRSystem calls that return no struct by value: on Windows the runtime is built with
    // MSVC, which passes a member function's hidden result pointer in another register than
    // mingw's g++ does, so such a call would swap `this` and the result. The five the program
    // makes (here, in classify.cpp and in property_text.cpp) return void, an enum, a bool or an
    // integer, which both compilers return in a register.
    stopIfInterrupted();
    system->GetDeviceToAbsoluteTrackingPose(vr::TrackingUniverseStanding, 0.0f, gPoses,
                                            vr::k_unMaxTrackedDeviceCount);
    LostMask lost = 0;
    for (vr::TrackedDeviceIndex_t index = 1; index < vr::k_unMaxTrackedDeviceCount; ++index) {
        stopIfInterrupted();
        const vr::ETrackedDeviceClass deviceClass = system->GetTrackedDeviceClass(index);
        stopIfInterrupted();
        readPropertyText(system, index, vr::Prop_ControllerType_String, gControllerType);
        stopIfInterrupted();
        if (!system->IsTrackedDeviceConnected(index))
            continue;
        if (deviceClass != vr::TrackedDeviceClass_Controller &&
            deviceClass != vr::TrackedDeviceClass_GenericTracker)
            continue;

        stopIfInterrupted();
        const BodySlot slot = classifyDevice(system, deviceClass, index, gControllerType.view());
        const bool poseValid = gPoses[index].bPoseIsValid;
        if (!poseValid)
            lost |= LostMask{1} << slot;

        stopIfInterrupted();
        logTransition(system, index, slot, gControllerType.view(), poseValid);
    }
    return lost;
}

} // namespace

int runMonitor(int argc, const char* const* argv)
{
    const std::uint32_t intervalMs = pollIntervalFromArguments(argc, argv);

    vr::EVRInitError error = vr::VRInitError_None;
    vr::IVRSystem* system = vr::VR_Init(&error, vr::VRApplication_Background);
    if (error == vr::VRInitError_None && system == nullptr) {
        // The runtime accepted the connection but handed out no system interface: without one
        // there is nothing to monitor, so it counts as the interface not being offered.
        vr::VR_Shutdown();
        error = vr::VRInitError_Init_InterfaceNotFound;
    }
    if (error != vr::VRInitError_None) {
        std::printf("OpenVR Error: %s\n", initErrorSymbol(error));
        std::fflush(stdout);
        return 1;
    }

    installInterruptHandlers();

    for (;;) {
        const LostMask lost = scanDevices(system);
        stopIfInterrupted();
        sendLostMask(lost);
        sleepUnlessInterrupted(intervalMs);
    }
}
