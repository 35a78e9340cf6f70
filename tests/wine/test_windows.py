"""The Windows build under wine: the end-to-end tests of tests/e2e that apply to Windows, run
against trackwatch.exe, and the behaviour that is Windows' own (Winsock, console signals, the
package)."""

import json
import random
import re
import shutil
import signal
import socket
import subprocess
import tempfile
import time
import unittest
import zipfile
from pathlib import Path

import guide_check
import harness
import pe_version
import wine_harness
from wine_harness import BUILD, SIGNALS_TEST, WineTest, not_on_windows, setUpModule, tearDownModule  # noqa: F401

import test_autostart
import test_avatar
import test_battery
import report_check
import test_command_line
import test_cycle
import test_ending
import test_headset
import test_interrupt
import test_lifecycle
import test_log
import test_missing
import test_oscquery
import test_record
import test_slot_params
import test_startup

BODY = harness.BODY
SESSION_END = BUILD / "tests" / "wine" / "send_session_end.exe"
HOLD_FILE = BUILD / "tests" / "wine" / "hold_file.exe"
PACKAGE = BUILD / "package" / "trackwatch-windows-x64"
INIT_ERROR_SYMBOLS = BUILD / "tests" / "wine" / "init_error_symbols.exe"
PACKAGE_ZIP = BUILD / "package" / "trackwatch-windows-x64.zip"
OSCQUERY_PROBE = BUILD / "tests" / "wine" / "oscquery_probe.exe"


# The shared end-to-end tests, unchanged, with the program run by wine. Tests of what Windows
# lacks (SIGTERM from outside, file descriptors and rlimits, a POSIX TZ) are left out by name.

class StartupErrors(WineTest, test_startup.StartupErrors):
    test_interrupt_during_start_up_takes_the_default_action = not_on_windows(
        "a Ctrl+C before the handler is installed ends the process with the console's own "
        "status, not a signal; see WindowsInterrupt")(lambda self: None)
    test_a_signal_during_start_up_leaves_no_record_behind = not_on_windows(
        "sends SIGTERM and SIGHUP, and a Ctrl+C ends with the console's own status; see "
        "WindowsInterrupt")(lambda self: None)


class Cycle(WineTest, test_cycle.Cycle):
    test_socket_failure_is_reported_and_recovered = not_on_windows(
        "runs out of POSIX file descriptors with prlimit")(lambda self: None)


class CommandLine(WineTest, test_command_line.CommandLine):
    pass


class TransitionLog(WineTest, test_log.TransitionLog):
    test_local_time_in_a_zone_with_an_odd_offset = not_on_windows(
        "the C runtime reads no IANA zone name from TZ")(lambda self: None)


class ConsoleLog(WineTest, test_log.ConsoleLog):
    test_a_log_that_fails_stops_with_a_warning_and_nothing_else = not_on_windows(
        "writes to /dev/full and limits the file size with a POSIX rlimit")(lambda self: None)
    test_holds_exactly_the_console_lines = not_on_windows(
        "the record's folder and file name are joined with a backslash")(lambda self: None)


class WineMissing:
    """The list in %LOCALAPPDATA%\\trackwatch of the prefix, which every session shares."""

    lists_shared = True

    def setUp(self):
        folder = self.devices_file(None).parent
        shutil.rmtree(folder, ignore_errors=True)
        self.addCleanup(shutil.rmtree, folder, ignore_errors=True)

    def devices_file(self, session):
        return wine_harness.PREFIX.registry.parents[2] / "Local" / "trackwatch" / "devices.json"

    def end_watching_its_system_calls(self, watched):
        # No strace for a Windows program: the order is checked on Linux.
        self.assertEqual(watched.end()[0], 0)
        return None

    def shown_path(self, session):
        user = wine_harness.PREFIX.registry.parents[3].name
        return f"C:\\users\\{user}\\AppData\\Local\\trackwatch\\devices.json"


class Missing(WineMissing, WineTest, test_missing.Missing):
    pass


class MissingWithoutTheWord(WineMissing, WineTest, test_missing.WithoutTheWord):
    test_the_same_system_calls_and_files = not_on_windows(
        "strace; the calls the runtime sees are compared on Windows too")(lambda self: None)


class Interrupt(WineTest, test_interrupt.Interrupt):
    test_sigterm = not_on_windows("no SIGTERM reaches a Windows console program")(lambda self: None)
    test_a_second_interrupt_during_the_shutdown_is_ignored = not_on_windows(
        "raises SIGTERM, whose default action on Windows ends the process; "
        "see WindowsInterrupt")(lambda self: None)
    test_random_moments = not_on_windows(
        "sends SIGTERM; see WindowsInterrupt")(lambda self: None)


class Autostart(WineTest, test_autostart.Autostart):
    """trackwatch-autostart.exe: the manifest under %APPDATA% of the wine prefix, naming
    trackwatch.exe by its Windows path."""

    autostart_program = BUILD / "trackwatch-autostart.exe"
    monitor_program = wine_harness.BINARY
    binary_key = "binary_path_windows"

    def setUp(self):
        # The prefix, and with it %APPDATA% and %LOCALAPPDATA%, serves every test of the run.
        profile = wine_harness.PREFIX.registry.parents[2]
        for folder in (profile / "Roaming" / "trackwatch", profile / "Local" / "trackwatch"):
            shutil.rmtree(folder, ignore_errors=True)
            self.addCleanup(shutil.rmtree, folder, ignore_errors=True)

    def command(self, program, *args):
        return ["wine", str(program), *map(str, args)]

    def program_files(self):
        windowless = BUILD / "trackwatchw.exe"
        return [self.autostart_program, self.monitor_program, BUILD / "openvr_api.dll",
                *([windowless] if windowless.exists() else [])]

    def monitor_in(self, folder):
        # The windowless trackwatchw.exe when it is there (it logs by itself: no --log).
        windowless = folder / "trackwatchw.exe"
        return windowless if windowless.exists() else folder / "trackwatch.exe"

    def log_arguments(self, session):
        return ""

    def assertNoWarning(self, run, folder):
        if (folder / "trackwatchw.exe").exists():
            self.assertEqual(run.stderr, "")
        else:
            self.assertEqual(len(run.stderr.splitlines()), 1, run.stderr)
            self.assertTrue(run.stderr.startswith("Warning: "), run.stderr)
            self.assertIn("trackwatchw.exe is not there", run.stderr)

    def test_windowless_program_is_preferred(self):
        # Without trackwatchw.exe: trackwatch.exe, with a warning; with it, status points to
        # repair, which registers it with the same arguments.
        session = self.session()
        program = self.move_programs(session.dir / "programs")
        windowless = program.parent / "trackwatchw.exe"
        windowless.unlink(missing_ok=True)
        run = self.autostart(session, "enable", "--slot-params", program=program)
        self.assertSucceeded(run)
        self.assertEqual(run.lines, self.registered(session, program.parent / "trackwatch.exe",
                                                    "--exit-with-runtime --slot-params"))
        self.assertIn("console window", run.stderr)

        shutil.copy2(program.parent / "trackwatch.exe", windowless)
        run = self.autostart(session, "status", program=program)
        self.assertSucceeded(run)
        self.assertIn("repair", run.stderr)
        run = self.autostart(session, "repair", program=program)
        self.assertSucceeded(run)
        self.assertEqual(run.stderr, "")
        self.assertEqual(run.lines, self.registered(session, windowless,
                                                    "--exit-with-runtime --slot-params"))
        self.assertTrue(run.lines[1].endswith("trackwatchw.exe"), run.lines)

    def manifest_file(self, session):
        return (wine_harness.PREFIX.registry.parents[2] / "Roaming" / "trackwatch" /
                "trackwatch.vrmanifest")

    def record_folder(self, session):
        return wine_harness.PREFIX.registry.parents[2] / "Local" / "trackwatch" / "sessions"

    def program_path(self, path):
        return wine_harness.PREFIX.windows_paths(path)[0]

    def test_packaged_programs_register_each_other(self):
        session = self.session()
        run = self.autostart(session, "enable", program=PACKAGE / "trackwatch-autostart.exe")
        self.assertSucceeded(run)
        self.assertEqual(run.lines, self.registered(session, self.monitor_in(PACKAGE)))

    test_record_folder_and_log_with_a_space_are_quoted = not_on_windows(
        "%LOCALAPPDATA% is the prefix's own; the quoting is the same code")(lambda self: None)
    test_status_for_a_binary_without_execute_permission = not_on_windows(
        "no execute permission bit")(lambda self: None)
    test_manifest_in_the_users_configuration_folder = not_on_windows(
        "XDG folders; %APPDATA% is checked by every other test")(lambda self: None)
    test_warning_for_a_binary_under_usr = not_on_windows("Linux's /usr")(lambda self: None)
    test_the_guides_sample_is_what_enable_prints = not_on_windows(
        "the guide's sample is a Linux user's")(lambda self: None)
    test_install_into_a_prefix = not_on_windows(
        "cmake --install of the Linux build; see Package")(lambda self: None)


