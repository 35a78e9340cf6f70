/*
 * Plays a scenario back through the OpenVR system interface, so that a client program meets
 * scripted devices, events, stalls, signals and crashes, and leaves a trace of its calls. A call
 * passes through arrive, which writes the trace line and carries out a signal or crash due there;
 * then the method answers from the scenario or with a fixed value. GetDeviceToAbsoluteTrackingPose
 * moves frame on, and with it the answers that follow frame patterns. Trace lines gather in memory
 * until a snapshot, stall, signal or crash flushes them. resetEvents must run once the scenario is
 * set, or no event comes due.
 */
#include "standin.h"

#include "init_error_names.h"

#include <chrono>
#include <csignal>
#include <cstdarg>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#endif

namespace standin {

// Flushes before closing, because the last frame's lines have no later snapshot to write them out.
Trace::~Trace()
{
    flush();
    if (file_)
        std::fclose(file_);
}

// Appends, so runs that share a path add to one file, and binary mode keeps line ends as a single
// byte on Windows too. While a file is open another call changes nothing. If fopen fails, file_
// stays null and record does nothing.
void Trace::open(const char* path)
{
    if (file_ == nullptr)
        file_ = std::fopen(path, "ab");
}

// Builds one line from an optional marker, the frame number and the formatted text, such as
// "AFTER_CLEANUP 12 PollNextEvent 64". It goes to pending_ and reaches the file with the next
// flush.
void Trace::record(std::uint64_t frame, bool afterCleanup, const char* format, ...)
{
    if (file_ == nullptr)
        return;
    char line[1536];
    int length = std::snprintf(line, sizeof line, "%s%llu ", afterCleanup ? "AFTER_CLEANUP " : "",
                               static_cast<unsigned long long>(frame));
    va_list arguments;
    va_start(arguments, format);
    // vsnprintf returns the length the text would have had, not what it wrote. Its limit leaves
    // room for at most 1534 characters in line, and the clamp below brings length down to the same
    // 1534, so a long line is cut short and append does not read past the buffer.
    length += std::vsnprintf(line + length, sizeof line - static_cast<std::size_t>(length) - 1,
                             format, arguments);
    va_end(arguments);
    if (length > static_cast<int>(sizeof line) - 2)
        length = static_cast<int>(sizeof line) - 2;
    pending_.append(line, static_cast<std::size_t>(length));
    pending_ += '\n';
    // A call after Cleanup() is the fault tests look for: write it before anything can crash.
    if (afterCleanup || pending_.size() > 60000)
        flush();
}

// fflush hands the data to the operating system, so the lines survive if this process crashes or
// aborts right afterwards. pending_ is emptied even when there is no file to write to.
void Trace::flush()
{
    if (file_ && !pending_.empty()) {
        std::fwrite(pending_.data(), 1, pending_.size(), file_);
        std::fflush(file_);
    }
    pending_.clear();
}

// A linear search through the name table. A code that is not in it gets a fixed name instead of
// null, so the result can be printed without a test.
const char* initErrorSymbol(vr::EVRInitError error)
{
    for (std::size_t i = 0; i < kInitErrorNameCount; ++i)
        if (kInitErrorNames[i].error == error)
            return kInitErrorNames[i].symbol;
    return "VRInitError_StandinUnknown";
}

namespace {

/// A signal as the program would get it. On Windows Ctrl+C (2) and Ctrl+Break (21) come from
/// the console, not the C runtime: its control routine runs the handlers on a new thread, and
/// the call goes on once they have returned, as it would with the signal.
void raiseInProcess(int signalNumber)
{
#ifdef _WIN32
    // Other signals go straight to raise at the end, and so do these two if the routine is not
    // found or the thread does not start.
    if (signalNumber == SIGINT || signalNumber == SIGBREAK) {
        const FARPROC address = GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "CtrlRoutine");
        const DWORD event = signalNumber == SIGINT ? CTRL_C_EVENT : CTRL_BREAK_EVENT;
        // The event code travels in the pointer argument itself, so there is no memory that has to
        // outlive the thread.
        const HANDLE thread =
            address == nullptr
                ? nullptr
                : CreateThread(nullptr, 0,
                               reinterpret_cast<LPTHREAD_START_ROUTINE>(
                                   reinterpret_cast<void*>(address)),
                               reinterpret_cast<void*>(static_cast<std::uintptr_t>(event)), 0,
                               nullptr);
        if (thread != nullptr) {
            // Waiting makes this path behave like raise: the handlers have finished before the
            // interrupted call goes on.
            WaitForSingleObject(thread, INFINITE);
            CloseHandle(thread);
            return;
        }
    }
#endif
    std::raise(signalNumber);
}

/// Never zero: the recursion below cannot be seen to end, so it is not turned into a loop.
volatile int gRecursionGoesOn = 1;

// Each level takes at least 4 KiB of stack, so a stack of 8 MiB is used up after about 2000
// levels. Reading frame[0] after the inner call keeps that call from being a tail call, which
// could reuse the same stack frame.
int recurseWithoutEnd(int depth)
{
    volatile char frame[4096];
    frame[0] = static_cast<char>(depth);
    if (gRecursionGoesOn == 0)
        return frame[0];
    return recurseWithoutEnd(depth + 1) + frame[0];
}

// Overflow faults inside the recursion and Segv at the write below. Abort skips both and goes to
// the last line, which also keeps the [[noreturn]] promise should one of the others come back.
[[noreturn]] void crashInProcess(CrashKind kind)
{
    if (kind == CrashKind::Overflow)
        recurseWithoutEnd(0);
    if (kind == CrashKind::Segv) {
        // An address in the first page, which no process has mapped: not the null pointer
        // itself, whose write the sanitizers' build stops at before it faults. Both volatile:
        // the compiler can neither drop the write before abort() nor put a trap in its place.
        volatile int* volatile address = reinterpret_cast<volatile int*>(std::uintptr_t{64});
        *address = 1;
    }
    std::abort();
}

} // namespace

