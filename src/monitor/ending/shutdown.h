#pragma once

#include "record/record_vocabulary.h"

// Every way the program ends goes through here. The end triggers (end_triggers.h) only deliver them
// (signals, a closed console window, the end of the user's session); the runtime's quit event
// comes from the cycle. The rules:
//
// - The first trigger wins. The main thread carries out the one orderly end at its next check:
//   the notice (for a signal), VR_Shutdown, the zero datagram, the twelve false slot parameters
//   when they are sent, the record's end line, exit status 0. No runtime call and no datagram
//   of the cycle follows.
// - A second signal while the main thread has not begun that end (a runtime call that never
//   returns) ends the process at once from the handler: the notice, the datagrams, status 0.
// - Any trigger once the orderly end is under way changes nothing.
// - Three seconds after the first trigger the process ends whatever the orderly end has got to
//   (a runtime call that does not return): the datagrams and the record's end line it had not
//   written yet, then status 0.

/// The hang-up signal's number, which its notice names on every platform.
constexpr int kHangUpSignal = 1;

/// The runtime's part in the orderly end, handed in by the cycle: the ends reach the runtime
/// only through these.
struct RuntimeEndCalls {
    void (*acknowledgeQuit)() = nullptr; ///< after the runtime's quit event, before closing
    void (*closeConnection)() = nullptr; ///< closes the connection; may never return
};

/// Readies the ends (their wake-ups and the deadline's thread), before any handler is installed
/// and after the end's datagrams are prepared (osc/send.h, prepareEndDatagrams): every end sends
/// that one list.
///
/// `lastWork`, when given, is the orderly end's last step, after the datagrams and the record's
/// end line are out: work that must not hold them up (writing --missing's list). The deadline
/// covers it too.
void prepareEnding(RuntimeEndCalls runtime, void (*lastWork)() = nullptr);

/// A signal arrived (SIGINT, SIGBREAK, SIGTERM, SIGHUP). Async-signal-safe.
void noteEndSignal(int signalNumber);

/// The console window is closing (`consoleClosing`), or the user's session ends (log-off,
/// shut-down): an orderly end without a notice, no one being left to read it. Called on a
/// thread of the platform's own.
void noteSessionClosing(bool consoleClosing);

/// The program is asked to close (WM_CLOSE to its window, as taskkill without /F sends, or the
/// newer instance taking over): an orderly end without a notice. Called on a thread of the
/// platform's own.
void noteCloseRequested();

/// Ends the process at once from the calling thread unless an end is already under way (for a
/// thread that waited in vain for the main thread to end, and whose process the system ends
/// when it returns). Returns only when one is; if that end has not sent its datagrams yet,
/// they go out from here first.
void forceEndUnlessUnderWay();

/// The process is dying of a crash or of a signal no end handles (the platform's handler lets
/// it die as it would once this returns): the end's prepared datagrams go out on the socket
/// readied at start, all but those an end has sent already, and a record whose session has not begun is
/// taken back. Nothing else: no notice, no end line, no runtime call. Async-signal-safe: no
/// allocation, no lock, no stdio.
void sendEndOnCrash();

/// True once any trigger has arrived.
bool endRequested();

/// Carries out the orderly end if a trigger has arrived. The cycle calls this before every
/// runtime query and before every send.
void stopIfEnding();

/// The runtime sent its quit event: says so, acknowledges it and ends as an interrupt does,
/// without the notice.
[[noreturn]] void endAfterRuntimeQuit();
