"""The Windows build under wine: the end-to-end tests of tests/e2e that apply to Windows, run
against trackwatch.exe, and the behaviour that is Windows' own (Winsock, console signals, the
package)."""

import random
import re
import signal
import subprocess
import time
import unittest
import zipfile

import wine_harness
from wine_harness import BUILD, SIGNALS_TEST, WineTest, not_on_windows, setUpModule, tearDownModule  # noqa: F401

import test_cycle
import test_ending
import test_interrupt
import test_log
import test_startup

BODY = test_interrupt.BODY
SESSION_END = BUILD / "tests" / "wine" / "send_session_end.exe"
PACKAGE = BUILD / "package" / "trackwatch-windows-x64"
PACKAGE_ZIP = BUILD / "package" / "trackwatch-windows-x64.zip"


# The shared end-to-end tests, unchanged, with the program run by wine. Tests of what Windows
# lacks (SIGTERM from outside, file descriptors and rlimits, a POSIX TZ) are left out by name.

class StartupErrors(WineTest, test_startup.StartupErrors):
    test_interrupt_during_start_up_takes_the_default_action = not_on_windows(
        "a Ctrl+C before the handler is installed ends the process with the console's own "
        "status, not a signal; see WindowsInterrupt")(lambda self: None)


class Cycle(WineTest, test_cycle.Cycle):
    test_socket_failure_is_reported_and_recovered = not_on_windows(
        "runs out of POSIX file descriptors with prlimit")(lambda self: None)


class TransitionLog(WineTest, test_log.TransitionLog):
    test_local_time_in_a_zone_with_an_odd_offset = not_on_windows(
        "the C runtime reads no IANA zone name from TZ")(lambda self: None)


class Interrupt(WineTest, test_interrupt.Interrupt):
    test_sigterm = not_on_windows("no SIGTERM reaches a Windows console program")(lambda self: None)
    test_a_second_interrupt_during_the_shutdown_is_ignored = not_on_windows(
        "raises SIGTERM, whose default action on Windows ends the process; "
        "see WindowsInterrupt")(lambda self: None)
    test_random_moments = not_on_windows(
        "sends SIGTERM; see WindowsInterrupt")(lambda self: None)


class ClosedOutput(WineTest, test_ending.ClosedOutput):
    pass


class SecondInterrupt(WineTest, test_ending.SecondInterrupt):
    # Only Ctrl+C reaches a Windows console program from outside (as SIGINT under wine); a
    # second Ctrl+Break takes the same path (see the console signals program).
    SIGNALS = [(signal.SIGINT, signal.SIGINT)]


