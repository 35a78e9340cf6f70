"""Ends other than one interrupt during a cycle: a reader that goes away, a closed terminal, and a
second interrupt while the first one's end is held up by a runtime call that does not return."""

import json
import os
import re
import signal
import subprocess
import time
import unittest

import harness
from harness import BODY, E2ETest

# Device 3's serial number read stalls for 10 s in frame 2, like a runtime call that hangs.
STALLED = BODY + ("device 3 class=3 type=vive_tracker_waist serial=W valid=110* "
                  "serial.stall=10000 serial.stall_frame=2\n")


class ClosedOutput(E2ETest):
    def test_polling_goes_on_after_the_reader_closes_the_pipe(self):
        # Device 1 changes state every frame, so every cycle after the close writes a line into
        # a pipe no one reads (`trackwatch | head -n 1`).
        session = self.session(BODY)
        process = session.start()
        first = process.stdout.readline()
        self.assertIn(b"#1 [knuckles|L] Tracking", first)
        process.stdout.close()
        closed_at = session.receiver.count()
        frame_at_close = max((c.frame for c in session.read_trace()), default=0)

        session.receiver.wait_for(closed_at + 5, timeout=20)
        self.assertIsNone(process.poll(), "ended by the closed pipe")
        session.interrupt()
        run = session.finish()

        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertGreater(max(c.frame for c in run.trace), frame_at_close + 4)
        self.assertEqual(run.masks[-1], 0, run.masks)
        self.assertNotIn(0, run.masks[:-1])
        calls = [c for c in run.trace if c.is_call]
        self.assertEqual([c.name for c in calls].count("Cleanup"), 1)
        self.assertEqual(calls[-1].name, "Cleanup")


class HangUp(E2ETest):
    def test_a_closed_terminal_ends_as_an_interrupt_does(self):
        run = self.session(BODY).run(cycles=2, signum=signal.SIGHUP)
        self.assertCleanShutdown(run, signum=1)


class SecondInterrupt(E2ETest):
    """A second signal while the main thread is stuck in the runtime ends the process at once;
    the first one's orderly end would only come once the call returns."""

    # (first, second): the notice names the first.
    SIGNALS = [(signal.SIGINT, signal.SIGINT),
               (signal.SIGHUP, signal.SIGINT),
               (signal.SIGINT, signal.SIGTERM)]
    # From the second signal to the zero datagram; about 100 ms, with room for a loaded machine.
    PROMPT = 0.5

    def test_during_a_stalled_runtime_call(self):
        for first, second in self.SIGNALS:
            with self.subTest(first=first.name, second=second.name):
                with self.session(STALLED) as session:
                    session.start()
                    session.wait_for_trace("stall", timeout=20)
                    session.interrupt(first)
                    time.sleep(0.5)
                    self.assertIsNone(session.process.poll())
                    self.assertEqual(session.receiver.masks(), [(1 << 1) | (1 << 2)])
                    sent = time.monotonic()
                    session.interrupt(second)
                    run = session.finish(timeout=5)

                harness.assert_clean_shutdown(run, int(first), traced=False, checks=self)
                self.assertEqual(run.masks.count(0), 1, run.masks)
                self.assertLess(run.times[-1] - sent, self.PROMPT)
                # The end came from the handler, with the main thread still inside the call:
                # nothing reached the runtime after the stall began, not even Cleanup().
                self.assertEqual(run.trace[-1].name, "stall", run.trace[-3:])


if __name__ == "__main__":
    unittest.main()


class EndDeadline(E2ETest):
    """However an end is asked for, the program is gone about 3 s later: a runtime call that
    never returns holds up the orderly end, not the zero or the record's end line."""

    CASES = [
        # VR_Shutdown that does not return
        ("hung shutdown", BODY + "cleanup_stall 60000\n", None),
        # a property read in the cycle that does not return
        ("stalled cycle", BODY + "device 3 class=3 type=vive_tracker_waist serial=W valid=1 "
                                 "serial.stall=60000 serial.stall_frame=3\n", "stall"),
    ]

    def test_the_zero_within_three_seconds(self):
        for name, scenario, held_at in self.CASES:
            with self.subTest(name):
                with self.session(scenario) as session:
                    record = session.dir / "r.jsonl"
                    session.start("--record", record)
                    session.receiver.wait_for(2, timeout=20)
                    if held_at:
                        session.wait_for_trace(held_at, timeout=20)
                    asked = time.monotonic()
                    session.interrupt()
                    run = session.finish(timeout=20)
                    ended = time.monotonic() - asked
                    end = record.read_text().splitlines()[-1]
                self.assertEqual(run.returncode, 0, run.stderr)
                self.assertEqual(run.masks[-1], 0, run.masks)
                self.assertEqual(run.masks.count(0), 1, run.masks)
                self.assertEqual(run.lines[-1], "Interrupt signal (2) received.", run.stdout)
                self.assertLess(ended, 5.0)
                self.assertGreater(ended, 2.5)
                self.assertIn('"how":"interrupt"', end)


