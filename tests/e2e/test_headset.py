"""--haptics and --notify: each alert's pulses on the hand controllers (which controllers, how
many, how far apart, how long) and its notification's text, as the stand-in runtime saw them;
the overlay made before the first poll and destroyed before the connection closes; the refused
overlay's line; an end in the middle of a buzz; and no call of either kind without the words."""

import re
import signal
import statistics
import time
import unittest

from harness import WAIT, E2ETest, assert_snapshot_spacing

OVERLAY_KEY, OVERLAY_NAME = "trackwatch.notifications", "trackwatch"
TRANSIENT, APPLICATION_STYLE = "0", "100"
PULSE_US = 3999

# A left (role 1) and a right (role 2) hand controller.
HANDS = """
device 1 class=2 role=1 type=knuckles serial=L
device 2 class=2 role=2 type=knuckles serial=R
"""
# Every call either word adds.
HEADSET_CALLS = {"TriggerHapticPulse", "CreateOverlay", "FindOverlay", "DestroyOverlay",
                 "CreateNotification", "RemoveNotification"}


def pulses(run):
    """(frame, index, axis, duration, monotonic µs) of every TriggerHapticPulse."""
    return [(c.frame, int(c.args[0]), int(c.args[1]), int(c.args[2]), int(c.args[3]))
            for c in run.trace if c.name == "TriggerHapticPulse"]


def pulse_times(run, index):
    return [t for _, i, _, _, t in pulses(run) if i == index]


def notifications(run):
    """(frame, text) of every CreateNotification, the text whole."""
    return [(c.frame, " ".join(c.args[5:])) for c in run.trace if c.name == "CreateNotification"]


def buzzes(times, quiet_us=90000):
    """The pulse times cut into buzzes where the controller was still for longer than a
    pulse's spacing could ever be: a loaded machine holds the program up for 50 ms now and
    then, and the shortest stillness between buzzes is 100 ms."""
    groups = []
    for t in times:
        if groups and t - groups[-1][-1] < quiet_us:
            groups[-1].append(t)
        else:
            groups.append([t])
    return groups


def frame_at(run, frame, later_ms):
    """The first frame whose snapshot is at least `later_ms` after `frame`'s."""
    stamps = run.snapshot_times
    for f in range(frame + 1, len(stamps) + 1):
        if stamps[f - 1] - stamps[frame - 1] >= later_ms * 1e6:
            return f
    raise AssertionError(f"no frame {later_ms} ms after frame {frame}")


class HeadsetTest(E2ETest):
    mixed_datagrams = True

    def run_words(self, scenario, *words, cycles=25, snapshots=True):
        """Runs for `cycles` integers, interrupts, and checks the end; the session is gone after
        (its receiver's port free for the next)."""
        session = self.session(scenario, snapshots=snapshots)
        try:
            run = session.run(*words, cycles=cycles)
        finally:
            session.close()
        self.assertCleanShutdown(run)
        return run

    def assertPattern(self, times, buzz_count, pulses_each, stillness_us):
        """The pulses of one pattern on one controller: its buzzes, each a train of calls at
        least 5 ms apart (and near that: a train, not calls scattered over the polls; a machine
        with every core busy wakes the train's waits some 10 ms apart under wine), and the
        stillness between them counted from one buzz's last call to the next one's first."""
        groups = buzzes(times)
        self.assertEqual([len(g) for g in groups], [pulses_each] * buzz_count, groups)
        for group in groups:
            gaps = [b - a for a, b in zip(group, group[1:])]
            self.assertGreaterEqual(min(gaps), 5000, gaps)
            self.assertLess(statistics.median(gaps), 20000, gaps)
        for before, after in zip(groups, groups[1:]):
            self.assertGreaterEqual(after[0] - before[-1], stillness_us)
            self.assertLess(after[0] - before[-1], stillness_us + 60000)

    def assertEveryPulseIsTheRuntimesLongest(self, run):
        for pulse in pulses(run):
            self.assertEqual(pulse[2:4], (0, PULSE_US), pulse)


