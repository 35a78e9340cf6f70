"""--battery: the battery reads the runtime sees, the console's low-battery and switched off/on
lines, the slots' battery Floats and LowBattery over OSC, LowBattery false at every end, and the
record's battery lines; without the option no battery property is read."""

import json
import re
import signal
import struct
import time
import unittest

from harness import E2ETest, OSC_ADDRESS, assert_clean_shutdown, decode_mask

PROVIDES, LEVEL, CHARGING = "1026", "1012", "1011"
BATTERY_PROPS = (PROVIDES, LEVEL, CHARGING)
QUIT = 700

# One first read each: (index, scenario keys, the battery line it should print or None).
FIRST_READS = [
    (1, "class=2 role=1 type=knuckles serial=L battery=1 battery.level=0.18", "battery 18 %"),
    # 20, 10 and 5 % passed in one read: one line.
    (3, "class=3 type=vive_tracker_left_foot serial=LF battery=1 battery.level=0.04",
     "battery 4 %"),
    (4, "class=3 type=vive_tracker_right_foot serial=RF battery=1 battery.level=0.2",
     "battery 20 %"),
    (5, "class=3 type=vive_tracker_waist serial=W battery=1 battery.level=0.21", None),
    (6, "class=3 type=vive_tracker_chest serial=C battery=1 battery.level=0.1 charging=1", None),
    # Says it has no battery status: its level is never asked for.
    (7, "class=3 type=vive_tracker_left_knee serial=LK battery=0 battery.level=0.05", None),
    # Never set the property at all (the read fails).
    (8, "class=3 type=vive_tracker_right_knee serial=RK", None),
]
# A base station is no controller or tracker: nothing is asked of it.
FIRST_READS_SCENARIO = "".join(f"device {i} {keys}\n" for i, keys, _ in FIRST_READS) + \
    "device 9 class=4 battery=1 battery.level=0.01\n"


def decode_param(datagram):
    """(name, value) of a parameter datagram: an int, a Float or a Bool."""
    end = datagram.index(b"\0")
    address = datagram[:end].decode("ascii")
    at = (end + 4) // 4 * 4
    assert datagram[end:at] == b"\0" * (at - end), datagram
    tag, argument = datagram[at:at + 4], datagram[at + 4:]
    name = address[len("/avatar/parameters/OSClstrk/"):] if address != OSC_ADDRESS.decode() \
        else ""
    if tag == b",i\0\0":
        return name, decode_mask(datagram)
    if tag == b",f\0\0":
        assert len(argument) == 4, datagram
        return name, struct.unpack(">f", argument)[0]
    assert tag in (b",T\0\0", b",F\0\0") and argument == b"", datagram
    return name, tag == b",T\0\0"


def cycles_of(datagrams):
    """One group per integer: [(name, value), ...] of what followed it."""
    groups = []
    for datagram in datagrams:
        name, value = decode_param(datagram)
        if name == "":
            groups.append((value, []))
        else:
            groups[-1][1].append((name, value))
    return groups


def battery_lines(run):
    """(index, text after the bracket) of the lines this option adds."""
    found = []
    for line in run.lines:
        m = re.match(r"^\d\d:\d\d:\d\d\.\d{3} #(\d+) \[[^]]*\] (battery \d+ %|switched .*)$", line)
        if m:
            found.append((int(m.group(1)), m.group(2)))
    return found


def property_reads(run):
    """(frame, call, index, property) of every Bool and Float property read."""
    return [(c.frame, c.name, int(c.args[0]), c.args[1]) for c in run.trace
            if c.name in ("GetBoolTrackedDeviceProperty", "GetFloatTrackedDeviceProperty")]


def read_record(path):
    return [json.loads(line) for line in path.read_text().splitlines()]