class BlockedOutput(E2ETest):
    """A console that takes nothing for a while (a paused terminal, a selection in a Windows
    console) holds up no cycle; what could not wait is counted and said once output flows."""

    # Four devices change state every frame, each line carrying a 1000-byte serial number, so
    # the pipe and the queue behind it fill within seconds.
    SCENARIO = "".join(
        f"device {i} class=3 type=vive_tracker_{part} serial={chr(64 + i) * 1000} valid=10*\n"
        for i, part in enumerate(["waist", "chest", "left_foot", "right_foot"], start=1))

    def test_cycles_go_on_and_the_lost_lines_are_counted(self):
        session = self.session(self.SCENARIO)
        session.start()
        # Nothing is read: the pipe (64 kB) and then the queue fill up.
        session.receiver.wait_for(45, timeout=30)
        blocked = time.monotonic()
        session.receiver.wait_for(55, timeout=2 + 10 * 0.2 * 2)
        self.assertLess(time.monotonic() - blocked, 4.0, "the cycle waited for the console")
        session.interrupt()
        run = session.finish(timeout=20)
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertEqual(run.masks[-1], 0)
        counts = re.findall(r"^trackwatch: (\d+) lines could not be shown$", run.stderr, re.M)
        self.assertTrue(counts, run.stderr)
        shown = [l for l in run.lines if "Tracking" in l or "LOST" in l]
        # Every line either shown or counted: four per frame (the frame the interrupt came in
        # may be cut short, and the trace's last frame number may not be out yet).
        frames = max(c.frame for c in run.trace)
        self.assertLessEqual(abs(len(shown) + sum(map(int, counts)) - 4 * frames), 4)
        self.assertEqual(run.lines[-1], "Interrupt signal (2) received.")

    def test_the_log_gets_every_line_while_the_console_takes_none(self):
        session = self.session(self.SCENARIO)
        log = session.dir / "t.log"
        session.start("--log", log)
        session.receiver.wait_for(45, timeout=30)
        # Standard output and standard error are full by now; the log goes on regardless.
        held = log.read_text().count("\n")
        session.receiver.wait_for(55, timeout=2 + 10 * 0.2 * 2)
        self.assertGreater(log.read_text().count("\n"), held + 4 * 8)
        session.interrupt()
        run = session.finish(timeout=20)
        self.assertEqual(run.returncode, 0, run.stderr)
        lines = log.read_text().splitlines()[1:]
        self.assertEqual(lines[-1], "Interrupt signal (2) received.")
        changes = [l for l in lines if l.endswith(("Tracking", "LOST !"))]
        # Each device alternates every frame: a line missing anywhere would break the pattern.
        for index in range(1, 5):
            states = [l.endswith("Tracking") for l in changes if f" #{index} [" in l]
            self.assertEqual(states, [n % 2 == 0 for n in range(len(states))], index)
        frames = max(c.frame for c in run.trace)
        self.assertLessEqual(abs(len(changes) - 4 * frames), 4)
        # The console missed some and says so; the log missed none and does not.
        self.assertLess(len([l for l in run.lines if l.endswith(("Tracking", "LOST !"))]),
                        len(changes))
        self.assertRegex(run.stderr, r"(?m)^trackwatch: \d+ lines could not be shown$")
        self.assertNotIn("could not be shown", "\n".join(lines))
        # What the console did show is the log's lines in the log's order.
        shown = iter(lines)
        self.assertTrue(all(line in shown for line in run.lines[:-1]))

