#pragma once

#include "local_time.h"
#include "monitor/cycle/cycle_devices.h"

// --missing over a session: the remembered devices read at the connection, the drivers the
// runtime will not load said then, the devices of each cycle noted as they are first seen
// (their tracking system and model read once), the headset's wear looked at every cycle until
// the session counts; then what is missing said once, and the list written when it counts, at
// most once a minute after that while it changes, and at the end. The writes are a thread's of
// their own, started with the first; the end gives the last one a moment at most. Without the
// word nothing here is called.

/// At the connection, once the headset's notifications and the record are ready: reads
/// devices.json (a damaged one is one line, and a new list) and the runtime's settings (a line
/// per driver it will not load).
void startMissingCheck(const CycleMoment& moment);

/// After each cycle's scan and sends: notes the cycle's devices (filling `trackingSystems` of
/// the newly seen), looks at the headset until the session counts, says what is missing when
/// it does, and hands the list to its writer when it is due, never waiting on the file.
void checkWhatIsMissing(CycleDevices& devices, const CycleMoment& moment);

/// At the end, after the end's datagrams: hands the list over if this session counted and it
/// changed since it was last written, and waits a moment at most for the writer to be done
/// with it. No runtime call.
void saveRememberedDevicesAtEnd();
