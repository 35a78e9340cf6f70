"""The console lines of tracking transitions."""

import re
import shutil
import tempfile
import resource
import signal
import unittest
from pathlib import Path
from datetime import datetime, timedelta
from pathlib import Path
from zoneinfo import ZoneInfo

from harness import E2ETest

LINE = re.compile(r"^(\d\d):(\d\d):(\d\d)\.(\d\d\d) (#\d+ \[.*\] (?:Tracking|LOST !))$")

# Frames 1-4 of a body: the left hand and a role-less tracker share slot 0; two waist trackers
# share slot 10; the right foot is switched off in frame 3 and back without a pose in 4.
SCENARIO = """
device 0 class=1 type=hmd serial=HMD valid=0
device 1 class=2 role=1 type=knuckles serial=LHR-L valid=1
device 2 class=2 role=2 type=knuckles serial=LHR-R valid=1001
device 3 class=3 type=vive_tracker serial=T-NONE valid=0
device 4 class=3 type=vive_tracker_waist serial=T-W1 valid=1
device 5 class=3 type=vive_tracker_waist serial=T-W2 valid=1
device 6 class=3 type=vive_tracker_right_foot serial=T-RF connected=1101 valid=1100
device 7 class=3 type=vive_tracker_chest serial=T-C valid=0111
"""
EXPECTED = [
    # frame 1
    "#1 [knuckles|LHR-L] Tracking",
    "#2 [knuckles|LHR-R] Tracking",
    "#3 [vive_tracker|T-NONE] LOST !",    # after the valid left hand in the same slot
    "#4 [vive_tracker_waist|T-W1] Tracking",  # T-W2 shares the slot: no second line
    "#6 [vive_tracker_right_foot|T-RF] Tracking",
    # frame 2
    "#1 [knuckles|LHR-L] Tracking",
    "#2 [knuckles|LHR-R] LOST !",
    "#3 [vive_tracker|T-NONE] LOST !",
    "#7 [vive_tracker_chest|T-C] Tracking",
    # frame 3: the right foot is off, nothing for it
    "#1 [knuckles|LHR-L] Tracking",
    "#3 [vive_tracker|T-NONE] LOST !",
    # frame 4: the right foot is back without a pose
    "#1 [knuckles|LHR-L] Tracking",
    "#2 [knuckles|LHR-R] Tracking",
    "#3 [vive_tracker|T-NONE] LOST !",
    "#6 [vive_tracker_right_foot|T-RF] LOST !",
]


class TransitionLog(E2ETest):
    def test_lines_of_a_multi_device_scenario(self):
        run = self.session(SCENARIO).run(cycles=4)
        self.assertCleanShutdown(run)
        frames = max(c.frame for c in run.trace)
        lines = [l for l in run.lines if not l.startswith("Interrupt")]
        for line in lines:
            self.assertRegex(line, LINE)
        got = [LINE.match(l).group(5) for l in lines]
        # Frames after the fourth repeat the slot-0 pair of lines.
        extra = ["#1 [knuckles|LHR-L] Tracking", "#3 [vive_tracker|T-NONE] LOST !"] * (frames - 4)
        self.assertEqual(got, EXPECTED + extra)

    def test_runtime_texts_cannot_act_on_the_terminal(self):
        # A driver's texts with an escape sequence (clear screen), a window title, a carriage
        # return and a backspace; UTF-8 and a backslash pass as they are.
        scenario = ('device 1 class=3 type="vive_tracker\x1b[2J\x1b]0;owned\x07" '
                    'serial="Zo\u00eb\\1\r\x7f\b" valid=1\n')
        session = self.session(scenario)
        log = session.dir / "trackwatch.log"
        run = session.run("--log", log, cycles=2)
        self.assertCleanShutdown(run)
        shown = "#1 [vive_tracker\\x1b[2J\\x1b]0;owned\\x07|Zo\u00eb\\1\\x0d\\x7f\\x08] Tracking"
        self.assertRegex(run.lines[0], LINE)
        self.assertEqual(LINE.match(run.lines[0]).group(5), shown)
        # The log's own lines: its start line, then where this run sends.
        self.assertEqual(log.read_text().splitlines()[2:], run.lines)
        # Nothing but the line ends (Windows' "\r\n" included).
        shown_bytes = run.stdout.replace("\r\n", "\n")
        self.assertFalse(re.search("[\x00-\x09\x0b-\x1f\x7f]", shown_bytes), repr(run.stdout))

    def test_local_time_in_a_zone_with_an_odd_offset(self):
        zone = "Asia/Kathmandu"  # +5:45
        session = self.session("device 1 class=3 type=vive_tracker_waist serial=W valid=10*",
                               extra_env={"TZ": zone})
        session.start()
        session.receiver.wait_for(4)
        session.interrupt()
        run = session.finish()
        self.assertCleanShutdown(run)
        stamps = [LINE.match(l) for l in run.lines if LINE.match(l)]
        self.assertGreaterEqual(len(stamps), 3)
        now = datetime.now(ZoneInfo(zone))
        for stamp in stamps:
            hours, minutes, seconds, millis = (int(stamp.group(i)) for i in range(1, 5))
            printed = now.replace(hour=hours, minute=minutes, second=seconds,
                                  microsecond=millis * 1000)
            # Allow for a run that straddles midnight there.
            difference = min(abs(printed - now), abs(printed - now + timedelta(days=1)),
                             abs(printed - now - timedelta(days=1)))
            self.assertLess(difference, timedelta(seconds=5), stamp.group(0))


