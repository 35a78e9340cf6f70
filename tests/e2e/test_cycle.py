"""The monitoring cycle: calls per cycle, the lost mask of every cycle, the interval, sockets."""

import os
import re
import subprocess
import time
import unittest

from harness import WAIT, E2ETest, assert_snapshot_spacing, expected_cycle_calls, run_under_oscdump

# Frame by frame: the waist is lost in frames 2-3, the left foot from 3 on, each hand for one
# frame; the chest is switched off in frame 4 and comes back lost in 5.
LOSING = """
device 0 class=1 valid=0
device 1 class=2 role=1 type=knuckles serial=L valid=1101
device 2 class=2 role=2 type=knuckles serial=R valid=1011
device 3 class=3 type=vive_tracker_waist serial=W valid=10011
device 4 class=3 type=vive_tracker_left_foot serial=LF valid=110
device 5 class=3 type=vive_tracker_chest serial=C connected=11101 valid=11100
device 6 class=4 valid=0
"""
LOSING_MASKS = [
    0,
    (1 << 1) | (1 << 10),           # right hand, waist
    (1 << 0) | (1 << 10) | (1 << 2),  # left hand, waist, left foot
    (1 << 2),                       # the chest is off: not in the mask
    (1 << 2) | (1 << 11),           # left foot, chest
    (1 << 2) | (1 << 11),
]


