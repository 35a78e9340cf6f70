"""scripts/demo, as a newcomer runs it: the set-up the README recommends, reaching oscdump."""

import os
import re
import subprocess
import unittest

from harness import BUILD, REPO


class Demo(unittest.TestCase):
    def test_the_demo_shows_the_parameters_and_the_battery(self):
        env = dict(os.environ, DEMO_SECONDS="4", TRACKWATCH_BUILD=str(BUILD))
        # Already inside this module's network namespace: the demo's own part only.
        done = subprocess.run([str(REPO / "scripts" / "demo"), "--inside"], env=env,
                              capture_output=True, text=True, timeout=60)
        self.assertEqual(done.returncode, 0, done.stderr)
        out = done.stdout
        self.assertIn("demo: trackwatch ended with status 0", out)
        # The left foot is lost from 3 s on: its bit in the integer, and its Bool.
        self.assertRegex(out, r"avatar <- /avatar/parameters/OSClstrk i 4 +lost: LeftFoot")
        # Each parameter when its value changes: the integer too, the Bools as true and false.
        masks = re.findall(r"avatar <- /avatar/parameters/OSClstrk i (\d+)", out)
        self.assertEqual(masks, ["0", "4", "0"], out)
        bools = re.findall(r"avatar <- /avatar/parameters/OSClstrk/LeftFoot (\S+)", out)
        self.assertEqual(bools, ["false", "true", "false"], "the end sets every Bool false")
        self.assertRegex(out, r"avatar <- /avatar/parameters/OSClstrk i 0 +\(nothing lost\)\n"
                              r"(.*\n)*demo: trackwatch ended")
        # The right knee's battery is low from its first read: the console's warning, its
        # level as a Float, and LowBattery true until the end sets it false.
        self.assertRegex(out, r"(?m)^\d\d:\d\d:\d\d\.\d{3} #8 \[vive_tracker_right_knee\|LHR-TRK1\] "
                              r"battery 18 %$")
        self.assertRegex(out, r"avatar <- /avatar/parameters/OSClstrk/RightKneeBattery f 0\.18")
        low = re.findall(r"avatar <- /avatar/parameters/OSClstrk/LowBattery (\S+)", out)
        self.assertEqual(low, ["true", "false"], out)
        # The report has it too: the knee's lowest level so far, the last cell of its row.
        self.assertRegex(out, r"(?m)^  #8 +RightKnee .* 18 %$")
        self.assertRegex(out, r"Report: .*\.html")


if __name__ == "__main__":
    unittest.main()
