#pragma once

#include "classify.h"
#include "property_text.h"

#include <openvr.h>

#include <cstdint>
#include <string_view>

// Every call the monitor makes into the runtime. Each call of the cycle first checks for an end
// (the check handed to useRuntimeSystem, the ends' stopIfEnding): once an end is asked for, no
// further call reaches the runtime and the end is carried out instead, so a call added here
// cannot forget the rule. The end's own calls (the
// quit's acknowledgement, closing the connection) are made while that end is under way and so
// check nothing.
//
// Only calls that return no struct by value: on Windows the runtime is built with MSVC, which
// passes a member function's hidden result pointer in another register than mingw's g++ does, so
// such a call would swap `this` and the result. The ones made here (and through classify.cpp and
// property_text.cpp) return void, an enum, a bool or an integer, which both compilers return in a
// register.

/// Carries out an end when one was asked for (and then does not return); returns otherwise.
using EndCheck = void (*)();

/// The system interface every call below goes to, set once the connection is open, and the
/// check for an end that each call of the cycle makes first.
void useRuntimeSystem(vr::IVRSystem* system, EndCheck checkForEnd);

/// GetDeviceToAbsoluteTrackingPose, standing universe, no prediction.
void getDeviceToAbsoluteTrackingPose(vr::TrackedDevicePose_t* poses, std::uint32_t count);

vr::ETrackedDeviceClass getTrackedDeviceClass(vr::TrackedDeviceIndex_t index);

bool isTrackedDeviceConnected(vr::TrackedDeviceIndex_t index);

/// The slot of a connected controller or tracker (classify.h): a controller's comes from
/// GetControllerRoleForTrackedDeviceIndex, a tracker's from its type text alone.
BodySlot classifyConnectedDevice(vr::ETrackedDeviceClass deviceClass,
                                 vr::TrackedDeviceIndex_t index, std::string_view controllerType);

/// GetStringTrackedDeviceProperty into `text`, as readPropertyText reads it.
void getStringTrackedDeviceProperty(vr::TrackedDeviceIndex_t index,
                                    vr::ETrackedDeviceProperty property, PropertyText& text);

/// GetFloatTrackedDeviceProperty; `read` false when the runtime reported an error.
float getFloatTrackedDeviceProperty(vr::TrackedDeviceIndex_t index,
                                    vr::ETrackedDeviceProperty property, bool& read);

/// GetBoolTrackedDeviceProperty; false too when the runtime reported an error.
bool getBoolTrackedDeviceProperty(vr::TrackedDeviceIndex_t index,
                                  vr::ETrackedDeviceProperty property);

/// GetTrackedDeviceActivityLevel, as its number (a driver may answer one the enum lacks).
int getTrackedDeviceActivityLevel(vr::TrackedDeviceIndex_t index);

/// PollNextEvent into `event`; false when none is queued.
bool pollNextEvent(vr::VREvent_t& event);

/// TriggerHapticPulse on the controller's first axis.
void triggerHapticPulse(vr::TrackedDeviceIndex_t index, unsigned short microseconds);

/// The overlay notifications come from (never shown), through IVROverlay and IVRNotifications
/// as GetGenericInterface hands them out: 0 when it was made, else CreateOverlay's
/// EVROverlayError, or -1 when either interface is missing.
int createNotificationOverlay();

/// CreateNotification of a transient notification with `text` from that overlay. One the
/// runtime refuses is dropped.
void createNotification(const char* text);

/// AcknowledgeQuit_Exiting, from the end the runtime's quit started.
void acknowledgeQuitExiting();

/// Closes the connection, for the orderly end: DestroyOverlay of the notifications' overlay when
/// there is one, then VR_Shutdown. Either may never return; the end's deadline covers both.
void closeRuntimeConnection();
