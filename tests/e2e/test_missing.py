"""--missing: a first session remembers its devices; a later one says what it does not see once
it counts (60 s worn in all, or 180 s of a runtime that never says), never while the headset
lies idle; the drivers the runtime's settings block; a damaged list; a session that never
counts leaves the list as it was; a device missed three times is forgotten; and without the
word nothing of it happens.

The waits are the program's own minute and three minutes of real time, which nothing can honestly
shorten: the program measures them on its own monotonic clock. So the long sessions run side
by side in one test, and each waits for its lines with a generous bound.
"""

import json
import os
import os
import re
import subprocess
import threading
import time
import unittest
from pathlib import Path

import harness
from harness import E2ETest, expected_cycle_calls, steady_cycle_system_calls


DEVICES = """
device 1 class=2 role=1 type=knuckles serial=CTRL-L system=lighthouse model="Knuckles Left"
device 2 class=2 role=2 type=knuckles serial=CTRL-R system=lighthouse model="Knuckles Right"
device 3 class=3 type=vive_tracker_waist serial=LHR-WAIST system=lighthouse model="VIVE Tracker 3.0"
"""
FIRST = DEVICES + """
device 0 class=1 activity=1
device 4 class=3 type=vive_tracker_left_foot serial=LHR-LF system=lighthouse model="VIVE Tracker 3.0"
device 5 class=3 type=vive_tracker_right_foot serial=LHR-RF system=lighthouse model="VIVE Tracker 3.0"
device 6 class=4 serial=LHB-1 system=lighthouse model="HTC V2-XD/XE"
device 7 class=4 serial=LHB-2 system=lighthouse model="HTC V2-XD/XE"
"""
# The second session: no left foot, another serial on the right foot, one base station fewer.
SECOND = DEVICES + """
device 5 class=3 type=vive_tracker_right_foot serial=LHR-RF2 system=lighthouse model="VIVE Tracker 3.0"
device 6 class=4 serial=LHB-1 system=lighthouse model="HTC V2-XD/XE"
"""
# Worn for 15 s, put down for 20 s, then worn: 60 s worn in all 80 s after the connection.
WORN_WITH_A_PAUSE = "device 0 class=1 activity=1:15,0:20,1\n"
WORN_IN_ALL_S = 80
# Switched on once the session has counted (a frame is at least the 200 ms interval apart).
LATE_TRACKER = ("device 8 class=3 type=vive_tracker_left_knee serial=LHR-LATE system=lighthouse "
                "connected=0:450,1\n")
# A tracker the list has missed twice already, on the chest.
MISSED_TWICE = {"serial": "LHR-OLD", "class": "tracker", "body_part": "Chest",
                "tracking_system": "lighthouse", "model": "VIVE Tracker 2018",
                "last_seen": "2026-12-01", "missed": 2}


def today():
    return time.strftime("%Y-%m-%d")


def second_session_lines(date):
    return [
        f"trackwatch: no LeftFoot tracker yet (LHR-LF was the LeftFoot on {date})",
        "trackwatch: no Chest tracker yet (LHR-OLD was the Chest on 2026-12-01)",
        f"trackwatch: 1 of 2 base stations (LHB-2 missing; seen on {date})",
    ]


def notifications(session):
    """The text of every CreateNotification the runtime saw, whole."""
    return [" ".join(c.args[5:]) for c in session.read_trace() if c.name == "CreateNotification"]


def record_lines(path, *events):
    """The record's lines of these events, without their moment."""
    lines = [json.loads(line) for line in Path(path).read_text().splitlines()]
    return [{k: v for k, v in line.items() if k not in ("t_ms", "time")}
            for line in lines if line["event"] in events]


class Watched:
    """A running program whose standard error is read as it comes, each line with the seconds
    since the start."""

    def __init__(self, session, *args):
        self.session = session
        self.started = time.monotonic()
        self.process = session.start(*args)
        self.lines = []
        self._lock = threading.Lock()
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()

    def _read(self):
        for raw in self.process.stderr:
            with self._lock:
                self.lines.append((time.monotonic() - self.started,
                                   raw.decode(errors="replace").rstrip("\r\n")))

    def texts(self):
        with self._lock:
            return [text for _, text in self.lines]

    def wait_for_lines(self, count, timeout):
        """The first `count` lines, with the second each came at."""
        deadline = time.monotonic() + timeout
        while True:
            with self._lock:
                if len(self.lines) >= count:
                    return list(self.lines[:count])
            if time.monotonic() > deadline or self.process.poll() is not None:
                raise AssertionError(f"{count} lines wanted, got {self.texts()}")
            time.sleep(0.05)

    def end(self, timeout=15):
        """Interrupts it; its exit status and standard output."""
        self.session.interrupt()
        status = self.process.wait(timeout=timeout)
        self._reader.join(timeout=10)
        return status, self.process.stdout.read().decode(errors="replace")