// Runs before a method works out its answer, so a signal or crash strikes while the caller still
// waits for the result. format and what follows it matter to the trace line alone; deviceIndex is
// what actions are matched against, with -1 for a call that concerns no device.
void System::arrive(const char* call, long deviceIndex, const char* format, ...)
{
    // Untraced, a call costs next to nothing, so benchmarks measure the program, not us.
    if (trace.isOpen()) {
        char arguments[1024]; // room for a long path
        va_list list;
        va_start(list, format);
        // Arguments beyond 1023 characters are cut off here. The line gets a space after the
        // call's name only if there is argument text.
        std::vsnprintf(arguments, sizeof arguments, format, list);
        va_end(list);
        trace.record(frame, cleanedUp, "%s%s%s", call, arguments[0] ? " " : "", arguments);
    }

    for (SignalAction& action : scenario.signals) {
        // The count goes up in the last test, so calls of another frame, name or device do not add
        // to it. With nth 2 the first match makes seen 1, the second makes it 2 and fires, and the
        // third makes it 3, which no longer matches: an action fires once.
        if (action.frame == frame && action.call == call &&
            (action.deviceIndex < 0 || action.deviceIndex == deviceIndex) &&
            ++action.seen == action.nth) {
            if (action.crash != CrashKind::None) {
                trace.record(frame, cleanedUp, "crash");
                // Lines still in memory would be lost with the process, including the one that
                // announces the crash.
                trace.flush();
                crashInProcess(action.crash);
            }
            trace.record(frame, cleanedUp, "raise %d", action.signalNumber);
            // A handler may end the process, so the lines go out first. If it returns, the loop
            // carries on and a further action may fire on the same call.
            trace.flush();
            raiseInProcess(action.signalNumber);
        }
    }
}

// For calls that are logged by name alone. The -1 means that an action tied to a device index does
// not match, while one without an index can still interrupt these methods.
void System::unexpected(const char* call)
{
    arrive(call, -1, "%s", "");
}

