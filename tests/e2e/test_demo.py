"""scripts/demo, as a newcomer runs it: the set-up the README recommends, reaching oscdump; with
a scenario and words of one's own; and the stand-in's guide to running trackwatch by hand."""

import os
import re
import subprocess
import tempfile
import unittest
from pathlib import Path

from harness import BUILD, REPO, WAIT

DEMO_SCENARIO = REPO / "tools" / "standin-runtime" / "scenarios" / "full-body-demo.txt"
# The left foot is lost from frame 16 to 25 and the waist from frame 31: a session that ends at
# frame 20 holds the one loss.
END_AT_FRAME_20 = {
    "interrupt": "raise 2 20 GetDeviceToAbsoluteTrackingPose\n",
    "runtime quit": "event 700 20\n",
}


class Demo(unittest.TestCase):
    def demo(self, *args, ending):
        """Runs the demo's own part (already inside this module's network namespace) on the
        demo's scenario, ended at frame 20 by the scenario itself rather than after a time."""
        folder = Path(tempfile.mkdtemp(prefix="trackwatch-demo-"))
        self.addCleanup(subprocess.run, ["rm", "-rf", str(folder)])
        scenario = folder / "scenario.txt"
        scenario.write_text(DEMO_SCENARIO.read_text() + END_AT_FRAME_20[ending])
        env = dict(os.environ, DEMO_SECONDS="600", TRACKWATCH_BUILD=str(BUILD))
        done = subprocess.run([str(REPO / "scripts" / "demo"), "--inside", "--scenario",
                               scenario.name, *args], env=env, cwd=folder,
                              capture_output=True, text=True, timeout=10 * WAIT)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertIn("demo: trackwatch ended with status 0", done.stdout)
        return done.stdout

    def test_the_demo_shows_the_parameters_and_the_battery(self):
        out = self.demo(ending="interrupt")
        self.assertIn("demo: trackwatch --slot-params --battery polls", out)
        self.assertIn("Interrupt signal (2) received.", out)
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
        # As many body trackers as the demo's narration (told for its own scenario) names
        # have their first line; the one without a role has none.
        trackers = re.findall(r"(?m)^\S+ #\d+ \[vive_tracker_\w+\|\S+\] Tracking$", out)
        self.assertEqual(len(trackers), 8, out)
        narration = (REPO / "scripts" / "demo").read_text()
        self.assertIn("two controllers, eight body trackers and one tracker without a role",
                      narration)

    def test_words_after_the_double_dash_are_trackwatchs(self):
        out = self.demo("--", "--battery", "--exit-with-runtime", ending="runtime quit")
        self.assertIn("demo: trackwatch --battery --exit-with-runtime polls", out)
        # It ended by itself, on the runtime's quit, before the demo's time was up.
        self.assertIn("OpenVR runtime is quitting.", out)
        self.assertNotIn("Interrupt signal", out)
        # The integer and the batteries, without the Bools of --slot-params.
        masks = re.findall(r"avatar <- /avatar/parameters/OSClstrk i (\d+)", out)
        self.assertEqual(masks, ["0", "4", "0"], out)
        self.assertNotIn("/avatar/parameters/OSClstrk/LeftFoot ", out)
        self.assertRegex(out, r"avatar <- /avatar/parameters/OSClstrk/RightKneeBattery f 0\.18")

    def test_a_scenario_that_is_not_there(self):
        done = subprocess.run([str(REPO / "scripts" / "demo"), "--inside", "--scenario",
                               "no-such-scenario.txt"], capture_output=True, text=True,
                              timeout=WAIT)
        self.assertEqual((done.returncode, done.stderr),
                         (2, "demo: no scenario file no-such-scenario.txt\n"))


class ByHand(unittest.TestCase):
    def test_the_stand_ins_guide_as_pasted(self):
        # Its two blocks of commands, as a shell at the repository's top runs them; the
        # trackwatch started by hand ends by itself here, on a quit the scenario adds.
        guide = (REPO / "tools" / "standin-runtime" / "README.md").read_text()
        blocks = re.findall(r"\n\n((?:    .*\n)+)", guide)
        [setup] = [b for b in blocks if "work=$(mktemp -d)" in b]
        [by_hand] = [b for b in blocks if "build/trackwatch " in b]
        top = Path(tempfile.mkdtemp(prefix="trackwatch-by-hand-"))
        self.addCleanup(subprocess.run, ["rm", "-rf", str(top)])
        # A top of the repository whose build is the one under test.
        (top / "build").symlink_to(BUILD)
        (top / "tools").symlink_to(REPO / "tools")
        script = "\n".join(l[4:] for l in (setup + by_hand).splitlines())
        started = "build/trackwatch --slot-params --battery 500"
        self.assertIn(started, script)
        script = "set -e\n" + script.replace(
            started, 'cat "$STANDIN_SCENARIO" - <<<"event 700 6" >"$work/s.txt"\n'
                     f'STANDIN_SCENARIO=$work/s.txt {started} --exit-with-runtime')
        script += '\nrm -rf "$work"\n'
        env = {k: v for k, v in os.environ.items() if not k.startswith(("VR_", "STANDIN_"))}
        done = subprocess.run(["bash", "-c", script], cwd=top, env=env, capture_output=True,
                              text=True, timeout=10 * WAIT)
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        out = done.stdout
        self.assertIn("[vive_tracker_left_foot|LHR-TLF1] Tracking", out)
        self.assertIn("OpenVR runtime is quitting.", out)
        # oscdump saw the integer and the Bools; the runtime's trace has the registration.
        self.assertRegex(out, r"/avatar/parameters/OSClstrk i 0")
        self.assertRegex(out, r"/avatar/parameters/OSClstrk/LeftFoot F")
        self.assertIn("AddApplicationManifest", out)


if __name__ == "__main__":
    unittest.main()