class Alerts(HeadsetTest):
    def test_lost_for_two_seconds_then_tracking_again(self):
        # LeftFoot and Waist lost from frame 4 to 18 (3 s), RightFoot only 1 s: one alert for
        # the two, felt in both hands (Waist is both sides, LeftFoot the left), and none for
        # the short loss.
        run = self.run_words(HANDS + """
device 3 class=3 type=vive_tracker_left_foot serial=LF valid=1:3,0:15,1
device 4 class=3 type=vive_tracker_waist serial=W valid=1:3,0:15,1
device 5 class=3 type=vive_tracker_right_foot serial=RF valid=1:3,0:5,1
""", "--haptics", "--notify", cycles=25)
        lost_frame = frame_at(run, 4, 2000)
        self.assertEqual(notifications(run), [(lost_frame, "LeftFoot, Waist lost"),
                                              (19, "LeftFoot, Waist tracking again")])
        for index in (1, 2):
            times = pulse_times(run, index)
            self.assertPattern(times, 1, 40, 0)
            # Made in the wait after the alert's cycle, not before its snapshot.
            self.assertGreater(times[0] * 1000, run.snapshot_times[lost_frame - 1])
        self.assertEqual(min(f for f, *_ in pulses(run)), lost_frame)
        self.assertEveryPulseIsTheRuntimesLongest(run)
        # The cycle keeps its timing while the pattern plays.
        assert_snapshot_spacing(run, 200, checks=self)

    def test_lost_alerts_reach_only_the_hands_of_their_side(self):
        rows = [
            ("vive_tracker_left_knee", {1}),
            ("vive_tracker_right_elbow", {2}),
            ("vive_tracker_chest", {1, 2}),
        ]
        for tracker, felt in rows:
            with self.subTest(tracker=tracker):
                run = self.run_words(HANDS + f"device 3 class=3 type={tracker} serial=T "
                                     "valid=1:2,0\n", "--haptics", cycles=16, snapshots=False)
                self.assertEqual({i for _, i, *_ in pulses(run)}, felt)
                for index in felt:
                    self.assertEqual(len(pulse_times(run, index)), 40)

    def test_a_lost_hand_or_a_lost_controller_still_vibrates(self):
        # The hands themselves never alert; a controller without a pose is still felt.
        run = self.run_words("""
device 1 class=2 role=1 type=knuckles serial=L valid=1:2,0
device 2 class=2 role=2 type=knuckles serial=R valid=1:2,0
device 3 class=3 type=vive_tracker_left_foot serial=LF valid=1:2,0
""", "--haptics", "--notify", cycles=16, snapshots=False)
        self.assertEqual([text for _, text in notifications(run)], ["LeftFoot lost"])
        self.assertEqual({i for _, i, *_ in pulses(run)}, {1})
        self.assertEqual(len(pulse_times(run, 1)), 40)

    def test_switched_off_and_battery(self):
        # The left foot's tracker is at 4 % when first read (one "battery 4 %" line), and
        # switched off at frame 3 while that pattern still plays: its own waits 200 ms after
        # the first ends. The left controller is switched off at frame 15, when both have
        # played however slowly a loaded machine plays them: felt in the right.
        scenario = """
device 1 class=2 role=1 type=knuckles serial=L connected=1:14,0
device 2 class=2 role=2 type=knuckles serial=R
device 3 class=3 type=vive_tracker_left_foot serial=LF battery=1 battery.level=0.04 connected=1:2,0
"""
        rows = [
            ([], [(3, "LeftFoot switched off"), (15, "LeftHand switched off")]),
            (["--battery"], [(1, "LeftFoot battery 4 %"),
                             (3, "LeftFoot switched off (battery 4 %)"),
                             (15, "LeftHand switched off")]),
        ]
        for words, texts in rows:
            with self.subTest(words=words):
                # Until the right hand has felt the whole pattern: two buzzes of 40 pulses.
                with self.session(scenario) as session:
                    session.start("--haptics", "--notify", *words)
                    deadline = time.monotonic() + WAIT
                    while len([c for c in session.read_trace()
                               if c.name == "TriggerHapticPulse" and c.args[0] == "2"]) < 80:
                        self.assertLess(time.monotonic(), deadline, "the right hand felt no pattern")
                        time.sleep(0.05)
                    session.interrupt()
                    run = session.finish()
                self.assertCleanShutdown(run)
                self.assertEqual(notifications(run), texts)
                left, right = pulse_times(run, 1), pulse_times(run, 2)
                if words:
                    battery, switched_off = left[:60], left[60:]
                    self.assertPattern(battery, 3, 20, 100000)
                    # 200 ms of stillness after the battery pattern's last pulse has ended.
                    self.assertGreaterEqual(switched_off[0] - battery[-1], 200000 + PULSE_US)
                else:
                    switched_off = left
                self.assertPattern(switched_off, 2, 40, 200000)
                self.assertPattern(right, 2, 40, 200000)
                self.assertEqual(min(f for f, i, *_ in pulses(run) if i == 2), 15)
                self.assertEveryPulseIsTheRuntimesLongest(run)

    def test_a_switched_off_device_has_its_line_once(self):
        # What the player felt or read is on the console (and in the log) too, with --battery
        # or without; the line is --battery's own.
        scenario = """
device 1 class=2 role=1 type=knuckles serial=L connected=1:8,0
device 2 class=2 role=2 type=knuckles serial=R
device 3 class=3 type=vive_tracker_left_foot serial=LF battery=1 battery.level=0.04 connected=1:2,0
"""
        off = [(3, "vive_tracker_left_foot|LF", "switched off"), (1, "knuckles|L", "switched off")]
        with_battery = [(3, "vive_tracker_left_foot|LF", "battery 4 %"),
                        (3, "vive_tracker_left_foot|LF", "switched off (battery 4 %)"),
                        (1, "knuckles|L", "switched off")]
        rows = [
            ([], []),
            (["--haptics"], off),
            (["--notify"], off),
            (["--haptics", "--notify"], off),
            (["--battery"], with_battery),
            (["--battery", "--haptics"], with_battery),
            (["--notify", "--battery", "--haptics"], with_battery),
        ]
        for words, expected in rows:
            with self.subTest(words=words):
                run = self.run_words(scenario, *words, cycles=18, snapshots=False)
                lines = [l for l in run.lines if " Tracking" not in l and " LOST !" not in l
                         and l.startswith(tuple("0123456789"))]
                self.assertEqual([re.fullmatch(r"\d\d:\d\d:\d\d\.\d{3} #(\d+) \[(.*)\] (.*)",
                                               l).groups() for l in lines],
                                 [(str(i), device, what) for i, device, what in expected],
                                 run.stdout)

    def test_a_refused_notification_is_dropped(self):
        run = self.run_words(HANDS + """
overlay_error CreateNotification 101
device 3 class=3 type=vive_tracker_left_foot serial=LF connected=1:2,0
device 4 class=3 type=vive_tracker_waist serial=W connected=1:4,0
""", "--notify", cycles=8, snapshots=False)
        self.assertEqual(notifications(run), [(3, "LeftFoot switched off"),
                                              (5, "Waist switched off")])
        self.assertEqual(run.stderr, "")