void System::GetDeviceToAbsoluteTrackingPose(vr::ETrackingUniverseOrigin eOrigin,
                                             float fPredictedSecondsToPhotonsFromNow,
                                             vr::TrackedDevicePose_t* pTrackedDevicePoseArray,
                                             uint32_t unTrackedDevicePoseArrayCount)
{
    // Stamped before anything of ours runs, so the spacing of two stamps is the program's cycle.
    const auto takenAt = std::chrono::steady_clock::now().time_since_epoch();
    // A snapshot starts a frame; the previous frame's lines go out now, in one write.
    trace.flush();
    // Counted up before arrive, so an action for this frame can already strike in the snapshot
    // call that opens it.
    ++frame;
    // Starts the delay of events that belong to this frame; until then their due time is the far
    // future set by resetEvents. The second bound keeps the loop inside eventDue if that has fewer
    // slots than the scenario has events.
    for (std::size_t i = 0; i < scenario.events.size() && i < eventDue.size(); ++i)
        if (scenario.events[i].frame == frame)
            eventDue[i] = std::chrono::steady_clock::now() +
                          std::chrono::milliseconds(scenario.events[i].delayMs);
    // The time stamp goes to snapshots, while trace gets the call with its arguments from arrive.
    snapshots.record(frame, cleanedUp, "%lld",
                     static_cast<long long>(
                         std::chrono::duration_cast<std::chrono::nanoseconds>(takenAt).count()));
    arrive("GetDeviceToAbsoluteTrackingPose", -1, "%d %g %u", static_cast<int>(eOrigin),
           static_cast<double>(fPredictedSecondsToPhotonsFromNow), unTrackedDevicePoseArrayCount);
    // By now the frame has advanced and its events are scheduled, so a call without an array still
    // counts as a snapshot.
    if (pTrackedDevicePoseArray == nullptr)
        return;
    for (uint32_t index = 0; index < unTrackedDevicePoseArrayCount; ++index) {
        vr::TrackedDevicePose_t& pose = pTrackedDevicePoseArray[index];
        // Clears what the caller left in the array. An index without an entry keeps these zeros,
        // so it reads as not connected and without a valid pose.
        std::memset(&pose, 0, sizeof pose);
        // The caller may ask for more poses than there can be devices; the surplus is reported as
        // uninitialized, like an index the scenario does not mention.
        const Device* entry = index < vr::k_unMaxTrackedDeviceCount ? device(index) : nullptr;
        if (entry == nullptr) {
            pose.eTrackingResult = vr::TrackingResult_Uninitialized;
            continue;
        }
        // Connected and valid come from separate patterns, so a scenario can have a connected
        // device whose pose is lost. A character other than '1' counts as no.
        pose.bDeviceIsConnected = entry->connected.at(frame) == '1';
        pose.bPoseIsValid = entry->poseValid.at(frame) == '1';
        // Any number, as a faulty driver may write one the enum has no room for: copied in as
        // the integer it is.
        const int result = !entry->trackingResult.empty() ? entry->trackingResult.at(frame)
                           : pose.bPoseIsValid            ? vr::TrackingResult_Running_OK
                                                          : vr::TrackingResult_Running_OutOfRange;
        static_assert(sizeof result == sizeof pose.eTrackingResult, "the enum is an int");
        std::memcpy(&pose.eTrackingResult, &result, sizeof result);
        // Ones on the diagonal make the rotation an identity. The fourth column stays 0, so each
        // listed device sits at the origin.
        for (int axis = 0; axis < 3; ++axis)
            pose.mDeviceToAbsoluteTracking.m[axis][axis] = 1.0f;
    }
}

// The pattern's digit for this frame is the enum value: '2' - '0' = 2, the right hand. A device
// the scenario does not list has the invalid role.
vr::ETrackedControllerRole System::GetControllerRoleForTrackedDeviceIndex(
    vr::TrackedDeviceIndex_t unDeviceIndex)
{
    arrive("GetControllerRoleForTrackedDeviceIndex", unDeviceIndex, "%u", unDeviceIndex);
    const Device* entry = device(unDeviceIndex);
    return entry ? static_cast<vr::ETrackedControllerRole>(entry->role.at(frame) - '0')
                 : vr::TrackedControllerRole_Invalid;
}

