"""--avatar-check: the real trackwatch against the stand-in avatar application
(tools/standin-avatar), found by multicast DNS on this namespace's own loopback; and
trackwatch-autostart status doing the same check once."""

import contextlib
import json
import os
import re
import signal
import socket
import subprocess
import tempfile
import threading
import time
import unittest
from pathlib import Path

import harness
from harness import (BINARY, REPO, E2ETest, Run, assert_clean_shutdown, attach_strace,
                     expected_cycle_calls)

AUTOSTART = Path(os.environ.get("TRACKWATCH_AUTOSTART_BIN", BINARY.parent / "trackwatch-autostart"))
REPORT = Path(os.environ.get("TRACKWATCH_REPORT_BIN", BINARY.parent / "trackwatch-report"))
STANDIN_AVATAR = REPO / "tools" / "standin-avatar" / "standin-avatar"
SYSTEM_PYTHON = "/usr/bin/python3"

SCENARIO = "device 1 class=2 role=1 type=knuckles serial=L valid=1\n"
BODY_PARTS = ["LeftHand", "RightHand", "LeftFoot", "RightFoot", "LeftShoulder", "RightShoulder",
              "LeftElbow", "RightElbow", "LeftKnee", "RightKnee", "Waist", "Chest"]
# Where the stand-in puts the stored configurations below the LocalLow folder.
AVATARS_BELOW_LOCAL_LOW = ("StandInMaker/StandInApp/OSC/"
                           "usr_00000000-1111-2222-3333-444444444444/Avatars")
LINUX_LOCAL_LOW = ".local/share/Steam/steamapps/compatdata/1000/pfx/drive_c/users/steamuser/" \
                  "AppData/LocalLow"
ID_A = "avtr_0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d"
ID_B = "avtr_1b2c3d4e-5f6a-4b7c-9d8e-0f1a2b3c4d5e"
CRAFTED_ID = "../../../../x y\x1b"
CRAFTED_SHOWN = "../../../../x\\x20y\\x1b"
CHECK_LINE = re.compile(r"(trackwatch: )?(avatar |OSCQuery at |no avatar application |"
                        r"the avatar application )")
NONE_FOUND = ("trackwatch: no avatar application found over OSCQuery; is OSC on in it, and "
              "multicast DNS allowed here?")

MULTICAST_PROBLEM = None


def setUpModule():
    """Multicast on this namespace's loopback, the only interface it has (tests/e2e/netns-run):
    what the search sends never leaves it."""
    global MULTICAST_PROBLEM
    if subprocess.run([SYSTEM_PYTHON, "-c", "import zeroconf"],
                      capture_output=True).returncode != 0:
        MULTICAST_PROBLEM = "python3-zeroconf is not installed for /usr/bin/python3"
        return
    MULTICAST_PROBLEM = harness.multicast_problem()
    if MULTICAST_PROBLEM:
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


def found(port=9000):
    return f"trackwatch: avatar application found: StandIn Avatar Application (OSC port {port})"


def about(avatar_id):
    return f"trackwatch: avatar {avatar_id}: "


def takes(avatar_id, k, n):
    return about(avatar_id) + f"takes {k} of the {n} parameters trackwatch sends"


def check_lines(text):
    return [line for line in text.splitlines() if CHECK_LINE.match(line)]


