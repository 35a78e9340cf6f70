"""--record: the session record's lines against what the runtime served, cycle by cycle; its
end line for every way of ending; appending, folders, unwritable paths and failing writes."""

import json
import os
import re
import resource
import signal
import subprocess
import time
import unittest
from pathlib import Path

from harness import BUILD, E2ETest, assert_clean_shutdown
from report_check import REPORT

# Frames 1-6 (the last character holds afterwards). Two left-foot trackers disagree; the waist
# is switched off in frames 3-4; the first left foot and the chest drop together in frame 3;
# the right foot first shows up in frame 3; a base station never counts.
SCENARIO = """
device 1 class=2 role=1 type=knuckles serial=L valid=1
device 3 class=3 type=vive_tracker_left_foot serial=LF1 valid=110011
device 4 class=3 type=vive_tracker_left_foot serial=LF2 valid=011111
device 5 class=3 type=vive_tracker_waist serial=W connected=110011 valid=1
device 6 class=3 type=vive_tracker_chest serial=C valid=110001
device 7 class=4 valid=0
device 8 class=3 type=vive_tracker_right_foot serial=Zoë\\8 connected=001111 valid=0
"""
DEVICES = {  # index: (slot, type, serial, connected by frame, valid by frame)
    1: ("LeftHand", "knuckles", "L", "1", "1"),
    3: ("LeftFoot", "vive_tracker_left_foot", "LF1", "1", "110011"),
    4: ("LeftFoot", "vive_tracker_left_foot", "LF2", "1", "011111"),
    5: ("Waist", "vive_tracker_waist", "W", "110011", "1"),
    6: ("Chest", "vive_tracker_chest", "C", "1", "110001"),
    8: ("RightFoot", "vive_tracker_right_foot", "Zoë\\8", "001111", "0"),
}
RECORD_SPANS = Path(os.environ.get("RECORD_SPANS_BIN", BUILD / "tests" / "record_spans"))
ISO = r"^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}[+-]\d\d:\d\d$"
QUIT = 700


def at(pattern, frame):
    return pattern[min(frame, len(pattern)) - 1]


def expected_device_lines(frames):
    """(index, state) of every line the record should hold after `frames` cycles, in order."""
    lines, last = [], {}
    for frame in range(1, frames + 1):
        for index, (_, _, _, connected, valid) in sorted(DEVICES.items()):
            if at(connected, frame) == "1":
                state = "tracking" if at(valid, frame) == "1" else "lost"
            elif index in last:
                state = "off"
            else:
                continue
            if last.get(index) != state:
                lines.append((index, state))
                last[index] = state
    return lines


def read_record(path):
    return [json.loads(line) for line in Path(path).read_text().splitlines()]


def expected_spans(frames):
    """Per device index, the frame runs the scenario puts it in each state other than tracking:
    {index: {"lost": [(first, last)], "off": [...], "unseen": [...]}}, frames counted from 1."""
    spans = {}
    for index, (_, _, _, connected, valid) in DEVICES.items():
        states = []
        for frame in range(1, frames + 1):
            if at(connected, frame) == "1":
                states.append("tracking" if at(valid, frame) == "1" else "lost")
            else:
                states.append("off" if any(s != "unseen" for s in states) else "unseen")
        runs = {"lost": [], "off": [], "unseen": []}
        for frame, state in enumerate(states, start=1):
            if state == "tracking":
                continue
            if runs[state] and runs[state][-1][1] == frame - 1:
                runs[state][-1] = (runs[state][-1][0], frame)
            else:
                runs[state].append((frame, frame))
        spans[index] = runs
    return spans