class Options(WineTest, test_lifecycle.Options):
    # sizeof(vr::VREvent_t) of the Windows header, which packs it to 8.
    EVENT_SIZE = 64


class RuntimeQuit(WineTest, test_lifecycle.RuntimeQuit):
    pass


class TwoCopies(WineTest, test_lifecycle.TwoCopies):
    """Console copies hold their lock in %LOCALAPPDATA%\\trackwatch."""

    def lock_file(self, session, folder=None):
        return wine_harness.PREFIX.registry.parents[1] / "trackwatch" / \
            "trackwatch-127.0.0.1-9000.lock"

    def pid_of(self, process):
        return None  # a Windows process number, which only the lock file tells

    test_without_a_runtime_folder_the_state_folder = not_on_windows(
        "the XDG folders; the lock is in %LOCALAPPDATA%")(lambda self: None)


class SlotParams(WineTest, test_slot_params.SlotParams):
    test_every_end_sends_them_false = not_on_windows(
        "sends SIGTERM and SIGHUP; the console's ends are in WindowsInterrupt")(lambda self: None)
    test_system_calls_of_a_cycle = not_on_windows("counts Linux system calls")(lambda self: None)


class Record(WineTest, test_record.Record):
    test_end_line_for_every_way_of_ending = not_on_windows(
        "sends SIGTERM and SIGHUP; the console's ends are in WindowsInterrupt")(lambda self: None)
    test_a_failing_write_stops_recording_and_nothing_else = not_on_windows(
        "limits the file size with a POSIX rlimit")(lambda self: None)
    test_a_full_filesystem_stops_recording_and_nothing_else = not_on_windows(
        "mounts a Linux filesystem in a mount namespace")(lambda self: None)
    test_a_path_that_cannot_be_opened = not_on_windows(
        "the C runtime words the reason its own way")(lambda self: None)
    test_a_full_disk_leaves_whole_lines_and_no_empty_file = not_on_windows(
        "mounts a Linux filesystem in a mount namespace")(lambda self: None)
    test_a_file_size_limit_stops_the_files_not_the_monitoring = not_on_windows(
        "limits the file size with a POSIX rlimit")(lambda self: None)
    test_a_record_exists_only_with_its_start_line = not_on_windows(
        "wine's own start-up outlasts the moments tried; Ctrl+C during start-up is "
        "WindowsInterrupt's")(lambda self: None)


class Battery(WineTest, test_battery.Battery):
    test_every_end_sends_low_battery_false_last = not_on_windows(
        "sends SIGTERM and SIGHUP; the console's ends are in WindowsInterrupt")(lambda self: None)


class AvatarCheck(WineTest, test_avatar.Avatars):
    """--avatar-check under wine, told the stand-in's server with --oscquery; the stored
    configurations live in the wine user's own AppData\\LocalLow."""

    def setUp(self):
        # No multicast is needed: the stand-in is named, and advertises nothing.
        shutil.rmtree(self.local_low(None) / "StandInMaker", ignore_errors=True)
        self.addCleanup(shutil.rmtree, self.local_low(None) / "StandInMaker", True)

    def local_low(self, session):
        return wine_harness.PREFIX.registry.parents[2] / "LocalLow"

    def shown_path(self, session, path):
        return wine_harness.PREFIX.windows_paths(path)[0]

    def finding(self, standin):
        return ["--oscquery", f"127.0.0.1:{standin.http_port}"]

    def before_listening(self, standin):
        return [f"trackwatch: OSCQuery at 127.0.0.1:{standin.http_port}: cannot connect"]

    def autostart_command(self, *args):
        return ["wine", str(BUILD / "trackwatch-autostart.exe"), *map(str, args)]

    def test_the_search_finds_it_under_wine_too(self):
        """wine's multicast works on the namespace's loopback: the search as on Linux."""
        test_avatar.setUpModule()
        if test_avatar.MULTICAST_PROBLEM:
            self.skipTest(test_avatar.MULTICAST_PROBLEM)
        session = self.session(test_avatar.SCENARIO)
        # Advertised by multicast DNS, and trackwatch told nothing of it.
        test_avatar.AvatarCheckTest.standin(
            self, session, [test_avatar.avatar(test_avatar.ID_A, {"OSClstrk": "i"})])
        self.start(session, "--avatar-check")
        expected = [test_avatar.found(), test_avatar.takes(test_avatar.ID_A, 1, 1)]
        self.wait_for_lines(session, len(expected))
        self.assertLines(session, self.end(session), expected)

    def standin(self, session, avatars, *options, listen=True):
        # One wine user for every session: each stand-in writes its stored configurations anew.
        shutil.rmtree(self.local_low(session) / "StandInMaker", ignore_errors=True)
        return super().standin(session, avatars, "--no-mdns", *options, listen=listen)


class HeadsetAlerts(WineTest, test_headset.Alerts):
    pass


class HeadsetOverlay(WineTest, test_headset.Overlay):
    pass


class HeadsetEnding(WineTest, test_headset.Ending):
    end_signals = (signal.SIGINT, 21)  # Ctrl+C and Ctrl+Break, through the console


class HeadsetWithoutTheWords(WineTest, test_headset.WithoutTheWords):
    pass


class ClosedOutput(WineTest, test_ending.ClosedOutput):
    pass


