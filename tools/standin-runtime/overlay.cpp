#include "overlay.h"

#include "standin.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

namespace standin {

int scriptedOverlayError(System& system, const char* call)
{
    // Stalls run before failures are looked up, so one call can both hang and fail. Matching
    // entries add up: two of 200 ms hold the call for at least 400 ms.
    for (const CallStall& stall : system.scenario.callStalls) {
        if (stall.call != call)
            continue;
        system.trace.record(system.frame, system.cleanedUp, "stall %u", stall.ms);
        // Flushed before the sleep, so the line does not wait in a buffer while the call hangs.
        system.trace.flush();
        // sleep_for resumes after a signal, so the stall lasts its full time like a hung call.
        std::this_thread::sleep_for(std::chrono::milliseconds(stall.ms));
    }
    for (OverlayFailure& failure : system.scenario.overlayFailures) {
        if (failure.call != call)
            continue;
        // With times 2, used goes from 0 to 2 over two calls and the third call moves on to the
        // next matching entry. With times 0 there is no limit, so later entries for the same call
        // are not reached.
        if (failure.times != 0) {
            if (failure.used >= failure.times)
                continue;
            ++failure.used;
        }
        return failure.error;
    }
    return 0;
}

void Overlay::reset()
{
    overlays_.clear();
    // Above 32 bits, as the runtime's handles are: a handle cut to 32 bits names nothing.
    nextHandle_ = (vr::VROverlayHandle_t{1} << 32) + 1;
}

bool Overlay::exists(vr::VROverlayHandle_t handle) const
{
    return std::any_of(overlays_.begin(), overlays_.end(),
                       [handle](const Made& made) { return made.handle == handle; });
}

vr::EVROverlayError Overlay::FindOverlay(const char* pchOverlayKey,
                                         vr::VROverlayHandle_t* pOverlayHandle)
{
    system_.arrive("FindOverlay", -1, "%s", pchOverlayKey ? pchOverlayKey : "null");
    if (const int error = scriptedOverlayError(system_, "FindOverlay"))
        return static_cast<vr::EVROverlayError>(error);
    // Has to come before the search, since comparing a std::string with a null pointer is
    // undefined.
    if (pchOverlayKey == nullptr || pOverlayHandle == nullptr)
        return vr::VROverlayError_InvalidParameter;
    for (const Made& made : overlays_) {
        if (made.key == pchOverlayKey) {
            *pOverlayHandle = made.handle;
            return vr::VROverlayError_None;
        }
    }
    return vr::VROverlayError_UnknownOverlay;
}

vr::EVROverlayError Overlay::CreateOverlay(const char* pchOverlayKey, const char* pchOverlayName,
                                           vr::VROverlayHandle_t* pOverlayHandle)
{
    system_.arrive("CreateOverlay", -1, "%s %s", pchOverlayKey ? pchOverlayKey : "null",
                   pchOverlayName ? pchOverlayName : "null");
    if (const int error = scriptedOverlayError(system_, "CreateOverlay"))
        return static_cast<vr::EVROverlayError>(error);
    if (pchOverlayKey == nullptr || pchOverlayName == nullptr || pOverlayHandle == nullptr)
        return vr::VROverlayError_InvalidParameter;
    // Only the key must be unique; two overlays may share a name, which is traced but not stored.
    for (const Made& made : overlays_)
        if (made.key == pchOverlayKey)
            return vr::VROverlayError_KeyInUse;
    overlays_.push_back({pchOverlayKey, nextHandle_++});
    *pOverlayHandle = overlays_.back().handle;
    return vr::VROverlayError_None;
}

vr::EVROverlayError Overlay::DestroyOverlay(vr::VROverlayHandle_t ulOverlayHandle)
{
    system_.arrive("DestroyOverlay", -1, "%llu", static_cast<unsigned long long>(ulOverlayHandle));
    if (const int error = scriptedOverlayError(system_, "DestroyOverlay"))
        return static_cast<vr::EVROverlayError>(error);
    const auto made = std::find_if(overlays_.begin(), overlays_.end(), [&](const Made& entry) {
        return entry.handle == ulOverlayHandle;
    });
    if (made == overlays_.end())
        return vr::VROverlayError_UnknownOverlay;
    // This frees the key for a new CreateOverlay, which will give it a different handle.
    overlays_.erase(made);
    return vr::VROverlayError_None;
}

void Overlay::unexpected(const char* call)
{
    system_.arrive(call, -1, "%s", "");
}

void Notifications::reset()
{
    shown_.clear();
    nextId_ = 1;
}

vr::EVRNotificationError Notifications::CreateNotification(
    vr::VROverlayHandle_t ulOverlayHandle, uint64_t ulUserValue, vr::EVRNotificationType type,
    const char* pchText, vr::EVRNotificationStyle style, const vr::NotificationBitmap_t* pImage,
    vr::VRNotificationId* pNotificationId)
{
    // The text last and whole: it may hold spaces.
    system_.arrive("CreateNotification", -1, "%llu %llu %d %d %s %s",
                   static_cast<unsigned long long>(ulOverlayHandle),
                   static_cast<unsigned long long>(ulUserValue), static_cast<int>(type),
                   static_cast<int>(style), pImage ? "image" : "null",
                   pchText ? pchText : "null");
    if (const int error = scriptedOverlayError(system_, "CreateNotification"))
        return static_cast<vr::EVRNotificationError>(error);
    if (!overlay_.exists(ulOverlayHandle))
        return vr::VRNotificationError_InvalidOverlayHandle;
    const bool transient = type == vr::EVRNotificationType_Transient;
    if (transient && std::count_if(shown_.begin(), shown_.end(), [](const Shown& s) {
                         return s.transient;
                     }) == static_cast<std::ptrdiff_t>(kKeptTransient))
        shown_.erase(std::find_if(shown_.begin(), shown_.end(),
                                  [](const Shown& s) { return s.transient; }));
    if (shown_.empty())
        shown_.reserve(kKeptTransient + 1);
    shown_.push_back({nextId_++, transient});
    if (pNotificationId)
        *pNotificationId = shown_.back().id;
    return vr::VRNotificationError_OK;
}

vr::EVRNotificationError Notifications::RemoveNotification(vr::VRNotificationId notificationId)
{
    system_.arrive("RemoveNotification", -1, "%u", notificationId);
    if (const int error = scriptedOverlayError(system_, "RemoveNotification"))
        return static_cast<vr::EVRNotificationError>(error);
    const auto shown = std::find_if(shown_.begin(), shown_.end(), [&](const Shown& s) {
        return s.id == notificationId;
    });
    if (shown == shown_.end())
        return vr::VRNotificationError_InvalidNotificationId;
    shown_.erase(shown);
    return vr::VRNotificationError_OK;
}

} // namespace standin