class Overlay(HeadsetTest):
    def test_made_before_the_first_poll_and_destroyed_before_the_connection_closes(self):
        run = self.run_words(HANDS, "--notify", cycles=3, snapshots=False)
        calls = [c for c in run.trace if c.is_call]
        names = [c.name for c in calls]
        made = names.index("CreateOverlay")
        self.assertEqual(calls[made].args, [OVERLAY_KEY, OVERLAY_NAME])
        self.assertLess(made, names.index("GetDeviceToAbsoluteTrackingPose"))
        self.assertEqual(names[-2:], ["DestroyOverlay", "Cleanup"])
        handle = calls[-2].args[0]
        self.assertGreater(int(handle), 1 << 32, "the handle kept whole")
        self.assertEqual(names.count("CreateOverlay"), 1)

    def test_notifications_come_from_that_overlay(self):
        run = self.run_words(HANDS + "device 3 class=3 type=vive_tracker_waist connected=1:2,0\n",
                             "--notify", cycles=5, snapshots=False)
        destroyed = [c.args[0] for c in run.trace if c.name == "DestroyOverlay"]
        made = [c for c in run.trace if c.name == "CreateNotification"]
        self.assertEqual(len(made), 1)
        self.assertEqual(made[0].args[:5], [destroyed[0], "0", TRANSIENT, APPLICATION_STYLE,
                                            "null"])

    def test_no_overlay_no_notifications_and_trackwatch_goes_on(self):
        rows = [
            ("overlay_error CreateOverlay 17", "17", True),
            ("overlay_error CreateOverlay 20", "20", True),
            ("withhold IVROverlay", "-1", False),
            ("withhold IVRNotifications", "-1", False),
        ]
        for line, number, tried in rows:
            with self.subTest(line=line):
                run = self.run_words(HANDS + line + "\n"
                                     "device 3 class=3 type=vive_tracker_left_foot valid=1:2,0\n",
                                     "--notify", "--haptics", cycles=16, snapshots=False)
                self.assertEqual(run.stderr.splitlines(), [
                    f"trackwatch: no notifications in the headset (overlay error {number})"])
                names = [c.name for c in run.trace]
                self.assertEqual("CreateOverlay" in names, tried)
                self.assertNotIn("CreateNotification", names)
                self.assertNotIn("DestroyOverlay", names)
                # Monitoring and the haptics go on without them.
                self.assertEqual(len(pulse_times(run, 1)), 40)
                self.assertGreaterEqual(len(run.masks), 16)

    def test_a_destroy_overlay_that_never_returns_is_cut_short(self):
        session = self.session(HANDS + "call_stall DestroyOverlay 20000\n")
        session.start("--notify")
        session.receiver.wait_for(3)
        asked = time.monotonic()
        session.interrupt()
        run = session.finish(timeout=10)
        took = time.monotonic() - asked
        self.assertEqual(run.returncode, 0)
        self.assertEqual(run.masks[-1], 0)
        self.assertLess(took, 5.0)
        self.assertGreaterEqual(took, 2.5)
        names = [c.name for c in run.trace if c.is_call]
        self.assertEqual(names[-1], "DestroyOverlay")