class MissingTest(E2ETest):
    """Where the list is for a session."""

    # Whether sessions side by side share one list (they do under wine, whose %LOCALAPPDATA%
    # is the prefix's).
    lists_shared = False

    def devices_file(self, session):
        return session.dir / ".local" / "state" / "trackwatch" / "devices.json"

    def shown_path(self, session):
        """The list's path as the program names it."""
        return str(self.devices_file(session))

    def seed(self, session, text):
        path = self.devices_file(session)
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_bytes(text if isinstance(text, bytes) else text.encode())

    def read_list(self, session):
        return json.loads(self.devices_file(session).read_text())["devices"]

    def end_watching_its_system_calls(self, watched):
        """Ends it under strace: the order of its sends and renames from the interrupt on."""
        log = watched.session.dir / "end-strace.txt"
        tracer = subprocess.Popen(["strace", "-f", "-qq", "-e",
                                   "trace=sendto,sendmmsg,rename,renameat,renameat2", "-o",
                                   str(log), "-p", str(watched.process.pid)])
        deadline = time.monotonic() + 10
        while not (log.exists() and log.stat().st_size > 0):
            self.assertLess(time.monotonic(), deadline, "strace did not attach")
            time.sleep(0.01)
        self.assertEqual(watched.end()[0], 0)
        tracer.wait(timeout=10)
        return ["rename" if m.group(1).startswith("rename") else "sendto"
                for m in re.finditer(r"^\d+\s+(sendto|sendmmsg|rename\w*)\(", log.read_text(),
                                     re.MULTILINE)]

    def side_by_side(self, scenario, **kwargs):
        """A session that runs beside others: only one of them could listen on 127.0.0.1:9000,
        so each sends to a port of its own, with no one there (and no copy sends where another
        does, which the program would say)."""
        session = self.session(scenario, **kwargs)
        session.receiver.close()
        self.ports = getattr(self, "ports", 9000) + 1
        session.osc = ["--osc", f"127.0.0.1:{self.ports}"]
        return session

    def list_written(self, session, before, timeout=30):
        """The list once the session has replaced `before` (its lines come a moment before)."""
        path = self.devices_file(session)
        deadline = time.monotonic() + timeout
        while path.read_text() == before:
            self.assertLess(time.monotonic(), deadline, f"{path} not written")
            time.sleep(0.05)
        return json.loads(path.read_text())["devices"]

    def wait_for_file(self, session, watched, timeout):
        path = self.devices_file(session)
        deadline = time.monotonic() + timeout
        while not path.exists():
            self.assertIsNone(watched.process.poll(), watched.texts())
            self.assertLess(time.monotonic(), deadline, f"{path} never written")
            time.sleep(0.1)
        return time.monotonic() - watched.started