class Cycle(E2ETest):
    def test_mask_of_every_cycle(self):
        run = self.session(LOSING).run(cycles=len(LOSING_MASKS))
        self.assertCleanShutdown(run)
        # Every cycle sends, changed or not; the interrupt's zero comes last.
        sent = run.masks[:-1]
        self.assertGreaterEqual(len(sent), len(LOSING_MASKS))
        self.assertEqual(sent[:len(LOSING_MASKS)], LOSING_MASKS)
        frames = max(c.frame for c in run.trace)
        self.assertEqual(len(sent), frames, "one datagram per pose snapshot")

    def test_calls_of_each_cycle_in_order(self):
        run = self.session(LOSING).run(cycles=5)
        self.assertCleanShutdown(run)
        # frame -> {index: (class, connected)}, as LOSING says
        connected_chest = "11101"
        for frame in range(1, 5):
            devices = {1: (2, True), 2: (2, True), 3: (3, True), 4: (3, True),
                       5: (3, connected_chest[frame - 1] == "1"), 6: (4, True)}
            calls = [(c.name, c.args) for c in run.calls(frame)]
            self.assertEqual(calls, expected_cycle_calls(devices, frame), f"frame {frame}")
        # Start-up asks for the SDK's system interface, and index 0 is never examined.
        self.assertEqual([c.name for c in run.calls(0)],
                         ["Init", "IsInterfaceVersionValid", "GetGenericInterface"])
        self.assertFalse([c for c in run.trace if c.args[:1] == ["0"] and
                          c.name != "GetDeviceToAbsoluteTrackingPose"])

    def test_devices_that_never_count(self):
        # Invalid poses everywhere, but none of these is a connected controller or tracker.
        scenario = """
device 0 class=1 valid=0
device 1 class=4 valid=0 type=lighthouse
device 2 class=5 valid=0
device 3 class=1 valid=0
device 4 class=0 valid=0
device 5 class=2 role=2 connected=0 valid=0 type=knuckles
device 6 class=3 connected=0 valid=0 type=vive_tracker_chest
device 7 class=6 valid=0
"""
        run = self.session(scenario).run(cycles=3)
        self.assertCleanShutdown(run)
        self.assertEqual(set(run.masks), {0})
        self.assertEqual([l for l in run.lines if "]" in l], [], "no transition lines")
        self.assertNotIn("GetControllerRoleForTrackedDeviceIndex", [c.name for c in run.trace])

    def test_no_devices_at_all(self):
        run = self.session("").run(cycles=3)
        self.assertCleanShutdown(run)
        self.assertEqual(set(run.masks), {0})

    def test_property_texts_that_fail_or_overflow(self):
        # Device 2's type read fails right after device 1's left foot; device 3's text needs more
        # than the buffer; device 4's fills the whole buffer without a NUL and ends in "_waist".
        scenario = """
device 1 class=3 type=vive_tracker_left_foot serial=A valid=0
device 2 class=3 type.mode=fail serial=B valid=0
device 3 class=3 type=_chest type.pad=1500 serial=C valid=0
device 4 class=3 type=_waist type.pad=1024 type.mode=unterminated serial=D valid=1
"""
        run = self.session(scenario).run(cycles=2)
        self.assertCleanShutdown(run)
        # Left foot (2) from device 1; devices 2 and 3 read as empty texts: slot 0, not 2 or 11.
        self.assertEqual(run.masks[0], (1 << 2) | (1 << 0))
        tracking = [l for l in run.lines if l.endswith("] Tracking")]
        self.assertEqual(len(tracking), 1, run.lines)
        self.assertRegex(tracking[0], r"^\S+ #4 \[x{1018}_waist\|D\] Tracking$")

    def test_interval(self):
        for argument, interval_ms in [(None, 200), ("150", 200), ("250", 250), ("450ms", 450)]:
            with self.subTest(argument=argument):
                args = [] if argument is None else [argument]
                with self.session("device 1 class=3 type=vive_tracker_waist",
                                  snapshots=True) as session:
                    run = session.run(*args, cycles=5)
                self.assertCleanShutdown(run)
                gaps = assert_snapshot_spacing(run, interval_ms, checks=self)
                self.assertGreaterEqual(len(gaps), 4, run.snapshot_times)

    def test_socket_failure_is_reported_and_recovered(self):
        session = self.session("device 1 class=3 type=vive_tracker_waist valid=0")
        process = session.start()
        session.receiver.wait_for(2)
        # A socket takes the lowest free descriptor; a limit there leaves it none. The send's
        # own socket, open for a moment, is no descriptor to count on: the limit goes at or
        # below the lowest one that is free without it.
        folder = f"/proc/{process.pid}/fd"
        fds = set()
        for name in os.listdir(folder):
            try:
                if not os.readlink(f"{folder}/{name}").startswith("socket:"):
                    fds.add(int(name))
            except FileNotFoundError:
                pass
        limit = min(set(range(max(fds) + 2)) - fds)
        # Only the soft limit moves, so it can be raised again without privileges.
        soft = subprocess.run(["prlimit", f"--pid={process.pid}", "--nofile", "--raw",
                               "--noheadings", "--output=SOFT"], check=True,
                              capture_output=True, text=True).stdout.strip()
        subprocess.run(["prlimit", f"--pid={process.pid}", f"--nofile={limit}:"], check=True)
        # What was sent before the limit is read first: a loaded machine's receiver lags.
        session.receiver.drain()
        before = session.receiver.count()
        # Three cycles without a socket, counted by the runtime's frames.
        limited = max(c.frame for c in session.read_trace())
        deadline = time.monotonic() + WAIT
        while max(c.frame for c in session.read_trace()) < limited + 3:
            self.assertLess(time.monotonic(), deadline, "no cycles while out of descriptors")
            time.sleep(0.01)
        session.receiver.drain()
        during = session.receiver.count()
        subprocess.run(["prlimit", f"--pid={process.pid}", f"--nofile={soft}:"], check=True)
        session.receiver.wait_for(during + 2)
        session.interrupt()
        run = session.finish()
        self.assertCleanShutdown(run)
        self.assertLessEqual(during - before, 1, "datagrams sent without a socket")
        failures = run.stderr.splitlines()
        self.assertGreaterEqual(len(failures), 2)
        self.assertEqual(set(failures), {"Winsock: Invalid socket."})
        self.assertEqual(set(run.masks[:-1]), {1 << 10})

    def test_oscdump_decodes_the_datagrams(self):
        session = self.session("device 1 class=3 type=vive_tracker_left_foot valid=0\n"
                               "device 2 class=2 role=1 type=knuckles valid=0\n")
        output = run_under_oscdump(session)
        messages = re.findall(r"/avatar/parameters/OSClstrk i (-?\d+)", output)
        self.assertGreaterEqual(len(messages), 3, output)
        self.assertEqual(set(messages[:-1]), {"5"}, output)
        self.assertEqual(messages[-1], "0", output)


if __name__ == "__main__":
    unittest.main()
