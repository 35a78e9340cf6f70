"""The option words and --exit-with-runtime: help and version, the interval among options, and
the end that follows the runtime's quit event."""

import signal
import subprocess
import time
import unittest

from harness import E2ETest, assert_clean_shutdown, assert_snapshot_spacing

OPTION_WORDS = ["--exit-with-runtime", "--slot-params", "--record", "--help", "--version"]
QUIT = 700
BODY = """
device 1 class=2 role=1 type=knuckles serial=L valid=10*
device 3 class=3 type=vive_tracker_waist serial=W valid=110*
"""


class Options(E2ETest):
    # sizeof(vr::VREvent_t) of the header the program is built with.
    EVENT_SIZE = 60

    def test_help_and_version_do_nothing_else(self):
        for word in ("--help", "--version"):
            with self.subTest(word=word):
                with self.session(BODY) as session:
                    run = session.run(word, "500")
                self.assertEqual(run.returncode, 0, run.stderr)
                self.assertEqual(run.datagrams, [])
                self.assertEqual(run.trace, [], "the runtime was attached")
                if word == "--help":
                    for option in OPTION_WORDS:
                        self.assertEqual(len([l for l in run.lines if l.split()[:1] == [option]]),
                                         1, f"{option} has no line of its own: {run.stdout}")
                else:
                    self.assertRegex(run.stdout, r"^trackwatch \d+\.\d+\.\d+\r?\n$")

    def test_interval_before_or_after_the_option(self):
        for args in (["--exit-with-runtime", "700"], ["700", "--exit-with-runtime"]):
            with self.subTest(args=args):
                with self.session(BODY, snapshots=True) as session:
                    run = session.run(*args, cycles=3)
                self.assertCleanShutdown(run)
                assert_snapshot_spacing(run, 700, checks=self)
                polls = [c for c in run.trace if c.name == "PollNextEvent"]
                self.assertTrue(polls)
                self.assertEqual({tuple(c.args) for c in polls}, {(str(self.EVENT_SIZE),)})

    def test_unknown_words_are_the_interval_as_before(self):
        # "--foo" is no option word: it is the interval argument, read as 0, so 200 ms.
        run = self.session(BODY, snapshots=True).run("--foo", "900", cycles=3)
        self.assertCleanShutdown(run)
        assert_snapshot_spacing(run, 200, checks=self)

    def test_without_the_option_no_event_call(self):
        run = self.session(BODY + f"event {QUIT} 2\n").run("300", cycles=4)
        self.assertCleanShutdown(run)
        self.assertFalse([c for c in run.trace
                          if c.name in ("PollNextEvent", "AcknowledgeQuit_Exiting")])

    def test_record_without_its_path(self):
        run = self.session(BODY).run("--record")
        self.assertEqual(run.returncode, 2)
        self.assertIn("--record", run.stderr)
        self.assertEqual((run.trace, run.datagrams), ([], []))


class RuntimeQuit(E2ETest):
    def assertQuitEnd(self, run):
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertEqual(run.lines[-1], "OpenVR runtime is quitting.", run.stdout)
        self.assertFalse([l for l in run.lines if l.startswith("Interrupt signal")])
        self.assertEqual(run.masks[-1], 0)
        calls = [c for c in run.trace if c.is_call]
        names = [c.name for c in calls]
        # Acknowledged, then the connection closed, and nothing after it.
        self.assertEqual(names[-2:], ["AcknowledgeQuit_Exiting", "Cleanup"], names[-6:])
        self.assertEqual(names.count("Cleanup"), 1)
        self.assertFalse([c for c in run.trace if c.after_cleanup])

    def test_quit_ends_the_program(self):
        # Another event comes first and is ignored; the quit arrives in frame 3.
        session = self.session(BODY + "event 100 1\n" f"event {QUIT} 3\n")
        run = session.run("--exit-with-runtime", timeout=10)
        self.assertQuitEnd(run)
        self.assertEqual(max(c.frame for c in run.trace), 3)
        # Three cycles sent, then the zero.
        self.assertEqual(len(run.masks), 4, run.masks)

    def test_quit_during_the_longest_interval_is_noticed_within_a_second(self):
        session = self.session(BODY + f"event {QUIT} 1 1500\n")
        session.start("-1", "--exit-with-runtime")
        session.receiver.wait_for(1)
        first = session.receiver.times()[0]
        run = session.finish(timeout=10)
        self.assertQuitEnd(run)
        self.assertEqual(len(run.masks), 2)
        waited = run.times[-1] - first
        self.assertGreater(waited, 1.5)
        self.assertLess(waited, 1.5 + 1.0 + 1.0, "the quit waited for more than a look a second")

    def test_interrupt_and_quit_together_end_once(self):
        # SIGINT arrives inside the very call that hands out the quit: the interrupt came first.
        session = self.session(BODY + f"event {QUIT} 2\n" "raise 2 2 PollNextEvent\n")
        run = session.run("--exit-with-runtime")
        assert_clean_shutdown(run, 2, checks=self)
        self.assertNotIn("OpenVR runtime is quitting.", run.lines)
        self.assertEqual(len(run.masks), 3)

    def test_interrupt_before_any_quit(self):
        run = self.session(BODY).run("--exit-with-runtime", cycles=2, signum=signal.SIGINT)
        self.assertCleanShutdown(run)