class Missing(MissingTest):
    def test_sessions_remember_say_and_forget(self):
        # The first session: nothing to say, the list written once it counts.
        first = self.side_by_side(FIRST, extra_env={"STANDIN_TRACE": ""})
        date = today()
        watched = Watched(first, "--missing", *first.osc)
        written_at = self.wait_for_file(first, watched, timeout=150)
        self.assertGreaterEqual(written_at, 60)
        status, stdout = watched.end()
        self.assertEqual(status, 0)
        # Its own lines only: every device tracking, then the notice.
        self.assertEqual([line.split("] ")[-1] for line in stdout.splitlines()],
                         ["Tracking"] * 5 + ["Interrupt signal (2) received."])
        self.assertEqual(watched.texts(), [])
        listed = self.read_list(first)
        lighthouse = {"tracking_system": "lighthouse", "last_seen": date, "missed": 0}
        self.assertEqual(listed, [
            {"serial": "CTRL-L", "class": "controller", "body_part": "LeftHand",
             **lighthouse, "model": "Knuckles Left"},
            {"serial": "CTRL-R", "class": "controller", "body_part": "RightHand",
             **lighthouse, "model": "Knuckles Right"},
            {"serial": "LHR-WAIST", "class": "tracker", "body_part": "Waist", **lighthouse,
             "model": "VIVE Tracker 3.0"},
            {"serial": "LHR-LF", "class": "tracker", "body_part": "LeftFoot", **lighthouse,
             "model": "VIVE Tracker 3.0"},
            {"serial": "LHR-RF", "class": "tracker", "body_part": "RightFoot", **lighthouse,
             "model": "VIVE Tracker 3.0"},
            {"serial": "LHB-1", "class": "base_station", **lighthouse, "model": "HTC V2-XD/XE"},
            {"serial": "LHB-2", "class": "base_station", **lighthouse, "model": "HTC V2-XD/XE"},
        ])
        for entry in listed:
            self.assertEqual(list(entry)[0], "serial")
        # What the later sessions start from: the first one's list and a tracker missed twice.
        seed = json.loads(self.devices_file(first).read_text())
        seed["devices"].append(MISSED_TWICE)
        seed = json.dumps(seed)

        # Side by side: worn with a pause, a runtime that never says, a headset lying idle.
        # Its end is watched with strace, under which the sanitizers' leak check refuses to run
        # (it says so on standard error and ends the process with 1).
        untraceable = b"__asan_init" in harness.BINARY.read_bytes()
        paused = self.side_by_side(
            SECOND + WORN_WITH_A_PAUSE + LATE_TRACKER,
            extra_env={"ASAN_OPTIONS": os.environ.get("ASAN_OPTIONS", "") + ":detect_leaks=0"}
            if untraceable else None)
        unknown = self.side_by_side(SECOND + "device 0 class=1\n",
                                    extra_env={"STANDIN_TRACE": ""})
        idle = self.side_by_side(SECOND + "device 0 class=1 activity=0\n",
                                 extra_env={"STANDIN_TRACE": ""})
        for session in (paused, unknown, idle):
            self.seed(session, seed)
        date = today()
        record = paused.dir / "session.jsonl"
        runs = [Watched(paused, "--missing", "--notify", "--record", record, *paused.osc),
                *(Watched(s, "--missing", *s.osc) for s in (unknown, idle))]
        expected = second_session_lines(date)

        lines = runs[0].wait_for_lines(3, timeout=WORN_IN_ALL_S + 90)
        self.assertEqual([text for _, text in lines], expected)
        # Not before 60 s worn in all: the pause is not worn.
        self.assertGreaterEqual(lines[0][0], WORN_IN_ALL_S)
        listed = {entry["serial"]: entry for entry in self.list_written(paused, seed)}
        self.assertEqual(sorted(listed), ["CTRL-L", "CTRL-R", "LHB-1", "LHB-2", "LHR-LF",
                                          "LHR-RF", "LHR-RF2", "LHR-WAIST"])
        self.assertEqual({s: e["missed"] for s, e in listed.items() if e["missed"]},
                         {"LHB-2": 1, "LHR-LF": 1, "LHR-RF": 1})
        self.assertEqual(listed["LHR-LF"]["last_seen"], date)
        # A tracker switched on after the count is in the list the end writes.
        paused.wait_for_trace("GetTrackedDeviceActivityLevel")
        deadline = time.monotonic() + 120
        while not [c for c in paused.read_trace()
                   if c.name == "GetStringTrackedDeviceProperty" and c.args[:2] == ["8", "1000"]]:
            self.assertLess(time.monotonic(), deadline, "the late tracker never came")
            time.sleep(0.2)
        order = self.end_watching_its_system_calls(runs[0])
        if order is not None:
            # The list is written after the end's zero datagram, never before it.
            self.assertEqual(order[-2:], ["sendto", "rename"], order)
        listed = {entry["serial"]: entry for entry in self.read_list(paused)}
        self.assertEqual(listed["LHR-LATE"]["body_part"], "LeftKnee")
        self.assertEqual(runs[0].texts(), expected)
        # Each line is a notification too, and a line of the record.
        self.assertEqual(notifications(paused), [line[len("trackwatch: "):] for line in expected])
        self.assertEqual(record_lines(record, "missing", "base_stations"), [
            {"event": "missing", "slot": "LeftFoot", "serial": "LHR-LF", "last_seen": date},
            {"event": "missing", "slot": "Chest", "serial": "LHR-OLD", "last_seen": "2026-12-01"},
            {"event": "base_stations", "seen": 1, "remembered": 2, "missing": ["LHB-2"]},
        ])

        lines = runs[1].wait_for_lines(3, timeout=180 + 90)
        self.assertEqual([text for _, text in lines], expected)
        self.assertGreaterEqual(lines[0][0], 180)
        self.assertEqual(runs[1].end()[0], 0)
        self.assertNotIn("LHR-OLD", {e["serial"] for e in self.list_written(unknown, seed)})

        # Idle all along, longer than either: it never counted.
        self.assertGreaterEqual(time.monotonic() - runs[2].started, 180)
        self.assertEqual(runs[2].end()[0], 0)
        self.assertEqual(runs[2].texts(), [])
        if not self.lists_shared:
            self.assertEqual(self.devices_file(idle).read_text(), seed)

    def test_drivers_the_runtime_will_not_load(self):
        settings = {
            "driver_lighthouse": {"enable": False},
            "driver_vrlink": {"blocked_by_safe_mode": True},
            "driver_unused": {"enable": False},  # no remembered device of it
            "steamvr": {"enable": False},
        }
        session = self.session(DEVICES + "device 0 class=1 activity=1\n", settings=settings)
        remembered = json.dumps({"version": 1, "devices": [
            {**MISSED_TWICE, "missed": 0}]}) + "\n"
        self.seed(session, remembered)
        before = self.devices_file(session).stat().st_mtime_ns
        record = session.dir / "session.jsonl"
        watched = Watched(session, "--missing", "--notify", "--record", record)
        lines = watched.wait_for_lines(2, timeout=20)
        self.assertEqual([text for _, text in lines], [
            "trackwatch: the driver lighthouse is switched off in the runtime's settings; its "
            "devices cannot connect",
            "trackwatch: the runtime has blocked the driver vrlink (safe mode); its devices "
            "cannot connect until it is enabled again in the runtime's add-on settings",
        ])
        session.receiver.wait_for(session.receiver.count() + 3, timeout=20)
        self.assertEqual(watched.end()[0], 0)
        self.assertEqual(len(watched.texts()), 2, watched.texts())
        self.assertEqual(notifications(session), [text[len("trackwatch: "):] for _, text in lines])
        self.assertEqual(record_lines(record, "driver_blocked"), [
            {"event": "driver_blocked", "driver": "lighthouse", "why": "switched_off"},
            {"event": "driver_blocked", "driver": "vrlink", "why": "safe_mode"},
        ])
        # Ended before it counted: the list is as it was, to the byte and the moment.
        self.assertEqual(self.devices_file(session).read_text(), remembered)
        self.assertEqual(self.devices_file(session).stat().st_mtime_ns, before)

    def test_settings_that_say_nothing(self):
        # A settings file that is not JSON, one too large, and none: no line, the run goes on.
        for settings in ("{\"driver_vrlink\": {\"blocked_by_safe_mode\": true", None,
                         "{\"driver_vrlink\": {\"blocked_by_safe_mode\": true}, \"pad\": \"" +
                         "x" * (4 * 1024 * 1024) + "\"}"):
            with self.subTest(settings=(settings or "")[:40]):
                with self.session(DEVICES, settings=settings,
                                  extra_env={"STANDIN_TRACE": ""}) as session:
                    run = session.run("--missing", cycles=5, timeout=20)
                self.assertEqual(run.returncode, 0)
                self.assertEqual(run.stderr, "")

    def test_a_damaged_list(self):
        session = self.session(DEVICES + "device 0 class=1 activity=0\n")
        damaged = b'{"version":1,"devices":[{"serial":"LHR-1",'
        self.seed(session, damaged)
        watched = Watched(session, "--missing")
        lines = watched.wait_for_lines(1, timeout=20)
        self.assertEqual(lines[0][1],
                         f"trackwatch: {self.shown_path(session)}: not JSON; starting a new list")
        # The run goes on.
        count = session.receiver.count()
        session.receiver.wait_for(count + 5, timeout=20)
        self.assertEqual(watched.end()[0], 0)
        self.assertEqual(watched.texts(), [lines[0][1]])
        self.assertEqual(self.devices_file(session).read_bytes(), damaged)

    def test_calls_with_the_word(self):
        # Each cycle asks for the headset's activity level, once, after the cycle's own calls;
        # the tracking system and model of a device are read once, when it is first seen, and a
        # base station's serial too.
        scenario = DEVICES + "device 6 class=4 serial=LHB-1\ndevice 9 class=4 connected=0:3,1\n"
        run = self.session(scenario).run("--missing", cycles=6)
        self.assertCleanShutdown(run)
        devices = {1: (2, True), 2: (2, True), 3: (3, True), 6: (4, True)}
        first_seen = [("GetStringTrackedDeviceProperty", [str(i), p, "1024", "noerror"])
                      for i in (1, 2, 3) for p in ("1000", "1001")]
        first_seen += [("GetStringTrackedDeviceProperty", ["6", p, "1024", "noerror"])
                       for p in ("1002", "1000", "1001")]
        activity = [("GetTrackedDeviceActivityLevel", ["0"])]
        for frame in range(1, 6):
            calls = [(c.name, c.args) for c in run.calls(frame)]
            seen = {**devices, 9: (4, frame >= 4)}
            expected = expected_cycle_calls(seen, frame)
            if frame == 1:
                expected += first_seen
            if frame == 4:
                expected += [("GetStringTrackedDeviceProperty", ["9", p, "1024", "noerror"])
                             for p in ("1002", "1000", "1001")]
            self.assertEqual(calls, expected + activity, f"frame {frame}")