class EndDeadline(WineTest, test_ending.EndDeadline):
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

    def test_ctrl_c_during_start_up_leaves_no_record_behind(self):
        # (A folder made for the record stays: the file in it, shared for deletion, goes only
        # once the process has closed it.)
        for made in ("folder", "new file"):
            with self.subTest(record=made), self.session("init_stall 3000\n") as session:
                (session.dir / "sessions").mkdir()
                path = {"folder": session.dir / "sessions",
                        "new file": session.dir / "sessions" / "r.jsonl"}[made]
                session.start("--record", path)
                session.wait_for_trace("Init", timeout=20)
                session.interrupt()
                run = session.finish(timeout=20)
                self.assertEqual((run.stdout, run.masks), ("", []))
                self.assertEqual(list((session.dir / "sessions").iterdir()), [])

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


class WindowsCrash(WineTest):
    """A crash inside a runtime call (an access violation, a stack overflow, abort()) still
    resets the avatar: the end's datagrams go out last, the record gets no end line, and the
    process ends of the crash as it would have."""

    mixed_datagrams = True
    # (name, scenario line, exit status: the exception's code, which wine gives as its low
    # byte, or abort()'s 3)
    CASES = [
        ("access violation", "crash segv 3 GetTrackedDeviceClass 2", 0xC0000005 & 0xFF),
        ("abort", "crash abort 3 GetStringTrackedDeviceProperty 3", 3),
        ("stack overflow", "crash overflow 3 IsTrackedDeviceConnected 1", 0xC00000FD & 0xFF),
    ]

    def test_a_crash_inside_a_runtime_call(self):
        for name, line, status in self.CASES:
            with self.subTest(name), self.session(BODY + line + "\n") as session:
                record = session.dir / "r.jsonl"
                run = session.run("--slot-params", "--record", record,
                                  timeout=60)
                # Ended of the crash at once: a process left hanging would write an end line
                # when it is later closed.
                self.assertEqual(run.returncode, status)
                self.assertEqual([c.name for c in run.trace if not c.is_call][-1:], ["crash"])
                self.assertNotIn("Interrupt signal", run.stdout)
                end = run.datagrams[-13:]
                self.assertEqual(harness.decode_mask(end[0]), 0, run.masks)
                self.assertTrue(all(d.endswith(b",F\0\0") for d in end[1:]), end)
                self.assertNotEqual(run.masks[-2], 0)
                lines = record.read_text().splitlines()
                self.assertEqual(json.loads(lines[0])["event"], "start")
                self.assertNotIn('"event":"end"', lines[-1])


class QuickEdit(unittest.TestCase):
    def test_off_while_running_and_back_at_exit(self):
        # A selection in a console with QuickEdit holds every write to it, so the program turns
        # it off for its run; on a console of the test program's own (the tests' have pipes).
        result = subprocess.run(["wine", str(BUILD / "tests" / "wine" / "quick_edit_test.exe")],
                                env=wine_harness.PREFIX.env, stdin=subprocess.DEVNULL,
                                capture_output=True, text=True, timeout=60)
        self.assertEqual((result.returncode, result.stdout), (0, "quick edit: ok\n"),
                         result.stderr)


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

    def test_a_held_up_shutdown_still_sends_the_zero(self):
        # VR_Shutdown hangs in the runtime's Cleanup(): the orderly end has begun but cannot get
        # to its datagrams, so the handler sends them before Windows ends the process.
        for args, _ in self.ENDS:
            with self.subTest(end=args[0]):
                with self.session(BODY + "cleanup_stall 10000\n") as session:
                    session.start()
                    session.receiver.wait_for(2, timeout=20)
                    sent = time.monotonic()
                    self.send_session_end(*args, "terminate")
                    run = session.finish(timeout=20)
                self.assertQuietEnd(run, orderly=False)
                self.assertLess(run.times[-1] - sent, 6.0)
                self.assertEqual([c.name for c in run.trace if c.is_call][-1], "Cleanup")

    def test_the_record_says_how_it_ended(self):
        # A closed console is the console's end; a log-off or shut-down is the session's, which
        # a program without a console hears of too.
        hows = {"close": "console-closed", "log-off": "session-end"}
        for args, _ in self.ENDS:
            with self.subTest(end=args[0]):
                with self.session(BODY) as session:
                    record = session.dir / "r.jsonl"
                    session.start("--record", record)
                    session.receiver.wait_for(2, timeout=20)
                    self.send_session_end(*args)
                    run = session.finish(timeout=20)
                    self.assertEqual(run.returncode, 0, run.stderr)
                    end = json.loads(record.read_text().splitlines()[-1])
                self.assertEqual((end["event"], end["how"]), ("end", hows[args[0]]))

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


WINDOWLESS = BUILD / "trackwatchw.exe"

# Device 1 tracks throughout, device 3 is lost from frame 2, device 4 never tracks (so no cycle
# sends the zero): the same lines whatever the number of cycles, so two runs can be compared.
SETTLED = ("device 1 class=2 role=1 type=knuckles serial=L valid=1\n"
           "device 3 class=3 type=vive_tracker_waist serial=W valid=10\n"
           "device 4 class=3 type=vive_tracker_left_foot serial=LF valid=0\n")


def pe_subsystem(exe):
    data = Path(exe).read_bytes()
    header = int.from_bytes(data[0x3C:0x40], "little")
    assert data[header:header + 4] == b"PE\0\0"
    # After the signature (4 bytes) and the file header (20), at 68 in the optional header.
    return int.from_bytes(data[header + 24 + 68:header + 24 + 70], "little")


def without_time(lines):
    return [l.split(" ", 1)[1] if re.match(r"\d\d:\d\d:\d\d\.\d{3} ", l) else l for l in lines]