class StandInAvatar:
    """The stand-in application, run with the avatar fixtures given; its own lines (one per
    request, one per avatar loaded) are kept."""

    def __init__(self, test, folder, avatars, *options):
        self.folder = Path(tempfile.mkdtemp(prefix="standin-avatar-", dir=folder))
        files = []
        for number, fixture in enumerate(avatars):
            path = self.folder / f"avatar-{number}.json"
            path.write_text(json.dumps(fixture))
            files += ["--avatar", str(path)]
        self.port_file = self.folder / "port"
        # Chosen here, so that trackwatch can be told it before the stand-in listens.
        with socket.socket() as free:
            free.bind(("127.0.0.1", 0))
            self.http_port = free.getsockname()[1]
        self.lines = []
        self.process = subprocess.Popen(
            [SYSTEM_PYTHON, str(STANDIN_AVATAR), *files, "--port-file", str(self.port_file),
             "--http-port", str(self.http_port), *map(str, options)],
            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()
        test.addCleanup(self.stop)

    def _read(self):
        for line in self.process.stdout:
            self.lines.append(line.decode(errors="replace").rstrip("\n"))

    def port(self, timeout=60):
        deadline = time.monotonic() + timeout
        while not self.port_file.exists():
            if self.process.poll() is not None:
                raise AssertionError(f"the stand-in avatar application ended: {self.lines}")
            if time.monotonic() > deadline:
                raise AssertionError("the stand-in avatar application never listened")
            time.sleep(0.05)
        return int(self.port_file.read_text())

    def wait_for(self, text, count=1, timeout=60):
        deadline = time.monotonic() + timeout
        while sum(text in line for line in list(self.lines)) < count:
            if time.monotonic() > deadline:
                raise AssertionError(f"the stand-in never said {text!r} {count} times: "
                                     f"{self.lines}")
            time.sleep(0.05)

    def change_avatar(self):
        self.process.send_signal(signal.SIGUSR1)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.reader.join(timeout=10)
        self.process.stdout.close()


class AvatarCheckTest(E2ETest):
    """Written for the Linux build, where the search finds the stand-in; the Windows build's
    tests override the hooks to name it with --oscquery."""

    # --slot-params and --battery send more than the integer.
    mixed_datagrams = True

    # -- hooks ---------------------------------------------------------------------------------

    def setUp(self):
        if MULTICAST_PROBLEM:
            self.skipTest(MULTICAST_PROBLEM)

    def local_low(self, session):
        """The folder below which the avatar application keeps its stored configurations."""
        return session.dir / LINUX_LOCAL_LOW

    def shown_path(self, session, path):
        """A path of this machine as the program names it."""
        return str(path)

    def finding(self, standin):
        """What trackwatch is given to find `standin`: nothing, here; it searches."""
        return []

    def autostart_command(self, *args):
        return [str(AUTOSTART), *map(str, args)]

    def before_listening(self, standin):
        """The lines while `standin` does not listen yet: none, here; the search finds no
        server."""
        return []

    def standin(self, session, avatars, *options, listen=True):
        """Starts the stand-in application for `session`'s user, and waits until it listens."""
        standin = StandInAvatar(self, session.dir, avatars, "--local-low",
                                self.local_low(session), *options)
        if listen:
            standin.port()
        return standin

    # -- helpers -------------------------------------------------------------------------------

    def stored_file(self, session, avatar_id):
        return self.local_low(session) / AVATARS_BELOW_LOCAL_LOW / f"{avatar_id}.json"

    def start(self, session, *words):
        log = session.dir / "trackwatch.log"
        session.start("--log", log, *words)
        session.log = log
        return log

    def logged(self, session):
        return check_lines(session.log.read_text(errors="replace")) if session.log.exists() else []

    def wait_for_lines(self, session, count, timeout=90):
        """The check's lines in the log, once there are `count` of them."""
        deadline = time.monotonic() + timeout
        while len(self.logged(session)) < count:
            if session.process.poll() is not None or time.monotonic() > deadline:
                raise AssertionError(f"{len(self.logged(session))} of {count} lines: "
                                     f"{self.logged(session)}")
            time.sleep(0.05)
        return self.logged(session)

    def end(self, session, timeout=20):
        session.interrupt()
        run = session.finish(timeout=timeout)
        assert_clean_shutdown(run, traced=False, checks=self)
        return run

    def assertLines(self, session, run, expected):
        self.assertEqual(self.logged(session), expected)
        self.assertEqual(check_lines(run.stderr), expected, "standard error has them too")
        self.assertEqual(check_lines(run.stdout), [], "nothing on standard output")


class Avatars(AvatarCheckTest):
    """A table of avatars, each with the exact lines it gives."""

    def rows(self, stored):
        """Each row: what it shows, the avatars, trackwatch's words, the stand-in's options, the
        lines; `stored` is the stored configuration's file as the lines name it."""
        a = about(ID_A)
        return [
            ("every parameter right", [avatar(ID_A, every_parameter())],
             ["--slot-params", "--battery"], [], [found(), takes(ID_A, 26, 26)]),
            ("a subset", [avatar(ID_A, {"OSClstrk": "i", "OSClstrk/LeftFoot": "T",
                                        "OSClstrk/Waist": "F", "Other": "f"})],
             ["--slot-params"], [], [found(), takes(ID_A, 3, 13)]),
            ("none", [avatar(ID_A, {"Emote": "i"})], [], [],
             [found(), takes(ID_A, 0, 1), a + "none of the parameters trackwatch sends"]),
            ("an Int where a Bool is sent",
             [avatar(ID_A, {"OSClstrk": "i", "OSClstrk/LeftFoot": "i"})], ["--slot-params"], [],
             [found(), takes(ID_A, 1, 13),
              a + "OSClstrk/LeftFoot is Int on the avatar; trackwatch sends Bool"]),
            ("a Float sent to a Bool",
             [avatar(ID_A, {"OSClstrk": "i", "OSClstrk/WaistBattery": "T"})], ["--battery"], [],
             [found(), takes(ID_A, 1, 14),
              a + "OSClstrk/WaistBattery is Bool on the avatar; trackwatch sends Float"]),
            ("Bools without --slot-params",
             [avatar(ID_A, {"OSClstrk": "i", "OSClstrk/LeftFoot": "T", "OSClstrk/Chest": "T"})],
             [], [],
             [found(), takes(ID_A, 1, 1),
              a + "has OSClstrk/LeftFoot, OSClstrk/Chest; they need --slot-params"]),
            ("LowBattery without --battery",
             [avatar(ID_A, {"OSClstrk/LeftFoot": "T", "OSClstrk/LowBattery": "T"})],
             ["--slot-params"], [],
             [found(), takes(ID_A, 1, 13), a + "has OSClstrk/LowBattery; they need --battery"]),
            ("a misspelt and a wrongly cased name",
             [avatar(ID_A, {"OSClstrk": "i", "OSClstrk/LeftFeet": "T",
                            "OSCLstrk/LeftFoot": "T"})],
             ["--slot-params"], [],
             [found(), takes(ID_A, 1, 13),
              a + "OSClstrk/LeftFeet is not a parameter trackwatch sends "
                  "(did you mean OSClstrk/LeftFoot?)",
              a + "OSCLstrk/LeftFoot is not a parameter trackwatch sends "
                  "(did you mean OSClstrk/LeftFoot?)"]),
            ("a stale stored configuration",
             [avatar(ID_A, {"OSClstrk": "i", "OSClstrk/LeftFoot": "T", "OSClstrk/Waist": "T"},
                     stored=["OSClstrk", "OSClstrk/Waist"])],
             ["--slot-params"], [],
             [found(), takes(ID_A, 3, 13),
              a + "its stored OSC configuration lacks OSClstrk/LeftFoot; reset the avatar's OSC "
                  f"configuration in the application, or delete {stored}"]),
            ("a port that differs", [avatar(ID_A, {"OSClstrk": "i"})], [], ["--osc-port", 9001],
             [found(9001), takes(ID_A, 1, 1),
              "trackwatch: the avatar application listens on 127.0.0.1:9001; trackwatch sends "
              "to 127.0.0.1:9000"]),
            ("an id with ../, shown escaped, naming no file",
             [avatar(CRAFTED_ID, {"OSClstrk": "f"})], [], [],
             [found(), takes(CRAFTED_SHOWN, 0, 1),
              about(CRAFTED_SHOWN) + "OSClstrk is Float on the avatar; trackwatch sends Int",
              about(CRAFTED_SHOWN) + "none of the parameters trackwatch sends"]),
        ]

    def plant_bait(self, session):
        """A stale configuration where the crafted id would lead if it named a file."""
        bait = self.local_low(session) / AVATARS_BELOW_LOCAL_LOW / f"{CRAFTED_ID}.json"
        bait.parent.mkdir(parents=True, exist_ok=True)
        bait.write_text('{"parameters": []}')

    def test_each_avatar_gives_its_lines(self):
        for number, name in enumerate(row[0] for row in self.rows("")):
            # One session at a time: each has its receiver on port 9000.
            with self.subTest(name), self.session(SCENARIO) as session:
                stored = self.shown_path(session, self.stored_file(session, ID_A))
                _, avatars, words, options, expected = self.rows(stored)[number]
                self.plant_bait(session)
                with self.standin(session, avatars, *options) as standin:
                    self.start(session, "--avatar-check", *self.finding(standin), *words)
                    self.wait_for_lines(session, len(expected))
                    run = self.end(session)
                self.assertLines(session, run, expected)

    def autostart(self, session, *args):
        result = subprocess.run(self.autostart_command(*args), env=session.env, cwd=session.dir,
                                stdin=subprocess.DEVNULL, capture_output=True, timeout=120)
        return Run(result.returncode, result.stdout.decode(errors="replace"),
                   result.stderr.decode(errors="replace"), [], [], [])

    def test_status_gives_the_same_lines_for_the_registered_words(self):
        rows = [(name, avatars, ["--avatar-check", *words], options, expected)
                for name, avatars, words, options, expected in self.rows("")]
        # Without --avatar-check registered, only whether the application is found.
        rows.append(("without --avatar-check registered", [avatar(ID_A, {"Emote": "i"})],
                     ["--slot-params"], ["--osc-port", 9001], [found(9001)]))
        rows.append(("no application", [], [], [], [NONE_FOUND]))
        for number, name in enumerate(row[0] for row in rows):
            with self.subTest(name), self.session(SCENARIO) as session:
                stored = self.shown_path(session, self.stored_file(session, ID_A))
                _, avatars, words, options, expected = rows[number]
                if number < len(rows) - 2:
                    expected = self.rows(stored)[number][4]
                self.plant_bait(session)
                with contextlib.ExitStack() as running:
                    finding = []
                    if avatars:
                        standin = running.enter_context(self.standin(session, avatars, *options))
                        finding = self.finding(standin)
                    enable = self.autostart(session, "enable", *words)
                    self.assertEqual(enable.returncode, 0, enable.stderr)
                    began = time.monotonic()
                    run = self.autostart(session, "status", *finding)
                self.assertEqual(run.returncode, 0, run.stderr)
                # The 3 s of the check, and what status does besides; a loaded machine may add.
                self.assertLess(time.monotonic() - began, 20)
                self.assertEqual(check_lines(run.stdout),
                                 [line.removeprefix("trackwatch: ") for line in expected])
                self.assertTrue(run.stdout.startswith("trackwatch.monitor: registered"),
                                run.stdout)

    def test_status_names_a_server_that_answers_too_late(self):
        with self.session(SCENARIO) as session, \
                self.standin(session, [avatar(ID_A, {"OSClstrk": "i"})], "--mode",
                             "silent") as standin:
            run = self.autostart(session, "status", *self.finding(standin))
            port = standin.port()
            self.assertEqual(check_lines(run.stdout),
                             [f"OSCQuery at 127.0.0.1:{port}: no complete answer within 2 s",
                              NONE_FOUND.removeprefix("trackwatch: ")])

    def test_an_avatar_change_while_running(self):
        session = self.session(SCENARIO)
        standin = self.standin(session, [
            avatar(ID_A, {"OSClstrk": "i", "OSClstrk/LeftFoot": "T"}),
            avatar(ID_B, {"OSClstrk": "i", "OSClstrk/Waist": "i"})])
        self.start(session, "--avatar-check", "--slot-params", *self.finding(standin))
        self.wait_for_lines(session, 2)
        standin.change_avatar()
        self.wait_for_lines(session, 4)
        standin.change_avatar()
        expected = [found(), takes(ID_A, 2, 13), takes(ID_B, 1, 13),
                    about(ID_B) + "OSClstrk/Waist is Int on the avatar; trackwatch sends Bool",
                    takes(ID_A, 2, 13)]
        self.wait_for_lines(session, len(expected))
        self.assertLines(session, self.end(session), expected)

    def test_the_application_starting_20_s_after_trackwatch(self):
        session = self.session(SCENARIO)
        standin = self.standin(session, [avatar(ID_A, {"OSClstrk": "i"})],
                               "--start-after", 20, listen=False)
        self.start(session, "--avatar-check", *self.finding(standin))
        began = time.monotonic()
        before = self.before_listening(standin) + [NONE_FOUND]
        self.assertEqual(self.wait_for_lines(session, len(before))[:len(before)], before)
        self.assertLess(time.monotonic() - began, 20, "said before the application came")
        expected = before + [found(), takes(ID_A, 1, 1)]
        self.wait_for_lines(session, len(expected), timeout=120)
        self.assertLines(session, self.end(session), expected)

    def test_servers_that_cannot_be_read(self):
        """One line each, once; the next rounds follow and the polls never wait for them."""
        rows = [("garbage", "bad HTTP: no status line"),
                ("silent", "no complete answer within 2 s"),
                ("huge", "answer larger than 8 MB"),
                ("notree", "its tree has no /avatar")]
        for mode, reason in rows:
            with self.subTest(mode), self.session(SCENARIO) as session, \
                    self.standin(session, [avatar(ID_A, {"OSClstrk": "i"})], "--mode",
                                 mode) as standin:
                self.start(session, "--avatar-check", *self.finding(standin))
                failure = f"trackwatch: OSCQuery at 127.0.0.1:{standin.port()}: {reason}"
                self.assertEqual(self.wait_for_lines(session, 1), [failure])
                # The next round (10 s on) reads it again, and says nothing new.
                standin.wait_for("GET /?HOST_INFO", count=2, timeout=60)
                datagrams = session.receiver.count()
                session.receiver.wait_for(datagrams + 5, timeout=20)
                run = self.end(session)
                self.assertLines(session, run, [failure, NONE_FOUND])

    def test_an_end_while_the_check_waits_for_a_server(self):
        session = self.session(SCENARIO)
        standin = self.standin(session, [avatar(ID_A, {"OSClstrk": "i"})], "--mode", "silent")
        self.start(session, "--avatar-check", *self.finding(standin))
        standin.wait_for("GET /?HOST_INFO")
        sent = time.monotonic()
        session.interrupt()
        run = session.finish(timeout=20)
        assert_clean_shutdown(run, traced=False, checks=self)
        self.assertLess(time.monotonic() - sent, 3, "the end waited for the check")

    def test_one_notification_for_each_avatar_with_a_problem(self):
        session = self.session(SCENARIO)
        standin = self.standin(session, [
            avatar(ID_A, {"OSClstrk": "i", "OSClstrk/LeftFeet": "T", "OSClstrk/Waist": "i"}),
            avatar(ID_B, every_parameter()),
            avatar(ID_A, {"OSClstrk": "i", "OSClstrk/LeftFeet": "T", "OSClstrk/Waist": "i"})])
        self.start(session, "--avatar-check", "--notify", "--slot-params", "--battery",
                   *self.finding(standin))
        self.wait_for_lines(session, 4)
        standin.change_avatar()
        self.wait_for_lines(session, 5)
        standin.change_avatar()
        self.wait_for_lines(session, 8)
        session.receiver.wait_for(session.receiver.count() + 13 * 3, timeout=20)
        run = self.end(session)
        texts = [" ".join(c.args[5:]) for c in run.trace if c.name == "CreateNotification"]
        first_problem = (f"avatar {ID_A}: OSClstrk/Waist is Int on the avatar; trackwatch sends "
                         "Bool")
        self.assertEqual(texts, [first_problem, first_problem], "none for the avatar that is right")

    def test_the_record_line_read_back_by_the_report(self):
        session = self.session(SCENARIO)
        record = session.dir / "session.jsonl"
        standin = self.standin(session, [
            avatar(ID_A, {"OSClstrk": "f", "OSClstrk/LeftFeet": "T", "OSClstrk/Waist": "T",
                          "OSClstrk/ChestBattery": "f"}, stored=["OSClstrk"])])
        self.start(session, "--avatar-check", "--slot-params", "--record", record,
                   *self.finding(standin))
        self.wait_for_lines(session, 6)
        # The cycle writes the line after its sends.
        session.receiver.wait_for(session.receiver.count() + 13 * 2, timeout=20)
        self.end(session)
        lines = [json.loads(line) for line in record.read_text().splitlines()]
        avatars = [line for line in lines if line["event"] == "avatar"]
        self.assertEqual(len(avatars), 1, lines)
        self.assertEqual({k: v for k, v in avatars[0].items() if k not in ("t_ms", "time")},
                         {"event": "avatar", "id": ID_A, "takes": 1, "sends": 13,
                          "wrong_type": ["OSClstrk"], "needs_word": ["OSClstrk/ChestBattery"],
                          "unknown": ["OSClstrk/LeftFeet"], "stale_config": ["OSClstrk/Waist"]})
        page = session.dir / "page.html"
        report = subprocess.run([str(REPORT), str(record), "-o", str(page)],
                                capture_output=True, text=True, timeout=60)
        self.assertEqual(report.returncode, 0, report.stderr)
        self.assertIn(f"Avatar {ID_A} takes 1 of the 13 parameters trackwatch sends",
                      report.stdout)
        html = page.read_text()
        for words in ("OSClstrk has another type than trackwatch sends",
                      "OSClstrk/ChestBattery, which trackwatch sends only with --battery",
                      "OSClstrk/LeftFeet is not a parameter trackwatch sends",
                      "its stored OSC configuration lacks OSClstrk/Waist"):
            self.assertIn(words, html)


class QuietCycle(AvatarCheckTest):
    """With --avatar-check a quiet cycle (an avatar that takes everything, nothing changing)
    makes the same runtime calls and system calls as without: the check is a thread apart."""

    def run_with(self, words, cycles):
        """Runs until `cycles` datagrams came after the check's lines (if any); the run and the
        frames counted from then."""
        with self.session(SCENARIO) as session, \
                self.standin(session, [avatar(ID_A, every_parameter())]) as standin:
            self.start(session, *words, *(self.finding(standin) if words else []))
            if words:
                self.wait_for_lines(session, 2)
            session.receiver.wait_for(session.receiver.count() + cycles, timeout=30)
            return self.end(session)

    def test_the_same_runtime_calls_in_every_cycle(self):
        for words in ([], ["--avatar-check"]):
            with self.subTest(words=words):
                run = self.run_with(words, 4)
                frames = max(c.frame for c in run.trace)
                self.assertGreaterEqual(frames, 4)
                for frame in range(1, frames):
                    calls = [(c.name, c.args) for c in run.calls(frame)]
                    self.assertEqual(calls, expected_cycle_calls({1: (2, True)}, frame),
                                     f"frame {frame}")

    def cycle_system_calls(self, session, standin, words):
        """The system calls of the cycle's own thread in each of a few steady cycles, strace
        attached once the check (if any) has said its lines."""
        self.start(session, *words, *(self.finding(standin) if words else []))
        process = session.process
        if words:
            self.wait_for_lines(session, 2)
        session.receiver.wait_for(session.receiver.count() + 2, timeout=20)
        log = session.dir / "strace.txt"
        tracer = attach_strace(self, process.pid, log)
        session.receiver.wait_for(session.receiver.count() + 6, timeout=20)
        tracer.terminate()
        tracer.wait(timeout=10)
        self.end(session)
        # Only the cycle's own thread: the check's (and the console writer's) are others.
        calls = [m.group(2) for m in (re.match(r"(\d+)\s+(\w+)\(", line)
                                      for line in log.read_text().splitlines())
                 if m and int(m.group(1)) == process.pid]
        sockets = [i for i, name in enumerate(calls) if name == "socket"]
        self.assertGreaterEqual(len(sockets), 3, calls)
        return {tuple(calls[a:b]) for a, b in zip(sockets, sockets[1:])}

    def test_the_same_system_calls_on_the_cycles_thread(self):
        sequences = {}
        for words in ([], ["--avatar-check"]):
            with self.session(SCENARIO, extra_env={"STANDIN_TRACE": ""}) as session, \
                    self.standin(session, [avatar(ID_A, every_parameter())]) as standin:
                sequences[bool(words)] = self.cycle_system_calls(session, standin, words)
        self.assertEqual(sequences[False], {("socket", "sendto", "close", "poll")})
        self.assertEqual(sequences[True], sequences[False])


if __name__ == "__main__":
    unittest.main()