class WindowsInterrupt(WineTest):
    """Ctrl+C and Ctrl+Break as Windows delivers them."""

    def test_break_raised_inside_runtime_calls(self):
        # SIGBREAK (21) takes the same path as SIGINT; raised inside a call on the main thread.
        for call, index in [("GetTrackedDeviceClass", " 3"),
                            ("GetControllerRoleForTrackedDeviceIndex", " 1"),
                            ("IsTrackedDeviceConnected", " 63")]:
            with self.subTest(call=call):
                with self.session(BODY + f"raise 21 2 {call}{index}\n") as session:
                    run = session.run()
                self.assertCleanShutdown(run, signum=21)
                raised = [i for i, c in enumerate(run.trace) if c.name == "raise"]
                self.assertEqual(run.trace[raised[0] + 1].name, "Cleanup")
                self.assertEqual(run.masks, [(1 << 1) | (1 << 2), 0])

    def test_later_signals_during_the_shutdown_are_ignored(self):
        # The C runtime resets a handler to the default before calling it; a second signal
        # during VR_Shutdown must still find ours, or it ends the process with status 3 and no
        # zero datagram.
        for second in (2, 21):
            with self.subTest(second=second):
                with self.session(BODY + "raise 2 2 IsTrackedDeviceConnected 5\n"
                                         f"raise {second} 2 Cleanup\n") as session:
                    run = session.run()
                self.assertCleanShutdown(run)
                self.assertEqual(run.masks, [(1 << 1) | (1 << 2), 0])

    def test_ctrl_c_at_random_moments(self):
        # Ctrl+C from outside: the handler runs on the console's thread while the main thread
        # is anywhere in a cycle, in a stalled property read, or asleep.
        rng = random.Random(20261223)
        stall = "device 5 class=3 type=vive_tracker_chest serial=C serial.stall=150\n"
        for attempt in range(12):
            with self.subTest(attempt=attempt):
                with self.session(BODY + (stall if attempt % 2 else "")) as session:
                    session.start()
                    session.receiver.wait_for(1, timeout=20)
                    time.sleep(rng.uniform(0, 0.45))
                    session.interrupt()
                    self.assertCleanShutdown(session.finish())

    def test_ctrl_c_during_start_up_takes_the_default_action(self):
        # Before the handler is installed a Ctrl+C ends the process the console's way: no
        # notice, nothing sent, no further runtime call. (Its status is the console's own:
        # STATUS_CONTROL_C_EXIT on Windows, 0 under wine, so it is not compared.)
        session = self.session("init_stall 3000\n")
        session.start()
        session.wait_for_trace("Init", timeout=20)
        session.interrupt()
        run = session.finish(timeout=20)
        self.assertEqual(run.stdout, "")
        self.assertEqual(run.masks, [])
        self.assertEqual([c.name for c in run.trace], ["Init"])

    def test_console_signals_program(self):
        # Ctrl+Break cannot be sent to a program under wine from outside, so this program
        # installs the triggers, raises SIGBREAK from another thread during the longest sleep and
        # checks it wakes the sleep; then a second signal, with no orderly end under way, must
        # end it at once with the first one's notice and the zero datagram.
        session = self.session()
        result = subprocess.run(["wine", str(SIGNALS_TEST)], env=wine_harness.PREFIX.env,
                                stdin=subprocess.DEVNULL, capture_output=True, text=True,
                                timeout=60)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertEqual(result.stdout.splitlines(),
                         ["console signals: ok", "Interrupt signal (21) received."])
        session.receiver.drain()
        self.assertEqual(session.receiver.masks(), [0])


class WindowsSessionEnd(WineTest):
    """Closing the console window, logging off and shutting down, delivered to trackwatch.exe as
    Windows delivers them (send_session_end.exe): no notice, since no one is left to read it,
    and the zero datagram out before the handler returns, after which Windows ends the
    process."""

    ENDS = [
        # the console's close event, run in the program as the console runs it
        (["close"], ["handler returned"]),
        # log-off and shut-down: the two messages to the hidden top-level window
        (["log-off"], ["window: hidden, top-level", "query answered TRUE",
                     "end-session returned"]),
    ]

    def send_session_end(self, *args):
        result = subprocess.run(["wine", str(SESSION_END), *args], env=wine_harness.PREFIX.env,
                                stdin=subprocess.DEVNULL, capture_output=True, text=True,
                                timeout=60)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        return result.stdout.splitlines()

    def assertQuietEnd(self, run, orderly=True):
        self.assertFalse([l for l in run.lines if l.startswith("Interrupt")], run.stdout)
        self.assertEqual(run.masks[-1], 0, run.masks)
        self.assertEqual(run.masks.count(0), 1, run.masks)
        if orderly:
            calls = [c for c in run.trace if c.is_call]
            self.assertEqual([c.name for c in calls].count("Cleanup"), 1)
            self.assertEqual(calls[-1].name, "Cleanup")

    def test_each_end_is_orderly_before_the_handler_returns(self):
        # Left alone the program ends itself with status 0; ended by Windows the moment the
        # handler returns, it must already have sent the zero.
        for args, lines in self.ENDS:
            for then in ([], ["terminate"]):
                with self.subTest(end=args[0], then=then):
                    with self.session(BODY) as session:
                        session.start()
                        session.receiver.wait_for(2, timeout=20)
                        self.assertEqual(self.send_session_end(*args, *then),
                                         lines + (["terminated"] if then else []))
                        run = session.finish(timeout=20)
                    if not then:
                        self.assertEqual(run.returncode, 0, run.stderr)
                    self.assertQuietEnd(run)

    def test_during_a_stalled_runtime_call(self):
        # The main thread never gets to the end: after its wait the handler ends the process
        # itself, well inside Windows' five seconds and long before the call returns.
        for args, _ in self.ENDS:
            with self.subTest(end=args[0]):
                with self.session(test_ending.STALLED) as session:
                    session.start()
                    session.wait_for_trace("stall", timeout=20)
                    stalled = time.monotonic()
                    self.send_session_end(*args, "terminate")
                    run = session.finish(timeout=20)
                self.assertEqual(run.returncode, 0, run.stderr)
                self.assertQuietEnd(run, orderly=False)
                self.assertLess(run.times[-1] - stalled, 6.0)
                self.assertEqual(run.trace[-1].name, "stall", run.trace[-3:])

    def test_a_called_off_log_off_changes_nothing(self):
        # Another program refused the end: WM_ENDSESSION comes with FALSE and the run goes on.
        with self.session(BODY) as session:
            session.start()
            session.receiver.wait_for(2, timeout=20)
            self.send_session_end("log-off", "called-off")
            sent = session.receiver.count()
            session.receiver.wait_for(sent + 3, timeout=20)
            session.interrupt()
            run = session.finish(timeout=20)
        self.assertCleanShutdown(run)