// Uses the same digit scheme as the role, with '2' for a controller. The class is looked up per
// frame, so a device may change it between snapshots.
vr::ETrackedDeviceClass System::GetTrackedDeviceClass(vr::TrackedDeviceIndex_t unDeviceIndex)
{
    arrive("GetTrackedDeviceClass", unDeviceIndex, "%u", unDeviceIndex);
    const Device* entry = device(unDeviceIndex);
    return entry ? static_cast<vr::ETrackedDeviceClass>(entry->deviceClass.at(frame) - '0')
                 : vr::TrackedDeviceClass_Invalid;
}

// Reads the same pattern as the pose snapshot, so the two answers agree within a frame.
bool System::IsTrackedDeviceConnected(vr::TrackedDeviceIndex_t unDeviceIndex)
{
    arrive("IsTrackedDeviceConnected", unDeviceIndex, "%u", unDeviceIndex);
    const Device* entry = device(unDeviceIndex);
    return entry && entry->connected.at(frame) == '1';
}

// Tests run in the order device, property, stall, mode. A property set to fail can therefore still
// be slow, while an unknown device or property is answered at once. The result is the text's size
// with its NUL, also when the buffer is too small, and 0 for the other errors.
uint32_t System::GetStringTrackedDeviceProperty(vr::TrackedDeviceIndex_t unDeviceIndex,
                                                vr::ETrackedDeviceProperty prop, char* pchValue,
                                                uint32_t unBufferSize,
                                                vr::ETrackedPropertyError* pError)
{
    arrive("GetStringTrackedDeviceProperty", unDeviceIndex, "%u %d %u %s", unDeviceIndex,
           static_cast<int>(prop), unBufferSize, pError ? "error" : "noerror");

    // The error pointer is optional; callers that pass null get the size alone.
    auto report = [pError](vr::ETrackedPropertyError error, uint32_t result) {
        if (pError)
            *pError = error;
        return result;
    };

    const Device* entry = device(unDeviceIndex);
    if (entry == nullptr)
        return report(vr::TrackedProp_InvalidDevice, 0);
    const TextProperty* property =
        prop == vr::Prop_ControllerType_String    ? &entry->controllerType
        : prop == vr::Prop_SerialNumber_String    ? &entry->serialNumber
        : prop == vr::Prop_TrackingSystemName_String ? &entry->trackingSystem
        : prop == vr::Prop_ModelNumber_String     ? &entry->model
                                                  : nullptr;
    if (property == nullptr)
        return report(vr::TrackedProp_UnknownProperty, 0);

    if (property->stallMs > 0 && (property->stallFrame == 0 || property->stallFrame == frame)) {
        // Written out before the sleep, so the trace shows where the program hung even if it is
        // killed meanwhile.
        trace.record(frame, cleanedUp, "stall %u", property->stallMs);
        trace.flush();
        // sleep_for resumes after a signal, so the stall lasts its full time like a hung call.
        std::this_thread::sleep_for(std::chrono::milliseconds(property->stallMs));
    }

    const std::string& text = property->text;
    const uint32_t needed = static_cast<uint32_t>(text.size() + 1);
    switch (property->mode) {
    case TextMode::Fail:
        return report(vr::TrackedProp_UnknownProperty, 0);
    case TextMode::Unterminated: {
        // Copies no more than the buffer holds and adds no NUL, yet reports success with a size
        // that counts one. "abc" into 8 bytes writes 3, returns 4 and leaves the fourth byte as
        // the caller had it.
        const std::size_t copied = text.size() < unBufferSize ? text.size() : unBufferSize;
        if (pchValue)
            std::memcpy(pchValue, text.data(), copied);
        return report(vr::TrackedProp_Success, needed);
    }
    case TextMode::Normal:
        break;
    }
    // As the real runtime does: a buffer too small gets nothing but the size it would need.
    if (pchValue == nullptr || needed > unBufferSize)
        return report(vr::TrackedProp_BufferTooSmall, needed);
    // needed counts the NUL that c_str() supplies, and the test above made sure it fits: "abc"
    // needs 4 bytes, so a buffer of 3 was turned away untouched.
    std::memcpy(pchValue, text.c_str(), needed);
    return report(vr::TrackedProp_Success, needed);
}