class AFolderThatTakesNoWrites(MissingTest):
    """The list's folder stops taking writes (a hung network share): the temporary file the
    list is written through is a pipe no one reads, so opening it never returns."""

    def test_polling_and_the_end_go_on(self):
        session = self.session(DEVICES + "device 0 class=1 activity=1\n")
        remembered = json.dumps({"version": 1, "devices": [{**MISSED_TWICE, "missed": 0}]}) + "\n"
        self.seed(session, remembered)
        temporary = self.devices_file(session).with_name("devices.json.tmp")
        os.mkfifo(temporary)
        watched = Watched(session, "--missing")
        # The session counts, and the list is due.
        lines = watched.wait_for_lines(1, timeout=150)
        self.assertEqual(lines[0][1], "trackwatch: no Chest tracker yet "
                                      "(LHR-OLD was the Chest on 2026-12-01)")
        count = session.receiver.count()
        session.receiver.wait_for(count + 10, timeout=20)
        interrupted = time.monotonic()
        status, stdout = watched.end()
        ended = time.monotonic() - interrupted
        self.assertEqual(status, 0)
        self.assertLess(ended, 3.0)
        self.assertEqual(stdout.splitlines()[-1], "Interrupt signal (2) received.")
        session.receiver.drain()
        self.assertEqual(session.receiver.masks()[-1], 0)
        self.assertEqual(watched.texts(), [lines[0][1]])
        self.assertEqual(self.devices_file(session).read_text(), remembered)


