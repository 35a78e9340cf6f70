"""Interrupts: the notice, the zero datagram last, status 0, and no runtime call after Cleanup()."""

import random
import signal
import time
import unittest

from harness import BODY, E2ETest



class Interrupt(E2ETest):
    def test_during_the_sleep_of_a_long_interval(self):
        session = self.session(BODY)
        session.start("-1")  # 4294967295 ms
        session.receiver.wait_for(1)
        time.sleep(0.1)
        sent = time.monotonic()
        session.interrupt()
        run = session.finish(timeout=5)
        self.assertCleanShutdown(run)
        self.assertEqual(run.masks, [(1 << 1) | (1 << 2), 0])
        # Prompt: the sleep wakes at once rather than waiting out the interval.
        self.assertLess(run.times[-1] - sent, 1.0)

    def test_sigterm(self):
        run = self.session(BODY).run(cycles=2, signum=signal.SIGTERM)
        self.assertCleanShutdown(run, signum=15)

    def test_at_each_kind_of_runtime_call(self):
        # The runtime raises SIGINT inside one call of frame 2; that call returns, and the
        # next call the runtime sees must be Cleanup().
        points = [
            ("GetDeviceToAbsoluteTrackingPose", ""),
            ("GetTrackedDeviceClass", " 1"),
            ("GetStringTrackedDeviceProperty", " 3"),   # type text, then serial number
            ("IsTrackedDeviceConnected", " 4"),
            ("GetControllerRoleForTrackedDeviceIndex", " 2"),
            ("IsTrackedDeviceConnected", " 63"),        # last query before the send
        ]
        for call, index in points:
            with self.subTest(call=call, index=index):
                with self.session(BODY + f"raise 2 2 {call}{index}\n") as session:
                    run = session.run()
                    self.assertCleanShutdown(run)
                    raised = [i for i, c in enumerate(run.trace) if c.name == "raise"]
                    self.assertEqual(len(raised), 1)
                    self.assertEqual(run.trace[raised[0] - 1].name, call)
                    self.assertEqual(run.trace[raised[0] + 1].name, "Cleanup")
                    # Frame 1 was sent; frame 2 was cut short, so only the zero follows.
                    self.assertEqual(run.masks, [(1 << 1) | (1 << 2), 0])

    def test_during_a_stalled_runtime_call(self):
        session = self.session(BODY + "device 3 class=3 type=vive_tracker_waist serial=W "
                                      "serial.stall=800 serial.stall_frame=2\n")
        session.start()
        session.wait_for_trace("stall")
        session.interrupt()
        run = session.finish()
        self.assertCleanShutdown(run)
        stall = [i for i, c in enumerate(run.trace) if c.name == "stall"][0]
        self.assertEqual(run.trace[stall - 1].name, "GetStringTrackedDeviceProperty")
        self.assertEqual(run.trace[stall + 1].name, "Cleanup")

    def test_a_second_interrupt_during_the_shutdown_is_ignored(self):
        # The runtime raises another SIGINT while Cleanup() runs inside VR_Shutdown.
        run = self.session(BODY + "raise 2 2 IsTrackedDeviceConnected 5\n"
                                  "raise 15 2 Cleanup\n").run()
        self.assertCleanShutdown(run)
        self.assertEqual(run.masks[-1], 0)

    def test_random_moments(self):
        rng = random.Random(20261222)
        stall = "device 5 class=3 type=vive_tracker_chest serial=C serial.stall=150\n"
        for attempt in range(30):
            scenario = BODY + (stall if attempt % 3 == 0 else "")
            signum = signal.SIGTERM if attempt % 4 == 3 else signal.SIGINT
            with self.subTest(attempt=attempt):
                with self.session(scenario) as session:
                    session.start()
                    session.receiver.wait_for(1)
                    time.sleep(rng.uniform(0, 0.45))
                    session.interrupt(signum)
                    self.assertCleanShutdown(session.finish(), signum=signum)


if __name__ == "__main__":
    unittest.main()