if __name__ == "__main__":
    unittest.main()


class TwoCopies(E2ETest):
    """A copy that starts while another sends to the same destination says so, once, and goes
    on; each holds a lock file of its destination while it runs."""

    LINE = ("trackwatch: another trackwatch (process {}) sends to {} too; the avatar shows "
            "whichever sent last\n")

    def lock_file(self, session, folder=None):
        return (folder or session.runtime_dir) / "trackwatch-127.0.0.1-9000.lock"

    def pid_of(self, process):
        """The number the program knows itself by."""
        return str(process.pid)

    def copy(self, session, *args):
        process = subprocess.Popen(session.command(*args), env=session.env, cwd=session.dir,
                                   stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE)
        self.addCleanup(process.stderr.close)
        self.addCleanup(process.stdout.close)
        self.addCleanup(process.kill)
        return process

    def connected(self, session, process):
        """Waits until the runtime saw `process` connect: its lock is taken, or its line said."""
        deadline = time.monotonic() + 30
        while sum(c.name == "Init" for c in session.read_trace()) <= self.connections:
            self.assertLess(time.monotonic(), deadline, "the copy never connected")
            self.assertIsNone(process.poll())
            time.sleep(0.05)
        self.connections += 1

    def end(self, process):
        process.send_signal(signal.SIGINT)
        stdout, stderr = process.communicate(timeout=20)
        self.assertEqual(process.returncode, 0, stderr)
        return stderr.decode().replace("\r\n", "\n")

    def wait_for_another_holder(self, lock, number):
        deadline = time.monotonic() + 20
        while lock.read_text().strip() in (number, ""):
            self.assertLess(time.monotonic(), deadline, lock.read_text())
            time.sleep(0.05)

    def test_the_later_copy_says_so(self):
        # (first copy's words, second's, the destination both send to or None)
        cases = [
            ([], [], "127.0.0.1:9000"),
            (["--osc", "localhost:9000"], ["--slot-params"], "127.0.0.1:9000"),
            ([], ["--osc", "127.0.0.1:9001"], None),
        ]
        for first_args, second_args, shared in cases:
            with self.subTest(first=first_args, second=second_args), \
                    self.session(BODY) as session:
                self.connections = 0
                first = self.copy(session, *first_args)
                self.connected(session, first)
                holder = self.lock_file(session).read_text().strip()
                self.assertEqual(holder, self.pid_of(first) or holder)
                second = self.copy(session, *second_args)
                self.connected(session, second)
                said = self.end(second)
                self.assertEqual(self.end(first), "")
                self.assertEqual(said, self.LINE.format(holder, shared) if shared else "")

    def test_a_lock_left_by_a_process_that_is_gone_is_taken_over(self):
        session = self.session(BODY)
        self.connections = 0
        lock = self.lock_file(session)
        lock.parent.mkdir(parents=True, exist_ok=True)
        lock.write_text("999999999\n")
        first = self.copy(session)
        self.connected(session, first)
        first_number = lock.read_text().strip()
        self.assertNotEqual(first_number, "999999999")
        self.assertEqual(first_number, self.pid_of(first) or first_number)
        # Once the first ends, the copy that ran beside it holds the lock for the next.
        second = self.copy(session)
        self.connected(session, second)
        self.assertEqual(self.end(first), "")
        self.wait_for_another_holder(lock, first_number)
        second_number = lock.read_text().strip()
        self.assertEqual(second_number, self.pid_of(second) or second_number)
        third = self.copy(session)
        self.connected(session, third)
        self.assertEqual(self.end(third), self.LINE.format(second_number, "127.0.0.1:9000"))
        self.assertEqual(self.end(second), self.LINE.format(first_number, "127.0.0.1:9000"))

    def test_without_a_runtime_folder_the_state_folder(self):
        # (environment, folder of the lock under the session's folder)
        cases = [({"XDG_RUNTIME_DIR": None, "XDG_STATE_HOME": "state"}, "state/trackwatch"),
                 ({"XDG_RUNTIME_DIR": None, "XDG_STATE_HOME": None}, ".local/state/trackwatch"),
                 ({"XDG_RUNTIME_DIR": "missing", "XDG_STATE_HOME": None},
                  ".local/state/trackwatch")]
        for changes, folder in cases:
            with self.subTest(folder), self.session(BODY) as session:
                self.connections = 0
                for name, value in changes.items():
                    session.env.pop(name, None)
                    if value:
                        session.env[name] = str(session.dir / value)
                first = self.copy(session)
                self.connected(session, first)
                lock = self.lock_file(session, session.dir / folder)
                self.assertEqual(lock.read_text(), f"{first.pid}\n")
                second = self.copy(session)
                self.connected(session, second)
                self.assertEqual(self.end(second),
                                 self.LINE.format(first.pid, "127.0.0.1:9000"))
                self.end(first)