if __name__ == "__main__":
    unittest.main()


class ConsoleLog(E2ETest):
    """--log PATH: every line shown, in order, after a start line of its own."""

    START = re.compile(r"^trackwatch \d+\.\d+\.\d+ started "
                       r"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}[+-]\d\d:\d\d: (.*)$")

    def test_holds_exactly_the_console_lines(self):
        session = self.session(SCENARIO)
        log = session.dir / "trackwatch.log"
        log.write_text("an earlier run\n")
        args = ["--log", str(log), "--bogus", "--record", str(session.dir / "missing" / "x")]
        # The warning goes to standard error, then the transitions and the notice to standard
        # output: one stream of lines in the log.
        run = session.run(*args, cycles=4)
        self.assertCleanShutdown(run)
        lines = log.read_text().splitlines()
        self.assertEqual(lines[0], "an earlier run")
        self.assertEqual(self.START.match(lines[1]).group(1), " ".join(args))
        # Once connected, a line for the log alone says where this run sends and records.
        [record] = (session.dir / "missing" / "x").glob("*.jsonl")
        connected = ("connected to the OpenVR runtime; every 200 ms to 127.0.0.1:9000; "
                     f"recording to {record}")
        warnings = run.stderr.splitlines()
        self.assertEqual(lines[2:], warnings + [connected] + run.lines)
        self.assertTrue(run.stderr.startswith("trackwatch: unknown option --bogus"), run.stderr)
        self.assertNotIn("connected", run.stdout + run.stderr)

    def test_the_connection_line_names_the_interval_and_the_address(self):
        log = Path(tempfile.mkdtemp(prefix="trackwatch-log-")) / "trackwatch.log"
        self.addCleanup(shutil.rmtree, log.parent, ignore_errors=True)
        with self.session(SCENARIO) as session:
            session.start("--osc", "localhost:9123", "750", "--log", str(log))
            session.wait_for_trace("GetDeviceToAbsoluteTrackingPose")
            session.interrupt()
            run = session.finish()
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertEqual(log.read_text().splitlines()[1],
                         "connected to the OpenVR runtime; every 750 ms to 127.0.0.1:9123")
        # Without a connection there is nothing to say.
        with self.session("init_error 121\n") as failing:
            run = failing.run("--log", str(log))
        self.assertEqual(run.returncode, 1)
        self.assertEqual(log.read_text().count("connected to the OpenVR runtime"), 1)

    def test_a_log_that_fails_stops_with_a_warning_and_nothing_else(self):
        # The file may grow to 700 bytes: the start line and a few transitions fit, then one is
        # cut short (the kernel takes what fits) and later ones fail (EFBIG; the signal raised
        # for it is ignored, as a full disk raises none).
        def small_files():
            signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
            resource.setrlimit(resource.RLIMIT_FSIZE, (700, 700))

        cases = [
            # (name, log path or None for one in the session's folder, limit, reason)
            ("full device", "/dev/full", None, "No space left on device"),
            ("size limit", None, small_files, "File too large"),
        ]
        for name, path, limit, reason in cases:
            with self.subTest(name), self.session(SCENARIO, extra_env={"STANDIN_TRACE": ""}) as session:
                log = Path(path) if path else session.dir / "trackwatch.log"
                session.start("--log", log, preexec_fn=limit)
                session.receiver.wait_for(8)
                session.interrupt()
                run = session.finish()
                self.assertEqual(run.returncode, 0, run.stderr)
                self.assertEqual(run.masks[-1], 0)
                self.assertEqual(run.lines[-1], "Interrupt signal (2) received.")
                self.assertEqual(run.stderr.splitlines(), [f"trackwatch: log stopped: {log}: {reason}"])
                if path:
                    continue
                text = log.read_text()
                self.assertTrue(text.endswith("\n"), text[-80:])
                lines = text.splitlines()
                self.assertRegex(lines[0], self.START)
                self.assertTrue(lines[1].startswith("connected to the OpenVR runtime;"), lines[1])
                # Whole lines only, each one the console showed, in its order.
                self.assertGreater(len(lines), 3)
                self.assertEqual(lines[2:], run.lines[:len(lines) - 2])

    def test_a_log_that_cannot_be_opened(self):
        # (path under the session's folder, reason)
        cases = [("no such folder/trackwatch.log", "No such file or directory"),
                 ("a folder", "is a folder")]
        for name, reason in cases:
            with self.subTest(reason), self.session(SCENARIO) as session:
                (session.dir / "a folder").mkdir()
                path = self.path_argument(session.dir / name)
                run = session.run("--log", path)
                self.assertEqual(run.returncode, 1)
                self.assertEqual(run.stderr.splitlines(),
                                 [f"trackwatch: cannot open the log {path}: {reason}"])
                self.assertEqual((run.stdout, run.masks, run.trace), ("", [], []))

    def path_argument(self, path):
        """`path` as the program is given it."""
        return str(path)