class WithoutTheWord(MissingTest):
    def test_the_same_calls_and_no_file(self):
        session = self.session(FIRST, settings={"driver_vrlink": {"blocked_by_safe_mode": True}})
        run = session.run(cycles=5)
        self.assertCleanShutdown(run)
        devices = {1: (2, True), 2: (2, True), 3: (3, True), 4: (3, True), 5: (3, True),
                   6: (4, True), 7: (4, True)}
        for frame in range(1, 5):
            self.assertEqual([(c.name, c.args) for c in run.calls(frame)],
                             expected_cycle_calls(devices, frame), f"frame {frame}")
        self.assertEqual(run.stderr, "")
        self.assertFalse(self.devices_file(session).exists())

    def files_and_cycle_calls(self, session, words):
        """The files a whole run opens (below the session's folder), after checking a quiet
        cycle's system calls."""
        for cycle in steady_cycle_system_calls(session, *words, checks=self):
            self.assertEqual(cycle, ["socket", "sendto", "close", "poll"], words)
        # The files a whole run opens, from the start.
        whole = session.dir / "whole.txt"
        subprocess.run(["strace", "-f", "-qq", "-e", "trace=%file", "-o", str(whole),
                        "timeout", "-s", "INT", "2", *session.command(*words)],
                       env=session.env, cwd=session.dir, stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=30)
        opened = {
            m.group(1) for m in re.finditer(r'^\d+\s+\w+\([^"]*"([^"]+)"', whole.read_text(),
                                            re.MULTILINE)
            if str(session.dir) in m.group(1)}
        return {p.replace(str(session.dir), "") for p in opened}

    def test_the_same_system_calls_and_files(self):
        # The whole run's file calls, and a quiet cycle's system calls, with and without the
        # word: only the start (the list, the registry, the settings) differs.
        opened = {}
        for words in ([], ["--missing"]):
            with self.session(FIRST, extra_env={"STANDIN_TRACE": ""},
                              settings={"driver_vrlink": {"enable": True}}) as session:
                opened[bool(words)] = self.files_and_cycle_calls(session, words)
        self.assertEqual(opened[True] - opened[False],
                         {"/.local/state/trackwatch/devices.json", "/vrconfig/steamvr.vrsettings"})
        self.assertFalse([p for p in opened[False] if "trackwatch" in p or "vrsettings" in p])


if __name__ == "__main__":
    unittest.main()
