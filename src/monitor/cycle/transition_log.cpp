/*
 * Turns pose validity into console lines on change only: the slot's remembered flag is compared
 * and updated first, and just a flip goes on to be formatted and written.
 */
#include "monitor/cycle/transition_log.h"

#include "console_output.h"

namespace {

// Shared with gLine across calls without a lock, so logTransition must not run on two threads at
// once.
SlotStateTable gSlotStates{};
char gLine[kMaxTransitionLineSize];

} // namespace

Transition noteTrackingState(SlotStateTable& table, BodySlot slot, bool poseValid)
{
    bool& tracking = table.at(slot);
    // On a fresh slot, poses valid, valid, invalid give Tracking, None, Lost; a first invalid pose
    // gives None.
    if (tracking == poseValid)
        return Transition::None;
    tracking = poseValid;
    return poseValid ? Transition::Tracking : Transition::Lost;
}

std::size_t formatTransitionLine(char* line, const TimestampText& timestamp,
                                 vr::TrackedDeviceIndex_t deviceIndex,
                                 std::string_view controllerType, std::string_view serialNumber,
                                 Transition transition)
{
    // None would also read "Tracking" here, so callers filter it out first, as logTransition does.
    return formatDeviceLine(line, timestamp, deviceIndex, controllerType, serialNumber,
                            transition == Transition::Lost ? "LOST !" : "Tracking");
}

Transition logTransition(vr::TrackedDeviceIndex_t deviceIndex, BodySlot slot,
                   std::string_view controllerType, std::string_view serialNumber, bool poseValid,
                   std::int64_t nowMs)
{
    // The moment is turned into local time only for a line: that conversion is most of a
    // quiet cycle's work otherwise.
    const Transition transition = noteTrackingState(gSlotStates, slot, poseValid);
    if (transition == Transition::None)
        return transition;

    const std::size_t length = formatTransitionLine(gLine, formatTimestamp(nowMs), deviceIndex,
                                                    controllerType, serialNumber, transition);
    writeConsoleText(ConsoleStream::Output, std::string_view(gLine, length));
    return transition;
}