class RoundTrip(E2ETest):
    def test_the_reports_reader_reads_back_what_the_scenario_served(self):
        session = self.session(SCENARIO, snapshots=True)
        record = session.dir / "session.jsonl"
        run = session.run("--record", record, "250", cycles=7)
        self.assertCleanShutdown(run)
        sessions = json.loads(subprocess.run([str(RECORD_SPANS), str(record)], check=True,
                                             capture_output=True, text=True).stdout)
        self.assertEqual(len(sessions), 1)
        read = sessions[0]
        self.assertEqual((read["ended"], read["how"], read["skipped"]), (True, "interrupt", 0))
        self.assertEqual(read["length_ms"], read_record(record)[-1]["t_ms"])

        # A frame's lines are written during its scan: on the record's clock, its snapshot's
        # time from the first snapshot, plus the first frame's own t_ms, plus the scan.
        stamps = run.snapshot_times
        frames = len(stamps)
        first_ms = read_record(record)[1]["t_ms"]

        def frame_ms(frame):
            return (stamps[frame - 1] - stamps[0]) / 1e6 + first_ms

        def check_boundary(ms, frame, what):
            if frame > frames:  # open at the end: the session's end closes it
                self.assertEqual(ms, read["length_ms"], what)
            elif frame == 1 and what.endswith("start"):
                self.assertLessEqual(ms, first_ms, what)  # unseen from the session's start
            else:
                self.assertGreaterEqual(ms, frame_ms(frame) - 5, what)
                self.assertLess(ms, frame_ms(frame) + 60, what)

        expected = expected_spans(frames)
        self.assertEqual(sorted(d["index"] for d in read["devices"]), sorted(DEVICES))
        for device in read["devices"]:
            index = device["index"]
            slot, _, serial, _, _ = DEVICES[index]
            self.assertEqual((device["slot"], device["serial"]), (slot, serial))
            # The first poll may come a millisecond or two after the start line (a loaded
            # machine, the sanitizers' build): a device of that poll is unseen until then, which
            # is no frame of the scenario's.
            if device["unseen"] and device["unseen"][0][1] <= first_ms:
                device["unseen"] = device["unseen"][1:]
            for state in ("lost", "off", "unseen"):
                runs = expected[index][state]
                self.assertEqual(len(device[state]), len(runs),
                                 f"device {index} {state}: {device[state]} for frames {runs}")
                for (start, end), (first, last) in zip(device[state], runs):
                    what = f"device {index} {state} frames {first}-{last}"
                    check_boundary(start, 1 if state == "unseen" else first, what + " start")
                    check_boundary(end, last + 1, what + " end")