namespace {

/// Which of the device's true-or-false properties `prop` is; null for any other.
const FramePattern* flagProperty(const Device& device, vr::ETrackedDeviceProperty prop)
{
    // The pointer aims into device and is good for as long as that entry is.
    switch (prop) {
    case vr::Prop_DeviceProvidesBatteryStatus_Bool:
        return &device.providesBattery;
    case vr::Prop_DeviceIsCharging_Bool:
        return &device.charging;
    default:
        return nullptr;
    }
}

/// Whether the device has `prop` at all, of whichever type.
bool hasProperty(const Device& device, vr::ETrackedDeviceProperty prop)
{
    // An empty list or pattern marks a property the device lacks. Only the battery percentage and
    // the flags of flagProperty are known here; another prop counts as absent.
    if (prop == vr::Prop_DeviceBatteryPercentage_Float)
        return !device.batteryLevel.empty();
    const FramePattern* flag = flagProperty(device, prop);
    return flag && !flag->characters.empty();
}

// Stores the error if the caller wants it and passes value through, so a getter can do both in one
// return statement.
template <typename Value>
Value answer(vr::ETrackedPropertyError* pError, vr::ETrackedPropertyError error, Value value)
{
    if (pError)
        *pError = error;
    return value;
}

} // namespace

bool System::GetBoolTrackedDeviceProperty(vr::TrackedDeviceIndex_t unDeviceIndex,
                                          vr::ETrackedDeviceProperty prop,
                                          vr::ETrackedPropertyError* pError)
{
    arrive("GetBoolTrackedDeviceProperty", unDeviceIndex, "%u %d %s", unDeviceIndex,
           static_cast<int>(prop), pError ? "error" : "noerror");
    const Device* entry = device(unDeviceIndex);
    if (entry == nullptr)
        return answer(pError, vr::TrackedProp_InvalidDevice, false);
    // Absence is tested before type. Asking for the battery percentage as a bool gives
    // WrongDataType if the device has a level, but UnknownProperty if it has none.
    if (!hasProperty(*entry, prop))
        return answer(pError, vr::TrackedProp_UnknownProperty, false);
    // As the runtime does, a property asked for as the wrong type is an error of its own.
    const FramePattern* flag = flagProperty(*entry, prop);
    if (flag == nullptr)
        return answer(pError, vr::TrackedProp_WrongDataType, false);
    return answer(pError, vr::TrackedProp_Success, flag->at(frame) == '1');
}

float System::GetFloatTrackedDeviceProperty(vr::TrackedDeviceIndex_t unDeviceIndex,
                                            vr::ETrackedDeviceProperty prop,
                                            vr::ETrackedPropertyError* pError)
{
    arrive("GetFloatTrackedDeviceProperty", unDeviceIndex, "%u %d %s", unDeviceIndex,
           static_cast<int>(prop), pError ? "error" : "noerror");
    const Device* entry = device(unDeviceIndex);
    if (entry == nullptr)
        return answer(pError, vr::TrackedProp_InvalidDevice, 0.0f);
    // This test also protects the last line: FrameValues::at needs at least one run, and
    // hasProperty has confirmed that for the battery percentage.
    if (!hasProperty(*entry, prop))
        return answer(pError, vr::TrackedProp_UnknownProperty, 0.0f);
    if (prop != vr::Prop_DeviceBatteryPercentage_Float)
        return answer(pError, vr::TrackedProp_WrongDataType, 0.0f);
    return answer(pError, vr::TrackedProp_Success, entry->batteryLevel.at(frame));
}

// The rest of the interface: the monitor never calls these, so each only leaves a trace line
// that a test would notice.