class Windowless(WineTest):
    """trackwatchw.exe: the program built for the GUI subsystem, which keeps a log instead of a
    console, ends on WM_CLOSE (taskkill without /F), and ends an earlier one of itself."""

    def close_window(self, program):
        result = subprocess.run(["wine", str(SESSION_END), "wm-close", program],
                                env=wine_harness.PREFIX.env, stdin=subprocess.DEVNULL,
                                capture_output=True, text=True, timeout=60)
        self.assertEqual((result.returncode, result.stdout), (0, "posted\n"), result.stderr)

    def windows_path(self, path):
        return wine_harness.PREFIX.windows_paths(path)[0]

    def test_built_for_the_gui_subsystem(self):
        self.assertEqual(pe_subsystem(WINDOWLESS), 2)  # IMAGE_SUBSYSTEM_WINDOWS_GUI
        self.assertEqual(pe_subsystem(wine_harness.BINARY), 3)  # the console's
        self.assertEqual(pe_subsystem(PACKAGE / "trackwatchw.exe"), 2)

    def test_logs_what_the_console_shows_and_ends_on_wm_close(self):
        runs = {}
        for exe in (wine_harness.BINARY, WINDOWLESS):
            with self.subTest(exe.name), self.session(SETTLED, binary=exe) as session:
                log, record = session.dir / "w.log", session.dir / "r.jsonl"
                session.start("--log", self.windows_path(log), "--record", record)
                session.receiver.wait_for(4, timeout=20)
                self.close_window(exe.name)
                run = session.finish(timeout=20)
                self.assertEqual(run.returncode, 0, run.stderr)
                # The orderly end, without a notice: the zero last, once, after Cleanup.
                self.assertEqual(run.masks[-1], 0, run.masks)
                self.assertEqual(run.masks.count(0), 1, run.masks)
                self.assertEqual([c.name for c in run.trace if c.is_call][-1], "Cleanup")
                end = json.loads(record.read_text().splitlines()[-1])
                self.assertEqual((end["event"], end["how"]), ("end", "closed"))
                lines = log.read_text().splitlines()
                self.assertRegex(lines[0], r"^trackwatch \S+ started \d{4}-\d\d-\d\dT")
                self.assertRegex(lines[1], r"^connected to the OpenVR runtime; every 200 ms to "
                                           r"127\.0\.0\.1:9000; recording to .*r\.jsonl$")
                runs[exe.name] = (run, lines[2:])
        console, console_log = runs["trackwatch.exe"]
        _, windowless_log = runs["trackwatchw.exe"]
        self.assertEqual(console_log, console.lines)
        self.assertEqual(without_time(windowless_log), without_time(console.lines))
        self.assertEqual(without_time(windowless_log),
                         ["#1 [knuckles|L] Tracking", "#3 [vive_tracker_waist|W] Tracking",
                          "#3 [vive_tracker_waist|W] LOST !"])

    def test_its_own_log_without_log(self):
        folder = wine_harness.PREFIX.registry.parents[1] / "trackwatch"
        shutil.rmtree(folder, ignore_errors=True)
        self.addCleanup(shutil.rmtree, folder, ignore_errors=True)
        log = folder / "trackwatch.log"
        for earlier, kept in [(None, None), (b"old\n" * 300_000, b"old\n" * 300_000)]:
            with self.subTest(earlier=earlier is not None):
                if earlier:
                    log.write_bytes(earlier)  # 1.2 MB: moved aside at start
                    (folder / "trackwatch.log.1").write_bytes(b"older\n")
                with self.session(SETTLED, binary=WINDOWLESS) as session:
                    session.start("--osc", "127.0.0.1:9000")
                    session.receiver.wait_for(3, timeout=20)
                    self.close_window("trackwatchw.exe")
                    run = session.finish(timeout=20)
                self.assertEqual(run.returncode, 0)
                lines = log.read_text().splitlines()
                self.assertRegex(lines[0], r"^trackwatch \S+ started .*: --osc 127\.0\.0\.1:9000$")
                self.assertEqual(lines[1], "connected to the OpenVR runtime; every 200 ms to "
                                           "127.0.0.1:9000")
                self.assertEqual(without_time(lines[2:4]),
                                 ["#1 [knuckles|L] Tracking", "#3 [vive_tracker_waist|W] Tracking"])
                if kept:
                    self.assertEqual((folder / "trackwatch.log.1").read_bytes(), kept)

    def test_the_newest_one_takes_over(self):
        with self.session(SETTLED, binary=WINDOWLESS) as session:
            first_log, second_log = session.dir / "first.log", session.dir / "second.log"
            first = session.start("--log", self.windows_path(first_log))
            session.receiver.wait_for(3, timeout=20)
            second = subprocess.Popen(
                ["wine", str(WINDOWLESS), "--log", self.windows_path(second_log)],
                env=session.env, cwd=session.dir, stdin=subprocess.DEVNULL,
                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            self.addCleanup(second.kill)
            self.assertEqual(first.wait(timeout=20), 0)
            ended = session.receiver.count()
            session.receiver.wait_for(ended + 3, timeout=20)
            self.close_window("trackwatchw.exe")
            self.assertEqual(second.wait(timeout=20), 0)
            session.receiver.drain()
            masks = session.receiver.masks()
            self.assertEqual(masks.count(0), 2, masks)
            self.assertEqual(masks[-1], 0)
            # The first one's zero, then the second one's cycles.
            self.assertNotEqual(masks[ended], 0, masks)
            said = second_log.read_text().splitlines()
            self.assertRegex(said[1], r"^trackwatch: ended the earlier trackwatchw\.exe "
                                      rf"\(process \d+\)$")
            self.assertNotIn("ended the earlier", first_log.read_text())


    def default_log(self):
        """trackwatchw.exe's own log, emptied for the test."""
        folder = wine_harness.PREFIX.registry.parents[1] / "trackwatch"
        shutil.rmtree(folder, ignore_errors=True)
        self.addCleanup(shutil.rmtree, folder, ignore_errors=True)
        return folder / "trackwatch.log"

    def hold(self, path, how):
        """Holds `path` open from another program, as `hold_file.exe` does it `how`."""
        holder = subprocess.Popen(["wine", str(HOLD_FILE), self.windows_path(path), how],
                                  env=wine_harness.PREFIX.env, stdin=subprocess.PIPE,
                                  stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)

        def release():
            holder.stdin.close()
            holder.wait(timeout=30)
            holder.stdout.close()
        self.addCleanup(release)
        self.assertEqual(holder.stdout.readline().strip(), b"held")

    def test_a_default_log_another_program_holds(self):
        # (how it is held, what it held before, the file the run's lines go to, what it says)
        cases = [
            ("writers", b"old\n" * 300_000, "trackwatch.log",
             r"^trackwatch: this log is over 1 MiB and was not moved to .*\\trackwatch\\"
             r"trackwatch\.log\.1: another program holds it open$"),
            ("exclusive", b"", "trackwatch-2.log",
             r"^trackwatch: this log is trackwatch-2\.log because .*\\trackwatch\\"
             r"trackwatch\.log cannot be opened: another program holds it open$"),
        ]
        for how, earlier, name, said in cases:
            with self.subTest(how):
                log = self.default_log()
                log.parent.mkdir(parents=True)
                log.write_bytes(earlier)
                self.hold(log, how)
                with self.session(SETTLED, binary=WINDOWLESS) as session:
                    session.start()
                    session.receiver.wait_for(3, timeout=20)
                    self.close_window("trackwatchw.exe")
                    run = session.finish(timeout=20)
                self.assertEqual(run.returncode, 0)
                self.assertFalse((log.parent / "trackwatch.log.1").exists())
                lines = (log.parent / name).read_bytes()[len(earlier):].decode().splitlines()
                self.assertEqual(len([l for l in lines if re.match(said, l)]), 1, lines)
                if name != "trackwatch.log":
                    self.assertRegex(lines[0], said)  # its first line says why
                lines = [l for l in lines if not re.match(said, l)]
                self.assertRegex(lines[0], r"^trackwatch \S+ started ")
                self.assertTrue(lines[1].startswith("connected to the OpenVR runtime"), lines)
                self.assertIn("#1 [knuckles|L] Tracking", "\n".join(lines))

    def test_what_it_says_before_a_log_is_open_goes_to_its_default_log(self):
        log = self.default_log()
        missing = self.windows_path(Path(tempfile.gettempdir()) / "no-such-folder" / "t.log")
        cases = [
            # an option error: the line, the usage, status 2
            (["--record"], 2, ["trackwatch: --record needs PATH",
                               "Usage: trackwatch [interval_ms] [option...]"]),
            # a log that cannot be opened: its line, status 1
            (["--log", missing], 1, [f"trackwatch: cannot open the log {missing}: "
                                     "No such file or directory"]),
            (["--help"], 0, ["Usage: trackwatch [interval_ms] [option...]"]),
            (["--version"], 0, [f"trackwatch {project_version()}"]),
        ]
        for args, status, said in cases:
            with self.subTest(args[0]), self.session(registry=False, binary=WINDOWLESS) as session:
                log.unlink(missing_ok=True)
                run = session.run(*args, timeout=20)
                self.assertEqual(run.returncode, status, run.stderr)
                lines = log.read_text().splitlines()
                self.assertRegex(lines[0], r"^trackwatch \S+ started .*: " + re.escape(" ".join(args)))
                self.assertEqual(lines[1:1 + len(said)], said)
                self.assertEqual(run.trace, [])  # the runtime never touched

    def test_the_log_goes_on_while_standard_output_is_not_read(self):
        # A pipe handed over by whatever started it, which nobody reads: it fills within
        # seconds, the log must not care.
        with self.session(test_ending.BlockedOutput.SCENARIO, binary=WINDOWLESS) as session:
            log = session.dir / "w.log"
            session.start("--log", self.windows_path(log))
            session.receiver.wait_for(60, timeout=60)
            held = log.read_text().count("\n")
            session.receiver.wait_for(80, timeout=60)
            self.assertGreater(log.read_text().count("\n"), held + 4 * 15)
            self.close_window("trackwatchw.exe")
            run = session.finish(timeout=20)
            text = log.read_text()
        self.assertEqual(run.returncode, 0, run.stderr)
        changes = [l for l in text.splitlines() if l.endswith(("Tracking", "LOST !"))]
        for index in range(1, 5):
            states = [l.endswith("Tracking") for l in changes if f" #{index} [" in l]
            self.assertEqual(states, [n % 2 == 0 for n in range(len(states))], index)
        self.assertGreater(len(changes), 4 * 75)

    def test_two_started_together_leave_one(self):
        # Neither has its window while it connects: the mutex tells the later one of the
        # earlier, which it closes once that one's window is there.
        for attempt in range(10):
            with self.subTest(attempt), self.session(SETTLED, binary=WINDOWLESS) as session:
                logs = [session.dir / f"{n}.log" for n in (1, 2)]
                paths = [self.windows_path(l) for l in logs]
                programs = [subprocess.Popen(
                    ["wine", str(WINDOWLESS), "--log", path], env=session.env, cwd=session.dir,
                    stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                    stderr=subprocess.DEVNULL) for path in paths]
                for program in programs:
                    self.addCleanup(program.kill)
                # One of them ends (status 0) within the take-over's time.
                deadline = time.monotonic() + 25
                while all(p.poll() is None for p in programs) and time.monotonic() < deadline:
                    time.sleep(0.05)
                ended = [p for p in programs if p.poll() is not None]
                self.assertEqual([p.returncode for p in ended], [0], attempt)
                [running] = [p for p in programs if p.poll() is None]
                # From here on only one sends: every cycle's datagram once, so ten of them take
                # at least nine intervals (two senders would take half of that). A loaded
                # machine only stretches the time.
                session.receiver.wait_for(session.receiver.count() + 1, timeout=harness.WAIT)
                first = session.receiver.count()
                started = time.monotonic()
                session.receiver.wait_for(first + 10, timeout=harness.WAIT)
                took = time.monotonic() - started
                self.assertGreaterEqual(took, 9 * 0.2 - 0.1, f"10 datagrams in {took:.2f} s")
                survivor = logs[programs.index(running)].read_text()
                self.assertRegex(survivor, r"(?m)^trackwatch: ended the earlier trackwatchw\.exe "
                                           r"\(process \d+\)$")
                self.close_window("trackwatchw.exe")
                self.assertEqual(running.wait(timeout=20), 0)


class WindowlessCopies(WineTest):
    """Any number of trackwatchw.exe started at any spacing leave exactly one, the newest; each
    that ended after it connected sent its zero; what one copy says in the headset is said once."""

    # The right hand lost throughout, so no cycle sends 0 (and hands never alert); the waist
    # lost from frame 16, whose alert comes 2 s later, when only one copy runs.
    SCENARIO = ("device 1 class=2 role=1 type=knuckles serial=L valid=1\n"
                "device 2 class=2 role=2 type=knuckles serial=R valid=0\n"
                "device 3 class=3 type=vive_tracker_waist serial=W valid=1:15,0\n")
    # (copies, seconds between starts, a connection that takes 1.5 s)
    CASES = [(3, 0, False), (10, 0, False), (3, 0.3, True)]

    def test_the_newest_is_left(self):
        for count, spacing, slow in self.CASES:
            scenario = self.SCENARIO + ("init_stall 1500\n" if slow else "")
            with self.subTest(count=count, spacing=spacing), \
                    self.session(scenario, binary=WINDOWLESS) as session:
                logs = [session.dir / f"{n}.log" for n in range(count)]
                paths = wine_harness.PREFIX.windows_paths(*logs)
                programs = []
                for path in paths:
                    programs.append(subprocess.Popen(
                        ["wine", str(WINDOWLESS), "--notify", "--log", path], env=session.env,
                        cwd=session.dir, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                        stderr=subprocess.DEVNULL))
                    self.addCleanup(programs[-1].kill)
                    time.sleep(spacing)
                deadline = time.monotonic() + 60
                while sum(p.poll() is None for p in programs) > 1:
                    self.assertLess(time.monotonic(), deadline, "more than one still runs")
                    time.sleep(0.05)
                [running] = [p for p in programs if p.poll() is None]
                self.assertEqual([p.returncode for p in programs if p is not running],
                                 [0] * (count - 1))
                if spacing:
                    self.assertIs(running, programs[-1], "the newest is left")
                # From here on only one sends: every cycle's datagram once.
                session.receiver.wait_for(session.receiver.count() + 3, timeout=30)
                sent = session.receiver.count()
                time.sleep(2)
                sent = session.receiver.count() - sent
                self.assertLessEqual(sent, 11, f"{sent} datagrams in 2 s at 200 ms")
                self.assertGreaterEqual(sent, 8)
                # Every copy that connected and was ended sent its zero.
                connected = [c for c in session.read_trace() if c.name == "Init"]
                self.assertEqual(session.receiver.masks().count(0), len(connected) - 1)
                # The waist's alert, in the survivor alone.
                deadline = time.monotonic() + 30
                while not [c for c in session.read_trace() if c.name == "CreateNotification"]:
                    self.assertLess(time.monotonic(), deadline, "no alert")
                    time.sleep(0.1)
                survivor = logs[programs.index(running)].read_text().splitlines()
                self.assertFalse([l for l in survivor if "going on beside" in l], survivor)
                # It says so of each it ended; started together, some may have left before
                # it started (for one started later still).
                ended = [l for l in survivor if l.startswith("trackwatch: ended the earlier")]
                self.assertIn(len(ended), [count - 1] if spacing else range(1, count), survivor)
                subprocess.run(["wine", str(SESSION_END), "wm-close", "trackwatchw.exe"],
                               env=wine_harness.PREFIX.env, stdin=subprocess.DEVNULL,
                               capture_output=True, timeout=60)
                self.assertEqual(running.wait(timeout=20), 0)
                session.receiver.drain()
                self.assertEqual(session.receiver.masks().count(0), len(connected))
                self.assertEqual(session.receiver.masks()[-1], 0)
                self.assertEqual(
                    [c.args[5:] for c in session.read_trace() if c.name == "CreateNotification"],
                    [["Waist", "lost"]])


class UnicodePaths(WineTest):
    """Paths outside the ANSI code page, given on the command line as Windows passes them
    (CreateProcessW's wide command line, here from wine's UTF-8 one)."""

    NAMES = ["Jöns", "Šárka", "Łukasz", "Иван", "山田"]

    def session(self, scenario="", **kwargs):
        session = super().session(scenario, **kwargs)
        # wine turns the Unix command line and file names into wide ones by the locale.
        session.env.update({"LANG": "C.UTF-8", "LC_ALL": "C.UTF-8"})
        return session

    def test_record_and_log_land_in_exactly_that_folder(self):
        for name in self.NAMES:
            with self.subTest(name), self.session(BODY) as session:
                home = session.dir / name
                home.mkdir()
                [folder, log] = wine_harness.PREFIX.windows_paths(home / "sessions",
                                                                  home / "t.log")
                session.start("--record", folder, "--log", log)
                session.receiver.wait_for(2, timeout=20)
                session.interrupt()
                run = session.finish(timeout=20)
                self.assertCleanShutdown(run)
                self.assertEqual(sorted(p.name for p in home.iterdir()), ["sessions", "t.log"])
                [record] = (home / "sessions").iterdir()
                self.assertRegex(record.name, r"^trackwatch-\d{8}-\d{6}\.jsonl$")
                self.assertIn('"how":"interrupt"', record.read_text(encoding="utf-8"))
                self.assertEqual(log.split("\\")[-2], name)
                self.assertIn(folder, log_text := (home / "t.log").read_text(encoding="utf-8"))
                # The record's name as trackwatch opened it, letters and all.
                self.assertIn(f"; recording to {folder}\\{record.name}\n", log_text)
                self.assertIn("Interrupt signal (2) received.", log_text)

    def test_a_failed_start_leaves_nothing(self):
        for name in self.NAMES:
            with self.subTest(name), self.session(registry=False) as session:
                home = session.dir / name
                home.mkdir()
                [folder] = wine_harness.PREFIX.windows_paths(home / "a" / "sessions")
                run = session.run("--record", folder)
                self.assertEqual(run.returncode, 1, run.stderr)
                self.assertEqual(list(home.iterdir()), [])


class WindowsPathWords(WineTest):
    """Paths a Windows user types that the library's own path handling misreads."""

    def test_a_drive_without_a_folder_is_that_drive_s_current_folder(self):
        # The program runs in the session's folder, on wine's Z: drive.
        with self.session(BODY) as session:
            session.start("--record", "Z:sessions", "--log", "Z:t.log")
            session.receiver.wait_for(2, timeout=20)
            session.interrupt()
            run = session.finish(timeout=20)
            self.assertCleanShutdown(run)
            self.assertEqual(run.stderr, "")
            [record] = (session.dir / "sessions").iterdir()
            self.assertIn('"how":"interrupt"', record.read_text())
            [folder] = wine_harness.PREFIX.windows_paths(session.dir / "sessions")
            self.assertIn(f"; recording to {folder}\\{record.name}\n",
                          (session.dir / "t.log").read_text())

    def test_a_folder_given_to_log(self):
        with self.session(BODY) as session:
            [folder] = wine_harness.PREFIX.windows_paths(session.dir)
            run = session.run("--log", folder, timeout=20)
        self.assertEqual(run.returncode, 1)
        self.assertEqual(run.stderr.splitlines(),
                         [f"trackwatch: cannot open the log {folder}: is a folder"])
        self.assertEqual(run.trace, [])


class InitErrorSymbols(WineTest):
    def test_every_code_reads_as_on_linux(self):
        # The package's loader is older than the header and its own table misses or misspells
        # some of the header's errors; every value of the enum (0 to 2047) must still read as the
        # Linux build reads it, which is the Linux loader's own table (a unit test holds it there).
        linux_program = harness.BUILD / "tests" / "init_error_symbols"
        self.assertTrue(linux_program.exists(), f"{linux_program} is missing: build build/ first")
        linux = subprocess.run([str(linux_program)], check=True, capture_output=True, text=True,
                               timeout=60).stdout.splitlines()
        windows = subprocess.run(["wine", str(INIT_ERROR_SYMBOLS)], env=wine_harness.PREFIX.env,
                                 stdin=subprocess.DEVNULL, capture_output=True, text=True,
                                 timeout=60)
        self.assertEqual(windows.returncode, 0, windows.stderr)
        windows = windows.stdout.splitlines()
        self.assertEqual((len(windows), len(linux)), (2048, 2048))
        self.assertEqual([(w, l) for w, l in zip(windows, linux) if w != l], [],
                         "(Windows, Linux)")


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
        expected = ["LICENSE-GCC-runtime.txt", "LICENSE-OpenVR.txt", "LICENSE-mingw-w64.txt",
                    "LICENSE-nlohmann-json.txt", "NOTICE.txt", "README.txt", "openvr_api.dll",
                    "trackwatch-autostart.exe", "trackwatch-report.exe", "trackwatch.exe"]
        expected = sorted(expected + ["trackwatchw.exe"])
        self.assertEqual(names, expected)
        with zipfile.ZipFile(PACKAGE_ZIP) as archive:
            self.assertEqual(sorted(n for n in archive.namelist() if not n.endswith("/")),
                             [f"trackwatch-windows-x64/{n}" for n in names])
        self.assertIn("Redistribution and use in source and binary forms",
                      (PACKAGE / "LICENSE-OpenVR.txt").read_text())
        # Only Windows' own DLLs and the OpenVR loader: no libstdc++, libgcc or winpthread.
        # shell32 splits the wide command line; winmm gives the wait the fine timer a buzz needs;
        # ws2_32 and iphlpapi (the interfaces the search asks on) serve the avatar check, which
        # trackwatch-autostart status runs too.
        monitor_dlls = ["iphlpapi.dll", "kernel32.dll", "msvcrt.dll", "openvr_api.dll",
                        "shell32.dll", "user32.dll", "winmm.dll", "ws2_32.dll"]
        for exe, dlls in [("trackwatch.exe", monitor_dlls), ("trackwatchw.exe", monitor_dlls),
                          ("trackwatch-autostart.exe", ["iphlpapi.dll", "kernel32.dll",
                                                        "msvcrt.dll", "openvr_api.dll",
                                                        "shell32.dll", "ws2_32.dll"])]:
            dump = subprocess.run(["x86_64-w64-mingw32-objdump", "-p", str(PACKAGE / exe)],
                                  check=True, capture_output=True, text=True).stdout
            imports = sorted(set(re.findall(r"DLL Name: (\S+)", dump)))
            self.assertEqual(sorted(d.lower() for d in imports), dlls, exe)
        self.assertIn("trackwatch-autostart.exe enable", (PACKAGE / "README.txt").read_text())

    def test_readme_names_every_word_of_the_programs_help(self):
        # The only text a Windows player reads: it must not fall behind the programs.
        helps = {}
        for program in ("trackwatch", "trackwatch-autostart", "trackwatch-report"):
            result = subprocess.run(["wine", str(PACKAGE / f"{program}.exe"), "--help"],
                                    env=wine_harness.PREFIX.env, stdin=subprocess.DEVNULL,
                                    capture_output=True, text=True, timeout=60)
            self.assertEqual(result.returncode, 0, result.stderr)
            helps[program] = result.stdout
        guide = (PACKAGE / "README.txt").read_text()
        self.assertEqual(guide_check.unnamed_words(guide, helps), [])
        # The list of options for running it by hand is whole too.
        by_hand = guide[guide.index("\nRunning it by hand"):guide.index("\nThe first time")]
        self.assertEqual(guide_check.unnamed_words(by_hand, {"trackwatch": helps["trackwatch"]}),
                         [])
        # In the order a player needs them, each command as PowerShell runs it.
        steps = [".\\trackwatch-autostart.exe enable --slot-params --battery",
                 ".\\trackwatch-autostart.exe status", "%LOCALAPPDATA%\\trackwatch\\trackwatch.log",
                 "taskkill /IM trackwatchw.exe", ".\\trackwatch-autostart.exe disable",
                 "\nAfter a session\n", ".\\trackwatch-report.exe", ".\\trackwatch-autostart.exe repair",
                 ".\\trackwatch.exe", "Windows protected your PC"]
        at = [guide.find(step, guide.find("2. Start SteamVR")) for step in steps]
        self.assertNotIn(-1, at, list(zip(steps, at)))
        self.assertEqual(at, sorted(at), list(zip(steps, at)))
        self.assertLess(guide.find("1. Unpack"), guide.find("2. Start SteamVR"))
        self.assertIn("--record", guide[at[5]:at[6]])

    def test_every_program_says_what_it_is(self):
        # Windows shows these on the Details tab; a program without them, or with another's
        # description, looks like something else to the user and to support tools.
        version = project_version()
        numbers = tuple(int(n) for n in version.split(".")) + (0,) * (4 - version.count(".") - 1)
        with zipfile.ZipFile(PACKAGE_ZIP) as archive, tempfile.TemporaryDirectory() as folder:
            exes = [n for n in archive.namelist() if n.endswith(".exe")]
            self.assertGreaterEqual(len(exes), 3)
            for member in exes:
                exe = Path(archive.extract(member, folder))
                with self.subTest(exe.name):
                    file_version, product_version, tables = pe_version.version_resource(exe)
                    self.assertEqual((file_version, product_version), (numbers, numbers))
                    [strings] = tables.values()
                    self.assertEqual({k: strings[k] for k in ("ProductName", "ProductVersion",
                                                              "FileVersion", "OriginalFilename")},
                                     {"ProductName": "trackwatch", "ProductVersion": version,
                                      "FileVersion": version, "OriginalFilename": exe.name})
                    self.assertRegex(strings["FileDescription"], rf"^{re.escape(exe.stem)}: \S")

    def test_notice_names_every_licence_and_program(self):
        with zipfile.ZipFile(PACKAGE_ZIP) as archive:
            members = {n.split("/", 1)[1]: n for n in archive.namelist() if not n.endswith("/")}
            notice = archive.read(members["NOTICE.txt"]).decode()
            texts = {name: archive.read(member).decode() for name, member in members.items()
                     if name.startswith("LICENSE-")}
        named = set(re.findall(r"LICENSE-[\w.-]+?\.txt", notice))
        # Each licence named is there, and each one there is named.
        self.assertEqual(named, set(texts))
        for exe in (n for n in members if n.endswith((".exe", ".dll"))):
            self.assertIn(exe, notice)
        # Each text holds the licence itself, not just a pointer to a Debian system's copy.
        for name, phrases in [
                ("LICENSE-OpenVR.txt", ["Redistribution and use in source and binary forms",
                                        "JsonCpp"]),
                ("LICENSE-mingw-w64.txt", ["License: ZPL-2.1",
                                           "Files: mingw-w64-libraries/winpthreads/*",
                                           "License: expat"]),
                ("LICENSE-GCC-runtime.txt", ["GCC RUNTIME LIBRARY EXCEPTION",
                                             "Version 3.1, 31 March 2009",
                                             "GNU GENERAL PUBLIC LICENSE",
                                             "TERMS AND CONDITIONS"]),
                ("LICENSE-nlohmann-json.txt", ["Niels Lohmann",
                                               "Permission is hereby granted"])]:
            for phrase in phrases:
                self.assertIn(phrase, texts[name], name)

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


def project_version():
    """The version the Windows build was configured with."""
    cache = (BUILD / "CMakeCache.txt").read_text()
    return re.search(r"^CMAKE_PROJECT_VERSION:STATIC=(\S+)$", cache, re.M).group(1)


class Report(unittest.TestCase):
    """trackwatch-report.exe from the package, on the fixture record."""

    def setUp(self):
        self.dir = Path(tempfile.mkdtemp(prefix="trackwatch-wine-report-"))
        self.addCleanup(shutil.rmtree, self.dir, ignore_errors=True)

    def run_report(self, *args):
        return report_check.run_report(*args, binary=PACKAGE / "trackwatch-report.exe",
                                       wrapper=("wine",), cwd=self.dir,
                                       env=wine_harness.PREFIX.env)

    def test_the_fixture_drawn_and_counted(self):
        record = self.dir / "evening.jsonl"
        shutil.copy(report_check.FIXTURE, record)
        [windows_path] = wine_harness.PREFIX.windows_paths(record)
        result = self.run_report(windows_path)
        self.assertEqual((result.returncode, result.stderr), (0, ""))
        # The page goes beside the record, named as on Linux, whatever the path's form.
        self.assertEqual(result.stdout.splitlines()[-1],
                         "Report: " + windows_path[:-len(".jsonl")] + ".html")
        [session] = report_check.read_record(record.read_text())
        [svg] = report_check.page_timelines((self.dir / "evening.html").read_text())
        for css_class in ("lost", "off"):
            self.assertEqual(report_check.drawn_rects(svg, css_class),
                             report_check.expected_rects(session, css_class))
        self.assertIn("  #5      LeftFoot    vive_tracker_left_foot    LHR-TLF1      16     "
                      "27.5 s         2.6 s       1.9 %", result.stdout)
        self.assertIn("19:15:35.137  Waist #3, Chest #4, LeftKnee #7, RightKnee #8, LeftElbow #9 "
                      "within 402 ms", result.stdout)

    def test_help_as_a_windows_user_asks_for_it(self):
        helps = [self.run_report(word) for word in ("--help", "/?")]
        for result in helps:
            self.assertEqual((result.returncode, result.stderr), (0, ""))
            self.assertEqual([l for l in result.stdout.splitlines() if len(l) > 80], [])
        self.assertEqual(helps[0].stdout, helps[1].stdout)
        self.assertTrue(helps[0].stdout.startswith("usage: trackwatch-report"), helps[0].stdout)

    def test_a_missing_record(self):
        result = self.run_report("missing.jsonl")
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stderr.splitlines(),
                         ["trackwatch-report: cannot read missing.jsonl: No such file or directory",
                          "trackwatch-report: nothing written"])
        self.assertEqual(list(self.dir.iterdir()), [])

    def test_records_and_pages_named_outside_the_ansi_code_page(self):
        # Where `enable --record` puts the records of a user with such a name; wine turns the
        # Unix command line and file names into wide ones by the locale.
        env = {**wine_harness.PREFIX.env, "LANG": "C.UTF-8", "LC_ALL": "C.UTF-8"}
        for name in UnicodePaths.NAMES:
            with self.subTest(name):
                folder = self.dir / name
                folder.mkdir()
                record = folder / f"{name}.jsonl"
                shutil.copy(report_check.FIXTURE, record)
                record, elsewhere, missing = wine_harness.PREFIX.windows_paths(
                    record, folder / f"{name} 2.html", folder / f"{name}-0.jsonl")
                result = report_check.run_report(
                    record, binary=PACKAGE / "trackwatch-report.exe", wrapper=("wine",),
                    cwd=self.dir, env=env)
                self.assertEqual((result.returncode, result.stderr), (0, ""))
                self.assertEqual(result.stdout.splitlines()[-1],
                                 "Report: " + record[:-len(".jsonl")] + ".html")
                result = report_check.run_report(
                    record, "-o", elsewhere, binary=PACKAGE / "trackwatch-report.exe",
                    wrapper=("wine",), cwd=self.dir, env=env)
                self.assertEqual((result.returncode, result.stderr), (0, ""))
                self.assertEqual(sorted(p.name for p in folder.iterdir()),
                                 sorted([f"{name}.jsonl", f"{name}.html", f"{name} 2.html"]))
                for page in (f"{name}.html", f"{name} 2.html"):
                    self.assertEqual(len(report_check.page_timelines(
                        (folder / page).read_text(encoding="utf-8"))), 1)
                result = report_check.run_report(
                    missing, binary=PACKAGE / "trackwatch-report.exe", wrapper=("wine",),
                    cwd=self.dir, env=env)
                self.assertEqual(result.returncode, 1)
                self.assertEqual(result.stderr.splitlines()[0],
                                 f"trackwatch-report: cannot read {missing}: No such file or "
                                 "directory")

    def test_a_folder_passes_over_newer_records_without_a_session(self):
        # In a folder named outside the ANSI code page, as `--record` with a folder makes them;
        # the newest stopped before its start line (0 bytes).
        env = {**wine_harness.PREFIX.env, "LANG": "C.UTF-8", "LC_ALL": "C.UTF-8"}
        name = UnicodePaths.NAMES[0]
        folder = self.dir / name
        folder.mkdir()
        shutil.copy(report_check.FIXTURE, folder / "trackwatch-20261222-190405.jsonl")
        (folder / "trackwatch-20261222-200000.jsonl").write_text("")
        [windows_folder] = wine_harness.PREFIX.windows_paths(folder)
        result = report_check.run_report(windows_folder, binary=PACKAGE / "trackwatch-report.exe",
                                         wrapper=("wine",), cwd=self.dir, env=env)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stderr,
                         f"trackwatch-report: {windows_folder}\\trackwatch-20261222-200000.jsonl "
                         f"holds no session; drawing {windows_folder}\\"
                         "trackwatch-20261222-190405.jsonl\n")
        self.assertEqual(result.stdout.splitlines()[-1],
                         f"Report: {windows_folder}\\trackwatch-20261222-190405.html")
        self.assertEqual(len(report_check.page_timelines(
            (folder / "trackwatch-20261222-190405.html").read_text(encoding="utf-8"))), 1)

    def test_a_damaged_start_line_and_a_far_ahead_clock(self):
        # The readings that mend a record's clocks, with the Windows build's own time arithmetic.
        for fixture, length in (("flipped-start-time.jsonl", "30.0 s"),
                                ("far-ahead-every-line.jsonl", "30.0 s")):
            with self.subTest(fixture):
                shutil.copy(harness.REPO / "tests" / "report" / fixture, self.dir)
                result = self.run_report(fixture)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertTrue(result.stdout.startswith(
                    f"Session 2026-12-22 21:30:00 UTC+01:00 ({fixture} line 1): {length}, "),
                    result.stdout)

    def test_needs_only_windows_own_libraries(self):
        dump = subprocess.run(["x86_64-w64-mingw32-objdump", "-p",
                               str(PACKAGE / "trackwatch-report.exe")],
                              check=True, capture_output=True, text=True).stdout
        imports = sorted(set(re.findall(r"DLL Name: (\S+)", dump)))
        # shell32 for the wide command line's words (CommandLineToArgvW).
        self.assertEqual(sorted(d.lower() for d in imports),
                         ["kernel32.dll", "msvcrt.dll", "shell32.dll"])


