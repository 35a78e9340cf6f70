#pragma once

#include "monitor/missing/remembered_devices.h"

#include <cstddef>
#include <string>
#include <vector>

// --missing: what the remembered devices say is missing, at the moment the session counts, and
// the lines that say it (without the "trackwatch: " of the console, which a notification does
// not need).

/// A body part that a remembered device held and no connected device holds now, named by the
/// remembered device last seen in it.
struct MissingBodyPart {
    std::string bodyPart;
    RememberedClass deviceClass = RememberedClass::Tracker;
    std::string serial;
    std::string lastSeen;
};

/// Each body part of `remembered` that none of `connected` (the controllers and trackers
/// connected now) holds, in the order of the body slots; a device of any serial in that part
/// counts as there.
std::vector<MissingBodyPart> findMissingBodyParts(const std::vector<RememberedDevice>& remembered,
                                                  const std::vector<RememberedDevice>& connected);

/// "no LeftFoot tracker yet (LHR-1 was the LeftFoot on 2027-01-02)"
std::string missingBodyPartText(const MissingBodyPart& missing);

/// The remembered base stations not seen in this session so far.
struct MissingBaseStations {
    std::size_t seen = 0;       ///< remembered ones seen
    std::size_t remembered = 0; ///< all remembered ones
    std::vector<std::string> missing;
    std::string lastSeen; ///< the latest date a missing one was seen
};

/// False when every remembered base station is among `seen` (the devices of the session).
bool findMissingBaseStations(const std::vector<RememberedDevice>& remembered,
                             const std::vector<RememberedDevice>& seen, MissingBaseStations& found);

/// "1 of 2 base stations (LHB-2 missing; seen on 2027-01-02)"
std::string missingBaseStationsText(const MissingBaseStations& missing);