class Battery(E2ETest):
    mixed_datagrams = True

    def test_first_reads_lines_datagrams_and_record(self):
        session = self.session(FIRST_READS_SCENARIO)
        record = session.dir / "r.jsonl"
        run = session.run("--battery", "--record", record, "200", cycles=4 * 7)
        self.assertCleanShutdown(run)
        frames = max(c.frame for c in run.trace)
        self.assertGreaterEqual(frames, 3)

        self.assertEqual(battery_lines(run),
                         [(i, line) for i, _, line in FIRST_READS if line is not None])
        self.assertIn(f"#1 [knuckles|L] battery 18 %", run.stdout)

        # Frame 1 asks each controller and tracker once whether it has a battery status, and
        # those that have one for level and charging; later frames ask nothing (10 s to go).
        expected = []
        for index, keys, _ in FIRST_READS:
            expected.append((1, "GetBoolTrackedDeviceProperty", index, PROVIDES))
            if "battery=1" in keys:
                expected.append((1, "GetFloatTrackedDeviceProperty", index, LEVEL))
                expected.append((1, "GetBoolTrackedDeviceProperty", index, CHARGING))
        self.assertEqual(property_reads(run), expected)
        self.assertTrue(all(c.args[-1] == "error" for c in run.trace
                            if c.name.endswith("TrackedDeviceProperty") and c.args[1] in
                            BATTERY_PROPS))

        groups = cycles_of(run.datagrams)
        self.assertEqual(len(groups), frames + 1)
        first = dict(groups[0][1])
        self.assertEqual([name for name, _ in groups[0][1]],
                         ["LeftHandBattery", "LeftFootBattery", "RightFootBattery",
                          "WaistBattery", "ChestBattery", "LowBattery"], "in slot order")
        for name, level in [("LeftHandBattery", 0.18), ("LeftFootBattery", 0.04),
                            ("RightFootBattery", 0.2), ("WaistBattery", 0.21),
                            ("ChestBattery", 0.1)]:
            self.assertAlmostEqual(first[name], level, places=6)
        self.assertIs(first["LowBattery"], True)
        # Nothing changed since: no battery datagram until the end's LowBattery false.
        self.assertEqual([g[1] for g in groups[1:-1]], [[]] * (len(groups) - 2))
        self.assertEqual(groups[-1], (0, [("LowBattery", False)]))

        lines = read_record(record)
        battery = [l for l in lines if l["event"] == "battery"]
        self.assertEqual([(l["index"], l["level"], l["charging"]) for l in battery],
                         [(1, 0.18, False), (3, 0.04, False), (4, 0.2, False), (5, 0.21, False),
                          (6, 0.1, True)])
        for line in battery:
            self.assertEqual(list(line), ["event", "t_ms", "time", "index", "level", "charging"])
            device = [l for l in lines if l["event"] == "device" and l["index"] == line["index"]]
            # The device line and its first battery read come from the same cycle's clock.
            self.assertEqual((device[0]["t_ms"], device[0]["time"]), (line["t_ms"], line["time"]))

    def test_a_level_outside_0_to_1_is_unknown(self):
        # A faulty driver's levels: far below empty, just below, above full, far above. None
        # is a level: no console line, no Float, no LowBattery, no record line.
        levels = ["-3e38", "-0.01", "1.5", "3e38"]
        slots = ["left_foot", "right_foot", "waist", "chest"]
        session = self.session("".join(
            f"device {i} class=3 type=vive_tracker_{slot} serial=T{i} battery=1 "
            f"battery.level={level}\n"
            for i, (slot, level) in enumerate(zip(slots, levels), start=1)))
        record = session.dir / "r.jsonl"
        run = session.run("--battery", "--record", record, cycles=3 * 2)
        self.assertCleanShutdown(run)
        self.assertEqual(battery_lines(run), [])
        self.assertNotIn("battery", run.stdout)
        groups = cycles_of(run.datagrams)
        self.assertEqual(groups[0][1], [("LowBattery", False)])
        self.assertFalse([p for _, params in groups for p in params if p[0] != "LowBattery"])
        self.assertEqual([l for l in read_record(record) if l["event"] == "battery"], [])

    def test_without_the_option_nothing_of_it(self):
        session = self.session(FIRST_READS_SCENARIO)
        run = session.run("--slot-params", cycles=13 * 3)
        self.assertCleanShutdown(run)
        self.assertEqual(property_reads(run), [])
        self.assertEqual(battery_lines(run), [])
        self.assertFalse([d for d in run.datagrams if b"Battery" in d])

    def test_switched_off_and_on(self):
        # Frames 1-2 on, 3-4 off, on again from frame 5.
        session = self.session(
            "device 3 class=3 type=vive_tracker_left_foot serial=LF battery=1 "
            "battery.level=0.04 connected=1:2,0:2,1\n"
            "device 4 class=3 type=vive_tracker_right_foot serial=RF battery=0 "
            "connected=1:2,0:2,1\n"
            "device 5 class=2 role=2 type=knuckles serial=R battery=1 battery.level=0.5 "
            "connected=1:2,0:2,1\n")
        process = session.start("--battery", "200")
        deadline = time.monotonic() + 20
        while not any(c.frame >= 7 for c in session.read_trace()):
            self.assertLess(time.monotonic(), deadline)
            time.sleep(0.05)
        session.interrupt()
        run = session.finish()
        self.assertCleanShutdown(run)
        self.assertEqual(battery_lines(run), [
            (3, "battery 4 %"),
            (3, "switched off (battery 4 %)"), (4, "switched off"),
            (5, "switched off (battery 50 %)"),
            (3, "switched on"), (3, "battery 4 %"), (4, "switched on"), (5, "switched on")])
        self.assertIn("#4 [vive_tracker_right_foot|RF] switched off", run.stdout)
        # The battery status is asked again when a device comes back, in that frame.
        provides = [(frame, index) for frame, _, index, prop in property_reads(run)
                    if prop == PROVIDES]
        self.assertEqual(provides, [(1, 3), (1, 4), (1, 5), (5, 3), (5, 4), (5, 5)])
        # A send when the slots' values change: off takes the Floats away, on brings them back.
        groups = cycles_of(run.datagrams)
        sent = [(number + 1, names) for number, (_, params) in enumerate(groups[:-1])
                if (names := [n for n, _ in params])]
        both = ["RightHandBattery", "LeftFootBattery", "LowBattery"]
        self.assertEqual(sent, [(1, both), (3, ["LowBattery"]), (5, both)])

    def test_periodic_reads_and_sends(self):
        # Read at first sight, then again 10 s later: at 1 s a cycle, in frame 11 or 12.
        session = self.session(
            "device 1 class=2 role=1 type=knuckles serial=L battery=1 "
            "battery.level=0.18:10,0.09\n"
            "device 3 class=3 type=vive_tracker_left_foot serial=LF battery=1 "
            "battery.level=0.18:10,0.15\n"
            "device 4 class=3 type=vive_tracker_waist serial=W battery=1 battery.level=0.6 "
            "charging=1\n")
        record = session.dir / "r.jsonl"
        process = session.start("--battery", "--record", record, "1000")
        deadline = time.monotonic() + 30
        while not any(c.frame >= 13 for c in session.read_trace()):
            self.assertLess(time.monotonic(), deadline)
            time.sleep(0.1)
        session.interrupt()
        run = session.finish()
        self.assertCleanShutdown(run)
        reads = property_reads(run)
        level_frames = sorted({frame for frame, _, _, prop in reads if prop == LEVEL})
        self.assertEqual(len(level_frames), 2, reads)
        self.assertEqual(level_frames[0], 1)
        self.assertIn(level_frames[1], (11, 12), reads)
        for frame in level_frames:
            self.assertEqual([(i, p) for f, _, i, p in reads if f == frame and p != PROVIDES],
                             [(1, LEVEL), (1, CHARGING), (3, LEVEL), (3, CHARGING), (4, LEVEL),
                              (4, CHARGING)])
        self.assertEqual([(f, i) for f, _, i, p in reads if p == PROVIDES], [(1, 1), (1, 3), (1, 4)])
        # 18 % warned once; 9 % passes 10 % (a line), 15 % passes nothing new.
        self.assertEqual(battery_lines(run), [(1, "battery 18 %"), (3, "battery 18 %"),
                                              (1, "battery 9 %")])
        groups = cycles_of(run.datagrams)
        sent = {number + 1: dict(params) for number, (_, params) in enumerate(groups[:-1])
                if params}
        self.assertEqual(sorted(sent), [1, level_frames[1]], "on change and every 10 s")
        self.assertAlmostEqual(sent[1]["LeftHandBattery"], 0.18, places=6)
        self.assertAlmostEqual(sent[level_frames[1]]["LeftHandBattery"], 0.09, places=6)
        self.assertAlmostEqual(sent[level_frames[1]]["LeftFootBattery"], 0.15, places=6)
        self.assertAlmostEqual(sent[level_frames[1]]["WaistBattery"], 0.6, places=6)
        self.assertIs(sent[level_frames[1]]["LowBattery"], True)
        # The record: a line at each read that moved a level by 0.01 or more.
        battery = [(l["index"], l["level"]) for l in read_record(record)
                   if l["event"] == "battery"]
        self.assertEqual(battery, [(1, 0.18), (3, 0.18), (4, 0.6), (1, 0.09), (3, 0.15)])

    def test_every_end_sends_low_battery_false_last(self):
        scenario = ("device 1 class=2 role=1 type=knuckles serial=L battery=1 "
                    "battery.level=0.1\n")
        falses = [(name, False) for name in [
            "LeftHand", "RightHand", "LeftFoot", "RightFoot", "LeftShoulder", "RightShoulder",
            "LeftElbow", "RightElbow", "LeftKnee", "RightKnee", "Waist", "Chest"]]
        for signum in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
            for extra in ([], ["--slot-params"]):
                with self.subTest(signum=signum.name, extra=extra):
                    with self.session(scenario) as session:
                        session.mixed_datagrams = True
                        session.start("--battery", *extra)
                        session.receiver.wait_for(3 * (15 if extra else 3), timeout=20)
                        session.interrupt(signum)
                        run = session.finish()
                    self.assertEqual(run.returncode, 0, run.stderr)
                    self.assertEqual(cycles_of(run.datagrams)[-1],
                                     (0, (falses if extra else []) + [("LowBattery", False)]))
        with self.subTest(end="runtime quit"):
            with self.session(scenario + f"event {QUIT} 3\n") as session:
                session.mixed_datagrams = True
                run = session.run("--battery", "--exit-with-runtime")
            self.assertEqual(run.returncode, 0, run.stderr)
            self.assertEqual(cycles_of(run.datagrams)[-1], (0, [("LowBattery", False)]))
        with self.subTest(end="at once, from the second signal during a stalled call"):
            with self.session(scenario + "device 3 class=3 type=vive_tracker_waist serial=W "
                              "serial.stall=10000 serial.stall_frame=2\n") as session:
                session.mixed_datagrams = True
                session.start("--battery", "--slot-params")
                session.wait_for_trace("stall", timeout=20)
                session.interrupt(signal.SIGINT)
                time.sleep(0.3)
                session.interrupt(signal.SIGTERM)
                run = session.finish(timeout=5)
            assert_clean_shutdown(run, 2, traced=False, checks=self)
            self.assertEqual(run.trace[-1].name, "stall")
            self.assertEqual(cycles_of(run.datagrams)[-1],
                             (0, falses + [("LowBattery", False)]))


if __name__ == "__main__":
    unittest.main()