class OscQuery(unittest.TestCase):
    """The avatar check's reads through Winsock against servers on loopback, and its search
    with our own responders where the namespace's loopback can carry multicast."""

    def probe(self, *args):
        done = subprocess.run(["wine", str(OSCQUERY_PROBE), *map(str, args)],
                              env=wine_harness.PREFIX.env, capture_output=True, text=True,
                              timeout=120)
        self.assertEqual(done.returncode, 0, done.stderr)
        return [json.loads(line) for line in done.stdout.splitlines()]

    def test_reads_a_tree_and_says_what_is_wrong_with_bad_servers(self):
        tree = test_oscquery.avatar_tree(extra=[("OSCLstrk/LeftFoot", "T")])
        server = test_oscquery.TreeServer(tree)
        self.addCleanup(server.close)
        self.assertEqual(self.probe("read", f"127.0.0.1:{server.port}"),
                         test_oscquery.expected_reads(tree) + [{"done": 1}])
        ok = b"HTTP/1.1 200 OK\r\nContent-Length: %d\r\n\r\n"
        cases = [
            ("an error status", test_oscquery.send(b"HTTP/1.1 503 Busy\r\n\r\n"), "HTTP status 503"),
            ("a close mid-body", test_oscquery.send(ok % 100 + b"{"), "closed the connection mid-answer"),
            ("no answer", test_oscquery.never_answer, "no complete answer within 2 s"),
            ("100 MB", test_oscquery.hundred_megabytes, "answer larger than 8 MB"),
        ]
        for what, answer, reason in cases:
            with self.subTest(what):
                bad = test_oscquery.BadServer(answer)
                try:
                    lines = self.probe("read", f"127.0.0.1:{bad.port}")
                finally:
                    bad.close()
                self.assertEqual(lines[0], {"failed": "host_info", "reason": reason})
        closed = socket.socket()
        closed.bind(("127.0.0.1", 0))
        port = closed.getsockname()[1]
        closed.close()
        self.assertEqual(self.probe("read", f"127.0.0.1:{port}")[0],
                         {"failed": "host_info", "reason": "cannot connect"})

    def test_searches_with_multicast_on_loopback(self):
        try:
            test_oscquery.setUpModule()
        except unittest.SkipTest as reason:
            self.skipTest(str(reason))
        tree = test_oscquery.avatar_tree()
        server = test_oscquery.TreeServer(tree)
        self.addCleanup(server.close)
        for mode in ("piecemeal", "multicast"):
            with self.subTest(mode):
                responder = test_oscquery.Responder(server.port, mode)
                try:
                    for _ in range(5):  # a loaded machine's responder may miss one round
                        lines = self.probe("search", 1500)
                        if lines != [{"done": 0}]:
                            break
                finally:
                    responder.close()
                self.assertEqual(lines[0], {"service": {"instance": "Ours", "host": "127.0.0.1",
                                                        "port": server.port}})
                self.assertEqual(lines[1:], test_oscquery.expected_reads(tree) + [{"done": 1}])


if __name__ == "__main__":
    unittest.main()