void System::GetRecommendedRenderTargetSize(uint32_t* pnWidth, uint32_t* pnHeight)
{
    // The sizes are set to 0, so the caller does not go on with uninitialized values.
    unexpected("GetRecommendedRenderTargetSize");
    if (pnWidth)
        *pnWidth = 0;
    if (pnHeight)
        *pnHeight = 0;
}
vr::HmdMatrix44_t System::GetProjectionMatrix(vr::EVREye, float, float)
{
    unexpected("GetProjectionMatrix");
    // Empty braces make every element zero; this is not an identity matrix.
    return {};
}
void System::GetProjectionRaw(vr::EVREye, float*, float*, float*, float*)
{
    // The outputs are left as the caller had them.
    unexpected("GetProjectionRaw");
}
bool System::ComputeDistortion(vr::EVREye, float, float, vr::DistortionCoordinates_t*)
{
    unexpected("ComputeDistortion");
    // false goes with coordinates that were not filled in.
    return false;
}
vr::HmdMatrix34_t System::GetEyeToHeadTransform(vr::EVREye)
{
    unexpected("GetEyeToHeadTransform");
    return {};
}
bool System::GetTimeSinceLastVsync(float*, uint64_t*)
{
    unexpected("GetTimeSinceLastVsync");
    return false;
}
int32_t System::GetD3D9AdapterIndex()
{
    unexpected("GetD3D9AdapterIndex");
    return 0;
}
void System::GetDXGIOutputInfo(int32_t*)
{
    unexpected("GetDXGIOutputInfo");
}
void System::GetOutputDevice(uint64_t*, vr::ETextureType, VkInstance_T*)
{
    unexpected("GetOutputDevice");
}
bool System::IsDisplayOnDesktop()
{
    unexpected("IsDisplayOnDesktop");
    return false;
}
bool System::SetDisplayVisibility(bool)
{
    unexpected("SetDisplayVisibility");
    return false;
}
vr::HmdMatrix34_t System::GetSeatedZeroPoseToStandingAbsoluteTrackingPose()
{
    unexpected("GetSeatedZeroPoseToStandingAbsoluteTrackingPose");
    return {};
}
vr::HmdMatrix34_t System::GetRawZeroPoseToStandingAbsoluteTrackingPose()
{
    unexpected("GetRawZeroPoseToStandingAbsoluteTrackingPose");
    return {};
}
uint32_t System::GetSortedTrackedDeviceIndicesOfClass(vr::ETrackedDeviceClass,
                                                      vr::TrackedDeviceIndex_t*, uint32_t,
                                                      vr::TrackedDeviceIndex_t)
{
    unexpected("GetSortedTrackedDeviceIndicesOfClass");
    // Says that no device has the class; the caller's array is not written.
    return 0;
}
vr::EDeviceActivityLevel System::GetTrackedDeviceActivityLevel(vr::TrackedDeviceIndex_t unDeviceId)
{
    // Unlike the stubs around it, this method answers from the scenario, and by the clock instead
    // of the frame.
    arrive("GetTrackedDeviceActivityLevel", unDeviceId, "%u", unDeviceId);
    const Device* entry = device(unDeviceId);
    if (entry == nullptr || entry->activity.empty())
        return vr::k_EDeviceActivityLevel_Unknown;
    // Whole seconds, rounded down. With the list "0:2,1", 1.9 seconds give at(2) and level 0,
    // while 2.0 seconds give at(3) and level 1. connectedAt has to be set when the connection
    // starts, since the list is counted from there.
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
                             std::chrono::steady_clock::now() - connectedAt)
                             .count();
    // at() counts from 1, as frames do: second 0 is the list's first entry.
    return static_cast<vr::EDeviceActivityLevel>(
        entry->activity.at(static_cast<std::uint64_t>(seconds) + 1));
}
void System::ApplyTransform(vr::TrackedDevicePose_t*, const vr::TrackedDevicePose_t*,
                            const vr::HmdMatrix34_t*)
{
    unexpected("ApplyTransform");
}
vr::TrackedDeviceIndex_t System::GetTrackedDeviceIndexForControllerRole(vr::ETrackedControllerRole)
{
    unexpected("GetTrackedDeviceIndexForControllerRole");
    // The invalid index and not 0, because 0 is the headset's.
    return vr::k_unTrackedDeviceIndexInvalid;
}
int32_t System::GetInt32TrackedDeviceProperty(vr::TrackedDeviceIndex_t, vr::ETrackedDeviceProperty,
                                              vr::ETrackedPropertyError* pError)
{
    // The error is set along with the result, so the 0 is not taken for a real value. The Uint64,
    // Matrix34 and Array getters below do the same.
    unexpected("GetInt32TrackedDeviceProperty");
    if (pError)
        *pError = vr::TrackedProp_UnknownProperty;
    return 0;
}
uint64_t System::GetUint64TrackedDeviceProperty(vr::TrackedDeviceIndex_t,
                                                vr::ETrackedDeviceProperty,
                                                vr::ETrackedPropertyError* pError)
{
    unexpected("GetUint64TrackedDeviceProperty");
    if (pError)
        *pError = vr::TrackedProp_UnknownProperty;
    return 0;
}
vr::HmdMatrix34_t System::GetMatrix34TrackedDeviceProperty(vr::TrackedDeviceIndex_t,
                                                           vr::ETrackedDeviceProperty,
                                                           vr::ETrackedPropertyError* pError)
{
    unexpected("GetMatrix34TrackedDeviceProperty");
    if (pError)
        *pError = vr::TrackedProp_UnknownProperty;
    return {};
}
uint32_t System::GetArrayTrackedDeviceProperty(vr::TrackedDeviceIndex_t, vr::ETrackedDeviceProperty,
                                               vr::PropertyTypeTag_t, void*, uint32_t,
                                               vr::ETrackedPropertyError* pError)
{
    unexpected("GetArrayTrackedDeviceProperty");
    if (pError)
        *pError = vr::TrackedProp_UnknownProperty;
    return 0;
}
const char* System::GetPropErrorNameFromEnum(vr::ETrackedPropertyError)
{
    unexpected("GetPropErrorNameFromEnum");
    // A string literal lives as long as the program, so the caller has nothing to free.
    return "TrackedProp_Unknown";
}
// Gives each scenario event a slot at the same index in both vectors. max() stands for not due
// yet, as no clock reading gets there before the event's frame puts in a real time. Call it again
// after changing scenario.events; it also clears the marks of events already delivered.
void System::resetEvents()
{
    eventDue.assign(scenario.events.size(), std::chrono::steady_clock::time_point::max());
    eventTaken.assign(scenario.events.size(), false);
}