class Record(E2ETest):
    def test_lines_follow_what_the_runtime_served(self):
        session = self.session(SCENARIO)
        record = session.dir / "session.jsonl"
        run = session.run("--record", record, "250", cycles=8)
        self.assertCleanShutdown(run)
        lines = read_record(record)
        frames = max(c.frame for c in run.trace)

        start, devices, end = lines[0], lines[1:-1], lines[-1]
        self.assertEqual(list(start), ["event", "version", "time", "interval_ms"])
        self.assertEqual((start["event"], start["interval_ms"]), ("start", 250))
        self.assertRegex(start["version"], r"^\d+\.\d+\.\d+$")
        self.assertRegex(start["time"], ISO)
        self.assertEqual(list(end), ["event", "t_ms", "time", "how", "signal"])
        self.assertEqual(end["signal"], 2)
        self.assertEqual((end["event"], end["how"]), ("end", "interrupt"))

        self.assertEqual([(d["index"], d["state"]) for d in devices],
                         expected_device_lines(frames))
        for line in devices:
            slot, type_text, serial, _, _ = DEVICES[line["index"]]
            # Why: the pose's tracking result, which the stand-in serves as Running_OK while
            # valid and Running_OutOfRange otherwise; an off device has none.
            keys = ["event", "t_ms", "time", "index", "slot", "type", "serial", "state"]
            results = {"tracking": ["Running_OK"], "lost": ["Running_OutOfRange"], "off": []}
            self.assertEqual(list(line), keys + (["result"] if line["state"] != "off" else []))
            self.assertEqual([line["result"]] if "result" in line else [], results[line["state"]])
            self.assertEqual((line["event"], line["slot"], line["type"], line["serial"]),
                             ("device", slot, type_text, serial))
            self.assertRegex(line["time"], ISO)
        stamps = [line["t_ms"] for line in lines[1:]]
        self.assertEqual(stamps, sorted(stamps))
        # The first left foot and the chest dropped in one cycle, so within a second.
        drops = {d["index"]: d["t_ms"] for d in devices if d["state"] == "lost" and
                 d["index"] in (3, 6)}
        self.assertLess(abs(drops[3] - drops[6]), 1000)
        # A cycle takes the interval: frame 3's lines come about two intervals after frame 1's.
        self.assertGreaterEqual(drops[3], 2 * 250)

    def test_lines_carry_the_console_lines_moment(self):
        # One clock reading a cycle: the record's time of a change is the console line's, to
        # the millisecond, and the result changing alone (frame 3) writes a line too.
        session = self.session("device 3 class=3 type=vive_tracker_waist serial=W valid=1:3,0 "
                               "result=200:2,101:1,201\n")
        record = session.dir / "r.jsonl"
        run = session.run("--record", record, cycles=6)
        self.assertCleanShutdown(run)
        console = [line[:12] for line in run.lines if line.endswith(("Tracking", "LOST !"))]
        devices = [l for l in read_record(record) if l["event"] == "device"]
        self.assertEqual([(d["state"], d["result"]) for d in devices],
                         [("tracking", "Running_OK"), ("tracking", "Calibrating_OutOfRange"),
                          ("lost", "Running_OutOfRange")])
        self.assertEqual(console, [devices[0]["time"][11:23], devices[2]["time"][11:23]])

    def test_a_result_the_header_does_not_name_is_its_number(self):
        # 42 within what the enum holds; the others beyond it, where reading the pose's field
        # as the enum is undefined (the sanitizers' build stops at it).
        for results in ([42], [-7, 4096, 2147483647]):
            with self.subTest(results=results), self.session("".join(
                    f"device {i} class=3 type=vive_tracker_waist serial=W{i} result={result}\n"
                    for i, result in enumerate(results, start=3))) as session:
                record = session.dir / "r.jsonl"
                self.assertCleanShutdown(session.run("--record", record, cycles=2))
                self.assertEqual(
                    [l["result"] for l in read_record(record) if l["event"] == "device"], results)

    def test_end_line_for_every_way_of_ending(self):
        for signum, how in [(signal.SIGINT, "interrupt"), (signal.SIGTERM, "interrupt"),
                            (signal.SIGHUP, "hang-up")]:
            with self.subTest(how=how, signum=signum):
                with self.session(SCENARIO) as session:
                    record = session.dir / "r.jsonl"
                    run = session.run("--record", record, cycles=2, signum=signum)
                    self.assertEqual(run.returncode, 0, run.stderr)
                    end = read_record(record)[-1]
                    self.assertEqual((end["how"], end["signal"]), (how, signum))
        with self.session(SCENARIO + f"event {QUIT} 2\n") as session:
            record = session.dir / "r.jsonl"
            run = session.run("--record", record, "--exit-with-runtime")
            self.assertEqual(run.returncode, 0, run.stderr)
            lines = read_record(record)
            self.assertEqual(lines[-1]["how"], "runtime-quit")
            self.assertNotIn("signal", lines[-1])
            self.assertEqual(len(expected_device_lines(2)), len(lines) - 2)

    def test_a_second_session_is_appended(self):
        session = self.session(SCENARIO)
        record = session.dir / "both.jsonl"
        self.assertCleanShutdown(session.run("--record", record, cycles=2))
        first = record.read_text()
        session.receiver.close()
        with self.session(SCENARIO) as again:
            self.assertCleanShutdown(again.run("--record", record, cycles=2))
        text = record.read_text()
        self.assertTrue(text.startswith(first))
        events = [line["event"] for line in read_record(record)]
        self.assertEqual(events.count("start"), 2)
        self.assertEqual(events.count("end"), 2)
        self.assertEqual(events[len(first.splitlines())], "start")

    def test_a_folder_gets_a_new_file_named_by_the_start_time(self):
        session = self.session(SCENARIO)
        folder = session.dir / "sessions"
        folder.mkdir()
        # The names of this second and the next ones are taken already (a slow start, under
        # wine say, must still find its second taken).
        taken = set()
        for ahead in range(20):
            name = time.strftime("trackwatch-%Y%m%d-%H%M%S.jsonl", time.localtime(time.time() + ahead))
            (folder / name).write_text("")
            taken.add(name)
        run = session.run("--record", folder, cycles=2)
        self.assertCleanShutdown(run)
        made = sorted(p.name for p in folder.iterdir() if p.name not in taken)
        self.assertEqual(len(made), 1, made)
        self.assertRegex(made[0], r"^trackwatch-\d{8}-\d{6}-2\.jsonl$")
        self.assertIn(made[0].replace("-2.jsonl", ".jsonl"), taken)
        self.assertEqual(read_record(folder / made[0])[0]["event"], "start")

    def test_runs_starting_together_each_get_a_file_of_their_own(self):
        session = self.session(SCENARIO, extra_env={"STANDIN_TRACE": ""})
        folder = session.dir / "sessions"
        folder.mkdir()
        elsewhere = session.dir / "elsewhere"
        elsewhere.mkdir()
        # The names of this second and the next ones are links that lead nowhere: a taken name
        # is taken whatever it is, and no link is followed.
        links = set()
        for ahead in range(20):
            name = time.strftime("trackwatch-%Y%m%d-%H%M%S.jsonl", time.localtime(time.time() + ahead))
            (folder / name).symlink_to(elsewhere / name)
            links.add(name)
        copies = [subprocess.Popen(session.command("--record", folder), env=session.env,
                                   cwd=session.dir, stdin=subprocess.DEVNULL,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
                  for _ in range(6)]
        try:
            session.receiver.wait_for(6 * 3)
            for copy in copies:
                copy.send_signal(signal.SIGINT)
            for copy in copies:
                self.assertEqual(copy.wait(timeout=10), 0, copy.stderr.read())
        finally:
            for copy in copies:
                if copy.poll() is None:
                    copy.kill()
                    copy.wait()
                copy.stderr.close()
        self.assertEqual(list(elsewhere.iterdir()), [])
        made = sorted(p.name for p in folder.iterdir() if p.name not in links)
        self.assertEqual(len(made), 6, made)
        for name in made:
            self.assertRegex(name, r"^trackwatch-\d{8}-\d{6}-\d+\.jsonl$")
            events = [line["event"] for line in read_record(folder / name)]
            self.assertEqual((events.count("start"), events.count("end")), (1, 1), name)

    def test_what_a_path_names(self):
        # (path as given, made beforehand, what it is: "folder" gets a new file inside, "file" is
        # the record itself)
        rows = [
            ("sessions", "folder", "folder"),          # an existing folder
            ("old.log", "file", "file"),               # an existing file, whatever its name
            ("new.jsonl", None, "file"),               # a new file, by its extension
            ("a/b/sessions", None, "folder"),          # anything else: a folder, with parents
            ("trailing/", None, "folder"),
        ]
        for name, made, expected in rows:
            with self.subTest(path=name):
                with self.session(SCENARIO) as session:
                    path = session.dir / name
                    if made == "folder":
                        path.mkdir()
                    elif made == "file":
                        path.write_text('{"event":"earlier"}\n')
                    run = session.run("--record", str(session.dir) + "/" + name, cycles=2)
                    self.assertCleanShutdown(run)
                    self.assertEqual(run.stderr, "")
                    if expected == "folder":
                        self.assertTrue(path.is_dir())
                        files = list(path.iterdir())
                        self.assertEqual(len(files), 1, files)
                        self.assertRegex(files[0].name, r"^trackwatch-\d{8}-\d{6}\.jsonl$")
                        record = files[0]
                    else:
                        self.assertTrue(path.is_file())
                        record = path
                    lines = read_record(record)
                    if made == "file":
                        self.assertEqual(lines[0], {"event": "earlier"})
                        lines = lines[1:]
                    self.assertEqual((lines[0]["event"], lines[-1]["event"]), ("start", "end"))

    def test_a_failed_start_takes_back_the_folders_it_made(self):
        session = self.session(SCENARIO, registry=False)
        run = session.run("--record", session.dir / "made" / "for" / "it")
        self.assertEqual(run.returncode, 1)
        self.assertFalse((session.dir / "made").exists())

    def test_a_path_that_cannot_be_opened(self):
        session = self.session(SCENARIO)
        path = session.dir / "no such folder" / "r.jsonl"
        run = session.run("--record", path)
        self.assertEqual(run.returncode, 1)
        self.assertEqual(len(run.stderr.splitlines()), 1, run.stderr)
        self.assertIn(str(path), run.stderr)
        self.assertIn("No such file or directory", run.stderr)
        self.assertEqual((run.trace, run.datagrams, run.stdout), ([], [], ""))

    def test_no_file_is_left_when_openvr_cannot_be_opened(self):
        session = self.session(SCENARIO, registry=False)
        folder = session.dir / "sessions"
        folder.mkdir()
        run = session.run("--record", folder)
        self.assertEqual(run.returncode, 1)
        self.assertEqual(list(folder.iterdir()), [])

    def test_a_failing_write_stops_recording_and_nothing_else(self):
        # The file may grow to 700 bytes: the start line and a few device lines fit, then the
        # writes fail (EFBIG; the signal the kernel raises for it is ignored, as a full disk
        # raises none).
        def small_files():
            signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
            resource.setrlimit(resource.RLIMIT_FSIZE, (700, 700))

        # The runtime's trace would hit the limit too: only its frame count is kept.
        session = self.session(SCENARIO, extra_env={"STANDIN_TRACE": ""})
        frames = session.dir / "frames.txt"
        session.env["STANDIN_FRAMES"] = str(frames)
        record = session.dir / "r.jsonl"
        session.start("--record", record, preexec_fn=small_files)
        session.receiver.wait_for(8)
        session.interrupt()
        run = session.finish()
        assert_clean_shutdown(run, traced=False, checks=self)
        warnings = run.stderr.splitlines()
        self.assertEqual(len(warnings), 1, run.stderr)
        self.assertIn("recording stopped", warnings[0])
        self.assertIn(str(record), warnings[0])
        self.assertEqual(len(run.masks), int(frames.read_text()) + 1)
        self.assertLessEqual(record.stat().st_size, 700)
        self.assertEqual(json.loads(record.read_text().splitlines()[0])["event"], "start")

    @unittest.skipUnless(os.geteuid() == 0, "mounts a small filesystem")
    def test_a_full_filesystem_stops_recording_and_nothing_else(self):
        # Thirty trackers flip every cycle, so the record fills a 16 kB filesystem of its own
        # (in a private mount namespace) within a few cycles; then its writes fail with ENOSPC.
        flipping = "".join(f"device {i} class=3 type=vive_tracker_waist serial=W{i} valid=10*\n"
                           for i in range(1, 31))
        session = self.session(flipping)
        small = session.dir / "small"
        small.mkdir()
        mount = ["unshare", "-m", "sh", "-c",
                 'mount -t tmpfs -o size=16k tmpfs "$0" && exec "$@"', small]
        session.start("--record", small / "r.jsonl", wrapper=mount)
        session.receiver.wait_for(12)
        session.interrupt()
        run = session.finish()
        self.assertCleanShutdown(run)
        warnings = run.stderr.splitlines()
        self.assertEqual(len(warnings), 1, run.stderr)
        self.assertIn("recording stopped", warnings[0])
        self.assertIn("No space left on device", warnings[0])
        self.assertEqual(len(run.masks), max(c.frame for c in run.trace) + 1)

    @unittest.skipUnless(os.geteuid() == 0, "mounts a small filesystem (needs root)")
    def test_a_full_disk_leaves_whole_lines_and_no_empty_file(self):
        # A tmpfs of 8 kB of its own, in a private mount namespace, that thirty trackers flipping
        # every cycle fill within a few cycles, or that is full already at the start. The shell
        # that mounted it waits for the program and copies what it left before the namespace
        # (and the filesystem with it) is gone.
        flipping = "".join(f"device {i} class=3 type=vive_tracker_waist serial=W{i} valid=10*\n"
                           for i in range(1, 31))
        for full_at_start in (False, True):
            with self.subTest(full_at_start=full_at_start), self.session(flipping) as session:
                small = session.dir / "small"
                small.mkdir()
                kept = session.dir / "kept"
                fill = 'head -c 16384 /dev/zero >"$0/fill" 2>/dev/null; ' if full_at_start else ""
                script = ('mount -t tmpfs -o size=8k tmpfs "$0" && ' + fill +
                          'kept="$1"; shift; "$@"; status=$?; rm -f "$0/fill"; '
                          'cp -a "$0" "$kept"; exit $status')
                args = ["--record", small / "r.jsonl", "--log", small / "t.log"]
                session.start(*args, wrapper=["unshare", "-m", "sh", "-c", script, small, kept])
                session.receiver.wait_for(12)
                # The program is the shell's child: the signal goes to it alone.
                shell = session.process.pid
                child = int(Path(f"/proc/{shell}/task/{shell}/children").read_text().split()[0])
                os.kill(child, signal.SIGTERM)
                run = session.finish()
                self.assertEqual(run.returncode, 0, run.stderr)
                self.assertEqual(run.masks[-1], 0)
                stopped = run.stderr.splitlines()
                self.assertIn(f"trackwatch: recording stopped: {small / 'r.jsonl'}: "
                              "No space left on device", stopped)
                if full_at_start:
                    self.assertIn(f"trackwatch: log stopped: {small / 't.log'}: "
                                  "No space left on device", stopped)
                    # No empty record, no empty log: nothing at all.
                    self.assertEqual(sorted(p.name for p in kept.iterdir()), [])
                    continue
                text = (kept / "r.jsonl").read_text()
                self.assertTrue(text.endswith("\n"), text[-80:])
                lines = [json.loads(line) for line in text.splitlines()]
                self.assertEqual(lines[0]["event"], "start")
                self.assertTrue((kept / "t.log").read_text().endswith("\n"))

    def test_a_file_size_limit_stops_the_files_not_the_monitoring(self):
        # `ulimit -f`: the files may grow to 700 bytes. A write past it fails (the threads that
        # write files keep its signal from ending the process); the record and the log each
        # stop with their line, and the cycle goes on.
        def small_files():
            resource.setrlimit(resource.RLIMIT_FSIZE, (700, 700))

        # The runtime writes on the cycle's thread: only its frame count, far below the limit.
        session = self.session(SCENARIO, extra_env={"STANDIN_TRACE": ""})
        frames = session.dir / "frames.txt"
        session.env["STANDIN_FRAMES"] = str(frames)
        record, log = session.dir / "r.jsonl", session.dir / "t.log"
        session.start("--record", record, "--log", log, preexec_fn=small_files)
        deadline = time.monotonic() + 20
        while not (log.exists() and "recording stopped" in log.read_text()):
            self.assertLess(time.monotonic(), deadline, "the record never stopped")
            time.sleep(0.02)
        # Polling goes on past the limit.
        session.receiver.wait_for(session.receiver.count() + 5)
        session.interrupt()
        run = session.finish()
        assert_clean_shutdown(run, traced=False, checks=self)
        self.assertIn(f"trackwatch: recording stopped: {record}: File too large",
                      run.stderr.splitlines())
        self.assertLessEqual(record.stat().st_size, 700)
        self.assertTrue(record.read_text().endswith("\n"))
        self.assertEqual(read_record(record)[0]["event"], "start")
        self.assertEqual(len(run.masks), int(frames.read_text()) + 1)

    def test_a_record_exists_only_with_its_start_line(self):
        # Interrupted at many moments of its first milliseconds: a record file is there with
        # its whole start line, or not at all, and so is the folder made for it.
        for attempt in range(60):
            with self.subTest(attempt=attempt), self.session(SCENARIO) as session:
                folder = session.dir / "made" / "sessions"
                named = session.dir / "named.jsonl"
                process = session.start("--record", folder if attempt % 2 else named)
                # From before the program runs to its first cycles (it starts in a few ms).
                time.sleep(attempt * 0.0004)
                process.send_signal(signal.SIGINT)
                process.wait(timeout=20)
                session.finish()
                files = (list(folder.iterdir()) if folder.exists() else []) + (
                    [named] if named.exists() else [])
                self.assertLessEqual(len(files), 1, files)
                if not files:
                    self.assertFalse((session.dir / "made").exists())
                    continue
                text = files[0].read_text()
                self.assertTrue(text.endswith("\n"), repr(text))
                self.assertEqual(json.loads(text.splitlines()[0])["event"], "start")

    def test_two_copies_on_one_record_file_record_to_two(self):
        # The file is held for the session: a second and a third copy given the same path
        # record beside it, each to the next free name, and say so on standard error and in
        # their log.
        session = self.session(SCENARIO, extra_env={"STANDIN_TRACE": ""})
        record = session.dir / "shared.jsonl"
        copies = []
        try:
            for number in range(3):
                log = session.dir / f"copy{number}.log"
                copy = subprocess.Popen(session.command("--record", record, "--log", log),
                                        env=session.env, cwd=session.dir,
                                        stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.PIPE)
                copies.append((copy, log))
                # Each one's start line is in its file before the next one starts.
                expected = record if number == 0 else record.with_name(f"shared-{number + 1}.jsonl")
                deadline = time.monotonic() + 20
                while not (expected.exists() and expected.read_text().endswith("\n")):
                    self.assertLess(time.monotonic(), deadline, f"no {expected}")
                    time.sleep(0.02)
            session.receiver.wait_for(session.receiver.count() + 6)
            for copy, _ in copies:
                copy.send_signal(signal.SIGINT)
            said = []
            for copy, log in copies:
                self.assertEqual(copy.wait(timeout=20), 0)
                said.append((copy.stderr.read().decode(), log.read_text()))
        finally:
            for copy, _ in copies:
                if copy.poll() is None:
                    copy.kill()
                    copy.wait()
                copy.stderr.close()
        self.assertNotIn("being recorded", said[0][0] + said[0][1])
        for number in (1, 2):
            line = (f"trackwatch: {record} is being recorded by another trackwatch; "
                    f"recording to {record.with_name(f'shared-{number + 1}.jsonl')}")
            stderr, log = said[number]
            self.assertIn(line, stderr.splitlines())
            self.assertIn(line, log.splitlines())
        for name in ("shared.jsonl", "shared-2.jsonl", "shared-3.jsonl"):
            events = [line["event"] for line in read_record(session.dir / name)]
            self.assertEqual((events[0], events[-1]), ("start", "end"), name)
            self.assertEqual((events.count("start"), events.count("end")), (1, 1), name)
            report = subprocess.run([REPORT, session.dir / name],
                                    capture_output=True, text=True, timeout=60)
            self.assertEqual(report.returncode, 0, report.stderr)

    def test_without_the_option_no_file(self):
        session = self.session(SCENARIO)
        before = set(session.dir.rglob("*"))
        self.assertCleanShutdown(session.run(cycles=2))
        made = set(session.dir.rglob("*")) - before
        self.assertEqual({p.name for p in made}, {"trace.txt"} - {p.name for p in before})


class ClosedStandardStreams(E2ETest):
    """Started with standard streams closed (`>&-`, as some launchers do): the files the
    program opens never take their numbers, so no console line lands in them."""

    CASES = [
        # closed descriptors, whether --log is given too
        ((1,), False),  # the record would be descriptor 1 and get the transition lines
        ((1,), True),   # the log would be descriptor 1 and get every line twice
        ((2,), False),  # the record would get the warning
        ((0, 1, 2), True),
    ]

    def test_the_record_and_the_log_hold_their_own_lines(self):
        for closed, with_log in self.CASES:
            with self.subTest(closed=closed, log=with_log):
                with self.session(SCENARIO) as session:
                    record = session.dir / "r.jsonl"
                    log = session.dir / "t.log"
                    args = ["--bogus", "--record", record] + (["--log", log] if with_log else [])
                    session.start(*args, preexec_fn=lambda: [os.close(fd) for fd in closed])
                    session.receiver.wait_for(4)
                    session.interrupt()
                    run = session.finish()
                    self.assertEqual(run.returncode, 0, run.stderr)
                    self.assertEqual(run.masks[-1], 0)
                    events = [json.loads(line)["event"] for line in record.read_text().splitlines()]
                    self.assertEqual((events[0], events[-1]), ("start", "end"))
                    if with_log:
                        lines = log.read_text().splitlines()
                        self.assertEqual(lines.count("Interrupt signal (2) received."), 1, lines)
                        warnings = [l for l in lines if l.startswith("trackwatch: unknown option")]
                        self.assertEqual(len(warnings), 1, lines)
                        self.assertEqual(len(lines), len(set(lines)), lines)


if __name__ == "__main__":
    unittest.main()