class EndWithBlockedOutput(E2ETest):
    """A console that takes nothing (a paused terminal, a reader that stopped reading) holds up
    no end: the process is gone within 3 s of the trigger, the zero out, the record ended."""

    CASES = [
        # (name, scenario, frame whose serial read of device 1 stalls, or None)
        ("orderly end", BlockedOutput.SCENARIO, None),
        ("stalled call", BlockedOutput.SCENARIO +
         f"device 1 class=3 type=vive_tracker_waist serial={'A' * 1000} valid=10* "
         "serial.stall=60000 serial.stall_frame=40\n", 40),
    ]

    def test_within_three_seconds(self):
        for name, scenario, stall_frame in self.CASES:
            with self.subTest(name), self.session(scenario) as session:
                record = session.dir / "r.jsonl"
                session.start("--record", record)
                # Nothing is read: the pipe (64 kB), then the queue fill up within 25 frames.
                session.receiver.wait_for(30, timeout=30)
                if stall_frame:
                    session.wait_for_trace("stall", timeout=20)
                asked = time.monotonic()
                session.interrupt()
                try:
                    session.process.wait(timeout=10)
                except subprocess.TimeoutExpired:
                    pass
                ended = time.monotonic() - asked
                run = session.finish()
                self.assertEqual(run.returncode, 0, run.stderr)
                self.assertLess(ended, 3.0)
                self.assertEqual(run.masks[-1], 0)
                self.assertIn('"how":"interrupt"', record.read_text().splitlines()[-1])


def sanitized():
    """Whether the binary is the sanitizers' build, whose handlers report a crash themselves and
    end the process with a status of their own."""
    return b"__asan_init" in harness.BINARY.read_bytes()


class Crash(E2ETest):
    """A crash, or a signal no end handles, still resets the avatar: the end's datagrams go out
    last, nothing is written, and the process dies of the signal as it would have."""

    mixed_datagrams = True
    FALSE_SLOTS = 12

    # (name, scenario line that crashes inside a runtime call, or None for a signal sent from
    # outside after a few cycles, the signal the process dies of)
    INSIDE = [
        ("write to an unmapped address", "crash segv 3 GetTrackedDeviceClass 2", signal.SIGSEGV),
        ("abort", "crash abort 3 GetStringTrackedDeviceProperty 3", signal.SIGABRT),
        ("stack overflow", "crash overflow 3 IsTrackedDeviceConnected 1", signal.SIGSEGV),
        ("SIGUSR1 raised", f"raise {int(signal.SIGUSR1)} 3 GetDeviceToAbsoluteTrackingPose",
         signal.SIGUSR1),
    ]
    OUTSIDE = [signal.SIGQUIT, signal.SIGUSR1, signal.SIGUSR2, signal.SIGALRM, signal.SIGVTALRM,
               signal.SIGPROF, signal.SIGXCPU, signal.SIGXFSZ, signal.SIGSEGV, signal.SIGBUS,
               signal.SIGILL, signal.SIGFPE, signal.SIGABRT]
    # Handled by the sanitizers too: they report and end with a status of their own.
    SANITIZERS_HANDLE = (signal.SIGSEGV, signal.SIGBUS, signal.SIGFPE)

    def check(self, run, record, signum):
        if not (sanitized() and signum in self.SANITIZERS_HANDLE):
            self.assertEqual(run.returncode, -signum, run.stderr)
            self.assertEqual(run.stderr, "")
        self.assertNotIn("Interrupt signal", run.stdout)
        # The end's list, last: the zero, then the twelve Bools false.
        end = [harness.decode_mask(d) if d.startswith(harness.OSC_ADDRESS + b"\0") else d
               for d in run.datagrams[-1 - self.FALSE_SLOTS:]]
        self.assertEqual(end[0], 0, run.masks)
        self.assertTrue(all(d.endswith(b",F\0\0") for d in end[1:]), end)
        self.assertGreaterEqual(len(run.masks), 3)
        self.assertNotEqual(run.masks[-2], 0, "the cycles' masks are not zero")
        lines = record.read_text().splitlines()
        self.assertEqual(json.loads(lines[0])["event"], "start")
        self.assertNotIn('"event":"end"', lines[-1])

    def test_a_crash_inside_a_runtime_call(self):
        for name, line, signum in self.INSIDE:
            if name == "stack overflow" and sanitized():
                continue  # the sanitizers take the overflow for their own report
            with self.subTest(name), self.session(BODY + line + "\n") as session:
                session.mixed_datagrams = True
                record = session.dir / "r.jsonl"
                run = session.run("--slot-params", "--record", record)
                self.assertEqual([c.name for c in run.trace if not c.is_call][-1:],
                                 [line.split()[0]])
                self.check(run, record, signum)

    def test_a_signal_no_end_handles(self):
        for signum in self.OUTSIDE:
            with self.subTest(signum.name), self.session(BODY) as session:
                session.mixed_datagrams = True
                record = session.dir / "r.jsonl"
                session.start("--slot-params", "--record", record)
                session.receiver.wait_for(2 * (1 + self.FALSE_SLOTS))
                session.interrupt(signum)
                self.check(session.finish(), record, signum)