// Hands out at most one event per call, in scenario order and not by due time: if the first two
// are both due, the first goes out first even when the second came due earlier. The result is
// false when nothing is due, which ends a caller's polling loop.
bool System::PollNextEvent(vr::VREvent_t* pEvent, uint32_t uncbVREvent)
{
    arrive("PollNextEvent", -1, "%u", uncbVREvent);
    const auto now = std::chrono::steady_clock::now();
    for (std::size_t i = 0; i < scenario.events.size() && i < eventDue.size(); ++i) {
        if (eventTaken[i] || now < eventDue[i])
            continue;
        // Marked before the record is copied, so the event counts as delivered even if pEvent is
        // null.
        eventTaken[i] = true;
        trace.record(frame, cleanedUp, "event %u", scenario.events[i].type);
        // As the runtime does, only as much of the record as the caller says it holds.
        vr::VREvent_t event{};
        event.eventType = scenario.events[i].type;
        event.trackedDeviceIndex = vr::k_unTrackedDeviceIndex_Hmd;
        // The smaller of both sizes is copied, which neither writes past a caller's shorter record
        // nor reads past event.
        if (pEvent)
            std::memcpy(pEvent, &event, uncbVREvent < sizeof event ? uncbVREvent : sizeof event);
        return true;
    }
    return false;
}
bool System::PollNextEventWithPose(vr::ETrackingUniverseOrigin, vr::VREvent_t*, uint32_t,
                                   vr::TrackedDevicePose_t*)
{
    // Leaves the queue alone, so due events remain for PollNextEvent.
    unexpected("PollNextEventWithPose");
    return false;
}
const char* System::GetEventTypeNameFromEnum(vr::EVREventType)
{
    unexpected("GetEventTypeNameFromEnum");
    return "VREvent_None";
}
vr::HiddenAreaMesh_t System::GetHiddenAreaMesh(vr::EVREye, vr::EHiddenAreaMeshType)
{
    unexpected("GetHiddenAreaMesh");
    // An empty mesh: no vertices and a triangle count of 0.
    return {};
}
bool System::GetControllerState(vr::TrackedDeviceIndex_t, vr::VRControllerState_t*, uint32_t)
{
    unexpected("GetControllerState");
    // The state record is not written, and false tells the caller so.
    return false;
}
bool System::GetControllerStateWithPose(vr::ETrackingUniverseOrigin, vr::TrackedDeviceIndex_t,
                                        vr::VRControllerState_t*, uint32_t,
                                        vr::TrackedDevicePose_t*)
{
    unexpected("GetControllerStateWithPose");
    return false;
}
void System::TriggerHapticPulse(vr::TrackedDeviceIndex_t unControllerDeviceIndex,
                                uint32_t unAxisId, unsigned short usDurationMicroSec)
{
    // The monotonic clock's reading, so a test can measure the pulses' spacing as the runtime
    // received them.
    const auto now = std::chrono::duration_cast<std::chrono::microseconds>(
                         std::chrono::steady_clock::now().time_since_epoch())
                         .count();
    // The clock was read before this call, so time spent on tracing or in signal handlers does not
    // shift the stamp. It is the line's last number, in microseconds.
    arrive("TriggerHapticPulse", unControllerDeviceIndex, "%u %u %u %lld", unControllerDeviceIndex,
           unAxisId, static_cast<unsigned>(usDurationMicroSec), static_cast<long long>(now));
}
const char* System::GetButtonIdNameFromEnum(vr::EVRButtonId)
{
    unexpected("GetButtonIdNameFromEnum");
    return "k_EButton_System";
}
const char* System::GetControllerAxisTypeNameFromEnum(vr::EVRControllerAxisType)
{
    unexpected("GetControllerAxisTypeNameFromEnum");
    return "k_eControllerAxis_None";
}
bool System::IsInputAvailable()
{
    unexpected("IsInputAvailable");
    // The yes-or-no stubs elsewhere in this class answer false; here true reports that input is
    // available.
    return true;
}
bool System::IsSteamVRDrawingControllers()
{
    unexpected("IsSteamVRDrawingControllers");
    return false;
}
bool System::ShouldApplicationPause()
{
    unexpected("ShouldApplicationPause");
    // false lets the program carry on as usual, as does the answer about rendering work below.
    return false;
}
bool System::ShouldApplicationReduceRenderingWork()
{
    unexpected("ShouldApplicationReduceRenderingWork");
    return false;
}
vr::EVRFirmwareError System::PerformFirmwareUpdate(vr::TrackedDeviceIndex_t)
{
    unexpected("PerformFirmwareUpdate");
    // Reports no error although nothing is updated.
    return vr::VRFirmwareError_None;
}
void System::AcknowledgeQuit_Exiting()
{
    // Changes no state: it leaves its trace line, can be the target of a raise or crash action,
    // and calls after it are answered as before.
    arrive("AcknowledgeQuit_Exiting", -1, "%s", "");
}
uint32_t System::GetAppContainerFilePaths(char*, uint32_t)
{
    unexpected("GetAppContainerFilePaths");
    // A length of 0 goes with a buffer that is not written.
    return 0;
}
const char* System::GetRuntimeVersion()
{
    unexpected("GetRuntimeVersion");
    // A fixed text where a version number would stand, so it does not parse as one.
    return "standin";
}

} // namespace standin
