"""--avatar-check: the real trackwatch against the stand-in avatar application
(tools/standin-avatar), found by multicast DNS on this namespace's own loopback, or named with
--oscquery; and trackwatch-autostart status doing the same check once."""

import json
import os
import re
import signal
import subprocess
import tempfile
import time
import unittest
from pathlib import Path

from harness import BINARY, REPO, E2ETest, Session, assert_clean_shutdown

AUTOSTART = Path(os.environ.get("TRACKWATCH_AUTOSTART_BIN", BINARY.parent / "trackwatch-autostart"))
REPORT = Path(os.environ.get("TRACKWATCH_REPORT_BIN", BINARY.parent / "trackwatch-report"))
STANDIN_AVATAR = REPO / "tools" / "standin-avatar" / "standin-avatar"
SYSTEM_PYTHON = "/usr/bin/python3"

SCENARIO = "device 1 class=2 role=1 type=knuckles serial=L valid=1\n"
BODY_PARTS = ["LeftHand", "RightHand", "LeftFoot", "RightFoot", "LeftShoulder", "RightShoulder",
              "LeftElbow", "RightElbow", "LeftKnee", "RightKnee", "Waist", "Chest"]
# Where the stand-in puts the stored configuration below the home it is given.
STORED = (".local/share/Steam/steamapps/compatdata/1000/pfx/drive_c/users/steamuser/AppData/"
          "LocalLow/StandInMaker/StandInApp/OSC/usr_00000000-1111-2222-3333-444444444444/Avatars")
ID_A = "avtr_0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d"
ID_B = "avtr_1b2c3d4e-5f6a-4b7c-9d8e-0f1a2b3c4d5e"
CHECK_LINE = re.compile(r"trackwatch: (avatar |OSCQuery at |no avatar application |"
                        r"the avatar application )")

MULTICAST_PROBLEM = None


def setUpModule():
    """Multicast on this namespace's loopback, the only interface it has (tests/e2e/netns-run):
    what the search sends never leaves it."""
    global MULTICAST_PROBLEM
    if not os.path.exists(SYSTEM_PYTHON) or subprocess.run(
            [SYSTEM_PYTHON, "-c", "import zeroconf"], capture_output=True).returncode != 0:
        MULTICAST_PROBLEM = "python3-zeroconf is not installed for /usr/bin/python3"
        return
    links = subprocess.run(["ip", "-o", "link"], capture_output=True, text=True).stdout
    if [l.split(":")[1].strip() for l in links.splitlines()] != ["lo"]:
        MULTICAST_PROBLEM = "not in a private network namespace holding only its loopback"
        return
    for command in (["ip", "link", "set", "lo", "multicast", "on"],
                    ["ip", "route", "replace", "224.0.0.0/4", "dev", "lo"]):
        result = subprocess.run(command, capture_output=True, text=True)
        if result.returncode != 0:
            MULTICAST_PROBLEM = f"{' '.join(command)}: {result.stderr.strip()}"
            return


def every_parameter():
    parameters = {"OSClstrk": "i", "OSClstrk/LowBattery": "T"}
    for part in BODY_PARTS:
        parameters[f"OSClstrk/{part}"] = "T"
        parameters[f"OSClstrk/{part}Battery"] = "f"
    return parameters


def avatar(avatar_id, parameters, **more):
    return {"id": avatar_id, "name": "test avatar", "parameters": parameters, **more}