class Ending(HeadsetTest):
    # The ends raised inside the runtime's call (on Windows Ctrl+C and Ctrl+Break).
    end_signals = (signal.SIGINT, signal.SIGTERM)

    def test_an_end_in_the_middle_of_a_buzz_ends_at_once(self):
        # A 5 s interval: the switch-off at frame 2 buzzes in the wait after it, and the 20th
        # pulse of the left hand's first buzz raises the signal.
        for signum in self.end_signals:
            with self.subTest(signum=signum):
                session = self.session(HANDS + f"""
device 3 class=3 type=vive_tracker_waist serial=W connected=1,0
raise {int(signum)} 2 TriggerHapticPulse 1 nth=20
""")
                try:
                    run = session.run("5000", "--haptics", "--notify", timeout=20)
                finally:
                    session.close()
                self.assertEqual(run.returncode, 0)
                self.assertEqual(run.masks, [0, 0, 0], "two cycles, then the zero last")
                # The zero follows the second cycle's integer by the buzz's first 20 pulses,
                # not by the rest of the 5 s wait.
                self.assertLess(run.times[2] - run.times[1], 1.5, "ended at once")
                calls = [c for c in run.trace if c.is_call]
                names = [c.name for c in calls]
                self.assertEqual(names[-2:], ["DestroyOverlay", "Cleanup"])
                self.assertEqual(names.count("GetDeviceToAbsoluteTrackingPose"), 2)
                # No pulse after the one the end came in, on either controller.
                raised = [i for i, c in enumerate(run.trace) if c.name == "raise"][0]
                self.assertEqual([c for c in run.trace[raised:]
                                  if c.name == "TriggerHapticPulse"], [])
                self.assertEqual(len(pulse_times(run, 1)), 20)
                self.assertLessEqual(len(pulse_times(run, 2)), 20)


class WithoutTheWords(HeadsetTest):
    def test_no_call_of_either_kind(self):
        # Every kind of alert happens; only the words bring them into the headset.
        scenario = HANDS + """
device 3 class=3 type=vive_tracker_left_foot serial=LF valid=1:2,0:12,1 battery=1 battery.level=0.1
device 4 class=3 type=vive_tracker_waist serial=W connected=1:3,0
"""
        rows = [
            ([], set()),
            (["--battery"], set()),
            (["--battery", "--slot-params", "--exit-with-runtime"], set()),
            (["--haptics", "--battery"], {"TriggerHapticPulse"}),
            (["--notify", "--battery"], {"CreateOverlay", "CreateNotification",
                                         "DestroyOverlay"}),
        ]
        for words, made in rows:
            with self.subTest(words=words):
                run = self.run_words(scenario, *words, cycles=20, snapshots=False)
                names = {c.name for c in run.trace}
                self.assertEqual(names & HEADSET_CALLS, made)
                interfaces = {c.args[0] for c in run.trace if c.name == "GetGenericInterface"}
                self.assertEqual({i for i in interfaces if "Overlay" in i or "Notif" in i},
                                 {"IVROverlay_026", "IVRNotifications_002"} if "--notify" in words
                                 else set())
                self.assertEqual(run.stderr, "")


if __name__ == "__main__":
    unittest.main()
