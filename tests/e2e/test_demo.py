"""scripts/demo, as a newcomer runs it: the set-up the README recommends, reaching oscdump."""

import os
import re
import subprocess
import unittest

from harness import BUILD, REPO


class Demo(unittest.TestCase):
    def test_the_demo_shows_the_integer_and_the_bools(self):
        env = dict(os.environ, DEMO_SECONDS="4", TRACKWATCH_BUILD=str(BUILD))
        # Already inside this module's network namespace: the demo's own part only.
        done = subprocess.run([str(REPO / "scripts" / "demo"), "--inside"], env=env,
                              capture_output=True, text=True, timeout=60)
        self.assertEqual(done.returncode, 0, done.stderr)
        out = done.stdout
        self.assertIn("demo: trackwatch ended with status 0", out)
        # The left foot is lost from 3 s on: its bit in the integer, and its Bool.
        self.assertRegex(out, r"avatar <- /avatar/parameters/OSClstrk i 4 +lost: LeftFoot")
        bools = re.findall(r"avatar <- /avatar/parameters/OSClstrk/LeftFoot ([TF])", out)
        self.assertEqual(bools[:2], ["F", "T"], out)
        self.assertEqual(bools[-1], "F", "the end sets every Bool false")
        self.assertRegex(out, r"avatar <- /avatar/parameters/OSClstrk i 0 +\(nothing lost\)\n"
                              r"(.*\n)*demo: trackwatch ended")
        self.assertRegex(out, r"Report: .*\.html")


if __name__ == "__main__":
    unittest.main()