class StandInAvatar:
    """The stand-in application, run with the avatar fixtures given."""

    def __init__(self, test, home, avatars, *options):
        self.folder = Path(tempfile.mkdtemp(prefix="standin-avatar-", dir=home))
        files = []
        for number, fixture in enumerate(avatars):
            path = self.folder / f"avatar-{number}.json"
            path.write_text(json.dumps(fixture))
            files += ["--avatar", str(path)]
        self.port_file = self.folder / "port"
        self.process = subprocess.Popen(
            [SYSTEM_PYTHON, str(STANDIN_AVATAR), *files, "--home", str(home),
             "--port-file", str(self.port_file), *map(str, options)],
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        test.addCleanup(self.stop)

    def port(self, timeout=30):
        deadline = time.monotonic() + timeout
        while not self.port_file.exists():
            if self.process.poll() is not None:
                raise AssertionError("the stand-in avatar application ended: " +
                                     self.process.stderr.read().decode(errors="replace"))
            if time.monotonic() > deadline:
                raise AssertionError("the stand-in avatar application never listened")
            time.sleep(0.05)
        return int(self.port_file.read_text())

    def change_avatar(self):
        self.process.send_signal(signal.SIGUSR1)

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.process.stderr.close()


def check_lines(text):
    return [line for line in text.splitlines() if CHECK_LINE.match(line)]


class AvatarCheckTest(E2ETest):
    def setUp(self):
        if MULTICAST_PROBLEM:
            self.skipTest(MULTICAST_PROBLEM)

    def start(self, session, *words):
        log = session.dir / "trackwatch.log"
        session.start("--log", log, *words)
        return log

    def wait_for_lines(self, session, log, count, timeout=60):
        """The check's lines in the log, once there are `count` of them."""
        deadline = time.monotonic() + timeout
        while True:
            lines = check_lines(log.read_text(errors="replace")) if log.exists() else []
            if len(lines) >= count:
                return lines
            if session.process.poll() is not None or time.monotonic() > deadline:
                raise AssertionError(f"{len(lines)} of {count} lines: {lines}")
            time.sleep(0.05)

    def end(self, session):
        session.interrupt()
        run = session.finish(timeout=20)
        assert_clean_shutdown(run, traced=False, checks=self)
        return run


def found(port=9000):
    return f"trackwatch: avatar application found: StandIn Avatar Application (OSC port {port})"


def about(avatar_id):
    return f"trackwatch: avatar {avatar_id}: "


class Avatars(AvatarCheckTest):
    """A table of avatars, each with the exact lines it gives."""

    def rows(self, home):
        stored = str(home / STORED / f"{ID_A}.json")
        a = about(ID_A)
        return [
            ("every parameter right", [avatar(ID_A, every_parameter())],
             ["--slot-params", "--battery"], [],
             [found(), a + "takes 26 of the 26 parameters trackwatch sends"]),
            ("a subset", [avatar(ID_A, {"OSClstrk": "i", "OSClstrk/LeftFoot": "T",
                                        "OSClstrk/Waist": "F", "Other": "f"})],
             ["--slot-params"], [],
             [found(), a + "takes 3 of the 13 parameters trackwatch sends"]),
            ("none", [avatar(ID_A, {"VRCEmote": "i"})], [], [],
             [found(), a + "takes 0 of the 1 parameters trackwatch sends",
              a + "none of the parameters trackwatch sends"]),
            ("an Int where a Bool is sent",
             [avatar(ID_A, {"OSClstrk": "i", "OSClstrk/LeftFoot": "i"})], ["--slot-params"], [],
             [found(), a + "takes 1 of the 13 parameters trackwatch sends",
              a + "OSClstrk/LeftFoot is Int on the avatar; trackwatch sends Bool"]),
            ("a Float sent to a Bool",
             [avatar(ID_A, {"OSClstrk": "i", "OSClstrk/WaistBattery": "T"})], ["--battery"], [],
             [found(), a + "takes 1 of the 14 parameters trackwatch sends",
              a + "OSClstrk/WaistBattery is Bool on the avatar; trackwatch sends Float"]),
            ("Bools without --slot-params",
             [avatar(ID_A, {"OSClstrk": "i", "OSClstrk/LeftFoot": "T", "OSClstrk/Chest": "T"})],
             [], [],
             [found(), a + "takes 1 of the 1 parameters trackwatch sends",
              a + "has OSClstrk/LeftFoot, OSClstrk/Chest; they need --slot-params"]),
            ("LowBattery without --battery",
             [avatar(ID_A, {"OSClstrk/LeftFoot": "T", "OSClstrk/LowBattery": "T"})],
             ["--slot-params"], [],
             [found(), a + "takes 1 of the 13 parameters trackwatch sends",
              a + "has OSClstrk/LowBattery; they need --battery"]),
            ("a misspelt and a wrongly cased name",
             [avatar(ID_A, {"OSClstrk": "i", "OSClstrk/LeftFeet": "T",
                            "OSCLstrk/LeftFoot": "T"})],
             ["--slot-params"], [],
             [found(), a + "takes 1 of the 13 parameters trackwatch sends",
              a + "OSClstrk/LeftFeet is not a parameter trackwatch sends "
                  "(did you mean OSClstrk/LeftFoot?)",
              a + "OSCLstrk/LeftFoot is not a parameter trackwatch sends "
                  "(did you mean OSClstrk/LeftFoot?)"]),
            ("a stale stored configuration",
             [avatar(ID_A, {"OSClstrk": "i", "OSClstrk/LeftFoot": "T", "OSClstrk/Waist": "T"},
                     stored=["OSClstrk", "OSClstrk/Waist"])],
             ["--slot-params"], [],
             [found(), a + "takes 3 of the 13 parameters trackwatch sends",
              a + "its stored OSC configuration lacks OSClstrk/LeftFoot; reset the avatar's OSC "
                  f"configuration in the application, or delete {stored}"]),
            ("a port that differs", [avatar(ID_A, {"OSClstrk": "i"})], [], ["--osc-port", 9001],
             [found(9001),
              "trackwatch: the avatar application listens on 127.0.0.1:9001; trackwatch sends "
              "to 127.0.0.1:9000",
              a + "takes 1 of the 1 parameters trackwatch sends"]),
            ("an id with ../, shown escaped, naming no file",
             [avatar("../../../../x y\x1b", {"OSClstrk": "f"})], [], [],
             [found(), "trackwatch: avatar ../../../../x\\x20y\\x1b: takes 0 of the 1 "
                       "parameters trackwatch sends",
              "trackwatch: avatar ../../../../x\\x20y\\x1b: OSClstrk is Float on the avatar; "
              "trackwatch sends Int",
              "trackwatch: avatar ../../../../x\\x20y\\x1b: none of the parameters trackwatch "
              "sends"]),
        ]

    def test_each_avatar_gives_its_lines(self):
        for row in range(len(self.rows(Path("/")))):
            # One session at a time: each has the receiver on port 9000.
            with Session(SCENARIO) as session, self.subTest(self.rows(Path("/"))[row][0]):
                _, avatars, words, options, expected = self.rows(session.dir)[row]
                # A file the crafted id would reach if it named one: a stale configuration.
                bait = session.dir / STORED / "../../../../x y\x1b.json"
                bait.parent.mkdir(parents=True, exist_ok=True)
                bait.write_text('{"parameters": []}')
                standin = StandInAvatar(self, session.dir, avatars, *options)
                standin.port()
                log = self.start(session, "--avatar-check", *words)
                self.wait_for_lines(session, log, len(expected))
                run = self.end(session)
                standin.stop()
                self.assertEqual(check_lines(log.read_text(errors="replace")), expected)
                self.assertEqual(check_lines(run.stderr), expected, "standard error too")
                self.assertEqual(check_lines(run.stdout), [], "nothing on standard output")


if __name__ == "__main__":
    unittest.main()
