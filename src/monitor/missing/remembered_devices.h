#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// --missing: the devices of the sessions that counted, kept in devices.json in the state
// folder, so that the next session can say what it does not see.

/// What a remembered device is.
enum class RememberedClass { Controller, Tracker, BaseStation };

/// "controller", "tracker", "base station" (as the lines name them).
std::string_view rememberedClassWord(RememberedClass deviceClass);

struct RememberedDevice {
    std::string serial;
    RememberedClass deviceClass = RememberedClass::Tracker;
    /// The body slot's name ("LeftFoot"); empty for a base station.
    std::string bodyPart;
    /// Prop_TrackingSystemName_String ("lighthouse"), which names the driver too.
    std::string trackingSystem;
    /// Prop_ModelNumber_String.
    std::string model;
    /// The local date it was last seen, YYYY-MM-DD.
    std::string lastSeen;
    /// Counted sessions since, without it.
    int missed = 0;
};

/// The list never holds more; the ones longest unseen go first.
constexpr std::size_t kRememberedDevicesMax = 64;
/// A device missed in this many counted sessions in a row is forgotten.
constexpr int kMissedSessionsForgotten = 3;
/// A file larger than this is no list of ours.
constexpr std::size_t kRememberedDevicesFileMaxBytes = 1024 * 1024;

/// Reads the file's text; false with `reason` (what is wrong with it, in a few words) when it
/// is not such a list, and then `devices` is empty.
bool parseRememberedDevices(std::string_view text, std::vector<RememberedDevice>& devices,
                            std::string& reason);

/// The file's text for `devices`: one JSON object, a device a line.
std::string rememberedDevicesText(const std::vector<RememberedDevice>& devices);

/// The list after a counted session: every device seen in it (`seen`, by serial; a later entry
/// of the same serial wins) with `today`'s date and no misses; every other one missed once
/// more, and gone at kMissedSessionsForgotten; then, above kRememberedDevicesMax, the ones last
/// seen longest ago dropped. Remembered devices keep their order, new ones follow in `seen`'s.
std::vector<RememberedDevice> mergeCountedSession(const std::vector<RememberedDevice>& remembered,
                                                  const std::vector<RememberedDevice>& seen,
                                                  std::string_view today);