class CrashDuringAnEnd(E2ETest):
    """A crash while an orderly end sends its list (the interrupt's end sends it a few hundred
    microseconds after the signal) still gets the rest of the list out: the receiver has the
    whole zero set whatever moment the crash hit."""

    mixed_datagrams = True
    RUNS = 60
    SPAN = 400e-6
    SLOTS = ["LeftHand", "RightHand", "LeftFoot", "RightFoot", "LeftShoulder", "RightShoulder",
             "LeftElbow", "RightElbow", "LeftKnee", "RightKnee", "Waist", "Chest"]

    def test_sigabrt_0_to_400_microseconds_after_an_interrupt(self):
        import test_battery
        short = []
        for run_number in range(self.RUNS):
            delay = self.SPAN * run_number / (self.RUNS - 1)
            with self.session(BODY) as session:
                session.start("--slot-params", "--battery")
                session.receiver.wait_for(2 * (1 + 12), timeout=20)
                pid = session.process.pid
                os.kill(pid, signal.SIGINT)
                due = time.perf_counter() + delay
                while time.perf_counter() < due:
                    pass
                os.kill(pid, signal.SIGABRT)
                run = session.finish()
            self.assertIn(run.returncode, (0, -signal.SIGABRT), run.stderr)
            params = [test_battery.decode_param(d) for d in run.datagrams]
            self.assertIn(("", 0), params, f"no zero {delay * 1e6:.0f} µs")
            after = set(params[params.index(("", 0)):])
            missing = [name for name in self.SLOTS + ["LowBattery"] if (name, False) not in after]
            if missing:
                short.append((round(delay * 1e6), missing))
        self.assertEqual(short, [], "(µs after the interrupt, end datagrams never sent)")


class IgnoredAtStart(E2ETest):
    """A signal the program is started with ignored stays ignored, as nohup and a shell's
    background jobs expect: it ends nothing, and the cycle goes on; the others end as ever."""

    # (how it is started, the signal that stays ignored, the one that then ends it)
    CASES = [
        ("nohup", signal.SIGHUP, signal.SIGINT),
        ("SIGINT ignored", signal.SIGINT, signal.SIGTERM),
        ("SIGTERM ignored", signal.SIGTERM, signal.SIGINT),
        ("SIGHUP ignored", signal.SIGHUP, signal.SIGTERM),
        # a crash signal sent from outside, which a fault of its own would not be
        ("SIGABRT ignored", signal.SIGABRT, signal.SIGINT),
        ("SIGUSR1 ignored", signal.SIGUSR1, signal.SIGINT),
    ]

    def test_sent_after_start_up_it_ends_nothing(self):
        for name, ignored, ending in self.CASES:
            with self.subTest(name), self.session(BODY) as session:
                if name == "nohup":
                    session.start(wrapper=["nohup"])
                else:
                    session.start(preexec_fn=lambda: signal.signal(ignored, signal.SIG_IGN))
                session.receiver.wait_for(2, timeout=20)
                session.interrupt(ignored)
                sent = session.receiver.count()
                session.receiver.wait_for(sent + 3, timeout=20)
                self.assertIsNone(session.process.poll())
                session.interrupt(ending)
                run = session.finish()
                self.assertCleanShutdown(run, signum=int(ending))
                self.assertEqual(run.masks.count(0), 1, run.masks)

    def test_its_own_abort_still_sends_the_zero(self):
        # Ignored at start, SIGABRT from the program's own abort() still ends it, zero first.
        with self.session(BODY + "crash abort 3 GetStringTrackedDeviceProperty 3\n") as session:
            session.start(preexec_fn=lambda: signal.signal(signal.SIGABRT, signal.SIG_IGN))
            run = session.finish()
        self.assertEqual(run.returncode, -signal.SIGABRT, run.stderr)
        self.assertEqual(run.masks[-1], 0, run.masks)
