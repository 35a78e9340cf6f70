"""The whole program under valgrind's memcheck: start-up, cycles whose devices come and go and
whose texts are cut or too long, and the interrupt. No error, nothing definitely lost."""

import re
import unittest

from harness import E2ETest

CHANGING = """
device 0 class=1 type=hmd serial=HMD
device 1 class=2 role=1 type=knuckles serial=L valid=10*
device 2 class=2 role=21* type=knuckles serial=R valid=110*
device 3 class=3 type=vive_tracker_waist serial=W valid=1:3,0:2*
device 4 class=3 type=vive_tracker_left_foot serial=LF connected=1101*
device 5 class=3 type=_chest type.pad=1024 type.mode=unterminated serial=C valid=01*
device 6 class=3 type=_right_knee type.pad=3000 serial=RK serial.mode=unterminated serial.pad=1500
device 7 class=3232* type=vive_tracker_left_elbow serial.mode=fail valid=0
"""


class Memcheck(E2ETest):
    mixed_datagrams = True

    def test_no_errors_and_nothing_definitely_lost(self):
        # With every option word too (the quit never comes: the runtime's events are polled).
        for options in ([], ["--slot-params", "--record", "session.jsonl", "--exit-with-runtime"]):
            with self.subTest(options=options), self.session(CHANGING) as session:
                self.check_session(session, options)

    def check_session(self, session, options):
        log = session.dir / "memcheck.txt"
        session.start(*options, wrapper=["valgrind", "--tool=memcheck", "--leak-check=full",
                                         "--show-leak-kinds=definite",
                                         "--errors-for-leak-kinds=definite",
                                         "--track-origins=yes", "--error-exitcode=99",
                                         f"--log-file={log}"])
        # Valgrind slows start-up down a lot; six cycles see every device change at least once.
        session.receiver.wait_for(6 * (13 if "--slot-params" in options else 1), timeout=60)
        session.interrupt()
        run = session.finish(timeout=60)
        report = log.read_text()
        self.assertCleanShutdown(run)
        self.assertRegex(report, r"ERROR SUMMARY: 0 errors", report)
        lost = re.search(r"definitely lost: ([\d,]+) bytes", report)
        self.assertTrue(lost is None or lost.group(1) == "0", report)


if __name__ == "__main__":
    unittest.main()
