"""trackwatch's command line: what each word prints and returns, mistyped words, --osc."""

import socket
import time
import unittest

from harness import E2ETest

WAIST_LOST = "device 1 class=3 type=vive_tracker_waist serial=W valid=0\n"


class CommandLine(E2ETest):
    def test_words_that_end_before_the_runtime(self):
        # (arguments, exit status, standard output starts with, standard error's first line)
        rows = [
            (["--help"], 0, "Usage: trackwatch", None),
            (["-h"], 0, "Usage: trackwatch", None),
            (["500", "-h"], 0, "Usage: trackwatch", None),
            # What a Windows user types for help, as -h.
            (["/?"], 0, "Usage: trackwatch", None),
            (["--slot-params", "/?"], 0, "Usage: trackwatch", None),
            (["--version"], 0, "trackwatch 0.", None),
            (["--record"], 2, "", "trackwatch: --record needs PATH"),
            (["--record", "--slot-params"], 2, "",
             "trackwatch: --record needs PATH, not the option word --slot-params"),
            (["--record", "-h"], 2, "", "trackwatch: --record needs PATH, not the option word -h"),
            (["--log", "--battery"], 2, "",
             "trackwatch: --log needs PATH, not the option word --battery"),
            (["--osc"], 2, "", "trackwatch: --osc needs HOST:PORT"),
            (["--osc", "9001"], 2, "", "trackwatch: --osc needs HOST:PORT, an IPv4 address or "
             "localhost and a port 1-65535, not 9001"),
            (["--osc", "example.com:9000"], 2, "", None),
            (["--osc", "127.0.0.1:70000"], 2, "", None),
        ]
        for arguments, status, stdout, stderr in rows:
            with self.subTest(arguments=arguments):
                with self.session(WAIST_LOST) as session:
                    run = session.run(*arguments)
                self.assertEqual(run.returncode, status, run.stderr)
                self.assertTrue(run.stdout.startswith(stdout), run.stdout)
                if stderr is not None:
                    self.assertEqual(run.stderr.splitlines()[0], stderr)
                if status == 2:
                    self.assertIn("Usage: trackwatch", run.stderr)
                self.assertEqual(run.trace, [], "the runtime was touched")
                self.assertEqual(run.masks, [])

    def test_the_help_fits_80_columns(self):
        with self.session() as session:
            run = session.run("--help")
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertGreater(len(run.lines), 10)
        self.assertEqual([l for l in run.lines if len(l) > 80], [])

    def test_a_mistyped_word_is_named_and_the_program_runs_on(self):
        rows = [
            (["--slot-param", "--exit-with-runtime"],
             ["trackwatch: unknown option --slot-param (did you mean --slot-params?)"]),
            (["--exit-with-runtim"],
             ["trackwatch: unknown option --exit-with-runtim (did you mean --exit-with-runtime?)"]),
            (["--frobnicate", "--recrod"], [
                "trackwatch: unknown option --frobnicate",
                "trackwatch: unknown option --recrod (did you mean --record?)"]),
            # within two edits of a short word, however unlike it looks
            (["--foo"], ["trackwatch: unknown option --foo (did you mean --log?)"]),
            (["500", "--battry"], ["trackwatch: unknown option --battry (did you mean --battery?)"]),
            # a lone "--" says nothing; a word of one dash and a letter, and "/?", are taken
            # for a mistyped option word
            (["--", "-x"], ["trackwatch: unknown option -x"]),
            (["-help"], ["trackwatch: unknown option -help (did you mean --help?)"]),
            (["-batery"], ["trackwatch: unknown option -batery (did you mean --battery?)"]),
            (["-v", "-slot-params"], [
                "trackwatch: unknown option -v (did you mean --version?)",
                "trackwatch: unknown option -slot-params (did you mean --slot-params?)"]),
            # Words for the destination point at --osc; the interval has no word.
            *[([word, "9001"], [f"trackwatch: unknown option {word} (to send elsewhere: --osc "
                                "HOST:PORT)"]) for word in ("--port", "--host", "--ip", "-p",
                                                            "--address")],
            (["--exit-with-runtime", "--host", "127.0.0.1"],
             ["trackwatch: unknown option --host (to send elsewhere: --osc HOST:PORT)"]),
            (["--interval", "500"], ["trackwatch: unknown option --interval (the interval is a "
                                     "number alone: trackwatch 500)"]),
            (["--interval", "1000"], ["trackwatch: unknown option --interval (the interval is a "
                                      "number alone: trackwatch 1000)"]),
            (["--interval"], ["trackwatch: unknown option --interval (the interval is a number "
                              "alone: trackwatch 500)"]),
            (["--interval", "--exit-with-runtime"],
             ["trackwatch: unknown option --interval (the interval is a number alone: "
              "trackwatch 500)"]),
        ]
        for arguments, warnings in rows:
            with self.subTest(arguments=arguments):
                with self.session(WAIST_LOST) as session:
                    run = session.run(*arguments, cycles=2)
                self.assertCleanShutdown(run)
                self.assertEqual(run.stderr.splitlines(), warnings)
                # The first such word is still the interval, read as 0: the 200 ms default.
                self.assertEqual(set(run.masks[:-1]), {1 << 10})

    def test_an_interval_over_a_minute_is_said_and_kept(self):
        # (interval argument, the interval it is read as, over a minute)
        rows = [
            ("-5", 4294967291, True),
            ("99999999999", 2147483647, True),
            ("60001", 60001, True),
            ("60000", 60000, False),
            ("150", 200, False),
            ("--port", 200, False),
        ]
        for argument, interval, over in rows:
            with self.subTest(argument=argument):
                with self.session(WAIST_LOST) as session:
                    session.start(argument, "--exit-with-runtime")
                    # The first poll comes at once; the next not before the interval.
                    session.receiver.wait_for(1)
                    session.interrupt()
                    run = session.finish()
                self.assertCleanShutdown(run)
                said = [l for l in run.stderr.splitlines() if "over a minute" in l]
                self.assertEqual(said, [f"trackwatch: interval {argument} is {interval} ms between "
                                        "polls, over a minute"] if over else [])
                if over:
                    # One poll, then the long sleep the interval asks for, cut by the interrupt.
                    self.assertEqual(run.masks, [1 << 10, 0])

    def test_osc_moves_every_datagram(self):
        session = self.session(WAIST_LOST)
        other = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.addCleanup(other.close)
        other.bind(("127.0.0.1", 9001))
        other.settimeout(5)
        session.start("--osc", "localhost:9001", "--slot-params")
        first = [other.recv(256) for _ in range(13)]
        session.interrupt()
        run = session.finish()
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertEqual(run.datagrams, [], "a datagram went to the default port")
        self.assertTrue(first[0].startswith(b"/avatar/parameters/OSClstrk\0"), first[0])
        self.assertTrue(first[11].startswith(b"/avatar/parameters/OSClstrk/Waist\0"), first[11])
        # The end's zero and twelve false come to the same place.
        other.settimeout(0.5)
        rest = []
        deadline = time.monotonic() + 3
        while time.monotonic() < deadline:
            try:
                rest.append(other.recv(256))
            except socket.timeout:
                break
        self.assertEqual(rest[-13][-4:], b"\0\0\0\0", rest[-13:])
        self.assertTrue(all(d.endswith(b",F\0\0") for d in rest[-12:]), rest[-12:])


if __name__ == "__main__":
    unittest.main()