class Winsock(WineTest):
    def test_every_cycle_sends_one_datagram_through_winsock(self):
        session = self.session("device 1 class=3 type=vive_tracker_waist valid=0\n"
                               "device 2 class=2 role=2 type=knuckles valid=1\n")
        run = session.run(cycles=6)
        self.assertCleanShutdown(run)
        frames = max(c.frame for c in run.trace)
        # A socket started, opened, closed and cleaned up per send: no failure, none missing.
        self.assertEqual(run.stderr.count("Winsock:"), 0, run.stderr)
        self.assertEqual(run.masks, [1 << 10] * frames + [0])


class Package(WineTest):
    """The folder users get: it must run as it is, with nothing from the build beside it."""

    def test_contents(self):
        names = sorted(p.name for p in PACKAGE.iterdir())
        self.assertEqual(names, ["LICENSE-OpenVR.txt", "NOTICE.txt", "README.txt",
                                 "openvr_api.dll", "trackwatch.exe"])
        with zipfile.ZipFile(PACKAGE_ZIP) as archive:
            self.assertEqual(sorted(n for n in archive.namelist() if not n.endswith("/")),
                             [f"trackwatch-windows-x64/{n}" for n in names])
        self.assertIn("Redistribution and use in source and binary forms",
                      (PACKAGE / "LICENSE-OpenVR.txt").read_text())
        # Only Windows' own DLLs and the OpenVR loader: no libstdc++, libgcc or winpthread.
        dump = subprocess.run(["x86_64-w64-mingw32-objdump", "-p", str(PACKAGE / "trackwatch.exe")],
                              check=True, capture_output=True, text=True).stdout
        imports = sorted(set(re.findall(r"DLL Name: (\S+)", dump)))
        self.assertEqual(sorted(d.lower() for d in imports),
                         ["kernel32.dll", "msvcrt.dll", "openvr_api.dll", "user32.dll",
                          "ws2_32.dll"])

    def test_packaged_program_runs(self):
        # From the package folder, against the stand-in runtime: start-up error, then a run.
        exe = PACKAGE / "trackwatch.exe"
        with self.session(registry=False, binary=exe) as session:
            run = session.run()
        self.assertEqual((run.returncode, run.lines),
                         (1, ["OpenVR Error: VRInitError_Init_PathRegistryNotFound"]))
        run = self.session(BODY, binary=exe).run(cycles=3)
        self.assertCleanShutdown(run)
        # Right hand and left foot always; the left hand in frame 2, the waist in frame 3.
        self.assertEqual(run.masks[:3], [0b110, 0b111, 0b100_0000_0110])


if __name__ == "__main__":
    unittest.main()
