"""trackwatch-report, the built program: records in, a page and a table out.

BrowserRendering draws the page in headless Chromium and reads the screenshot's pixels. To keep
the screenshot of the demo's record (for the README), set TRACKWATCH_SCREENSHOT to the PNG's
path, from tests/e2e:
    TRACKWATCH_SCREENSHOT=../../docs/report.png python3 -m unittest test_report.BrowserRendering
TRACKWATCH_CHROMIUM names the browser when it is not `chromium` on the PATH.
"""

import hashlib
import json
import os
import re
import shutil
import subprocess
import tempfile
import unittest
from datetime import datetime, timedelta
from pathlib import Path

from harness import REPO
from report_check import (BAR_HEIGHT, BAR_OFFSET, AXIS_HEIGHT, DEMO_RECORD, DEMO_SCENARIO,
                          FIXTURE, LOST_COLOUR, OFF_COLOUR,
                          PLOT_WIDTH, PLOT_X, ROW_PITCH, device_facts, drawn_rects, expected_rects,
                          newest_first, page_timelines, png_text, read_png, read_record,
                          run_report, with_png_text)

START = '{"event":"start","version":"0.1.0","time":"%s","interval_ms":200}'
DEVICE = ('{"event":"device","t_ms":%d,"time":"%s","index":%d,'
          '"slot":"Waist","type":"vive_tracker_waist","serial":"LHR-W%d","state":"%s"}')
END = '{"event":"end","t_ms":%d,"time":"%s","how":"interrupt"}'


def time_after(start, t_ms):
    """The "time" of a line t_ms after the start, as the writer gives it."""
    moment = datetime.fromisoformat(start) + timedelta(milliseconds=t_ms)
    return moment.isoformat(timespec="milliseconds")


def device_line(start, t_ms, index, state):
    return DEVICE % (t_ms, time_after(start, t_ms), index, index, state)


def session_text(time, losses=()):
    """A 10-second session; each (index, start, end) a loss of one waist tracker."""
    lines = [START % time]
    indices = sorted({i for i, _, _ in losses} | {1})
    lines += [device_line(time, 0, i, "tracking") for i in indices]
    events = sorted([(s, i, "lost") for i, s, _ in losses] + [(e, i, "tracking") for i, _, e in losses])
    lines += [device_line(time, t, i, state) for t, i, state in events]
    lines.append(END % (10000, time_after(time, 10000)))
    return "\n".join(lines) + "\n"


DURATION = r"\d+(?:\.\d)? (?:ms|s|min \d\d s|h \d\d min)"


def table_rows(stdout):
    """Per session, {device: [losses, lost, longest, share, offs, time off, at the end]} from
    the console's table (of a session without battery lines or results)."""
    sessions = []
    for line in stdout.splitlines():
        if line.startswith("Session "):
            sessions.append({})
        match = re.match(rf"^  #(\d+) .* (\d+) +({DURATION}) +({DURATION}) +(\S+ %) +(\d+) +"
                         rf"({DURATION})(?:  (\S+) at the end)?$", line)
        if match:
            sessions[-1][int(match[1])] = list(match.groups()[1:])
    return sessions


class ReportTest(unittest.TestCase):
    def setUp(self):
        self.dir = Path(tempfile.mkdtemp(prefix="trackwatch-report-"))
        self.addCleanup(shutil.rmtree, self.dir, ignore_errors=True)

    def write(self, name, text):
        path = self.dir / name
        path.write_text(text)
        return path


class ReportProgram(ReportTest):
    def report_fixture(self, name):
        """Draws the fixture tests/report/<name>, copied here, into out.html."""
        shutil.copy(REPO / "tests" / "report" / name, self.dir)
        return run_report(name, "-o", "out.html", cwd=self.dir)

    def test_the_fixture_drawn_and_counted(self):
        record = self.dir / "evening.jsonl"
        shutil.copy(FIXTURE, record)
        result = run_report("evening.jsonl", cwd=self.dir)
        self.assertEqual((result.returncode, result.stderr), (0, ""))
        page = (self.dir / "evening.html").read_text()
        self.assertEqual(result.stdout.splitlines()[-1], "Report: evening.html")

        [session] = read_record(record.read_text())
        [svg] = page_timelines(page)
        self.assertEqual(int(svg.get("data-length-ms")), session.length_ms)
        for css_class in ("lost", "off"):
            with self.subTest(css_class=css_class):
                self.assertEqual(drawn_rects(svg, css_class), expected_rects(session, css_class))
        self.assertGreater(len(drawn_rects(svg, "lost")), 20)

        # The console's numbers against the record's.
        [table] = table_rows(result.stdout)
        rows = session.ordered_rows()
        self.assertEqual(sorted(table), sorted(row[0] for row in rows))
        for row in rows:
            lost = session.spans(row, "lost")
            total = sum(end - start for start, end in lost)
            share = f"{100 * total / session.length_ms:.1f} %"
            self.assertEqual((int(table[row[0]][0]), table[row[0]][3]), (len(lost), share), row[:3])
        # The left foot turns away often; one base station takes five trackers at once.
        self.assertEqual(table[5][:2], ["16", "27.5 s"])
        # An old record: no result, no battery, so nothing degraded and no battery columns.
        self.assertEqual(drawn_rects(svg, "degraded"), [])
        self.assertNotIn("lowest battery", result.stdout)
        self.assertNotIn("data-lowest-battery", page)
        self.assertNotIn("swatch degraded", page)
        for row in rows:
            offs, off_ms, end_state, _, _ = device_facts(session, row)
            self.assertIn(f'<tr data-device="{row[0]}" data-row="{session.rows.index(row)}"', page)
            self.assertRegex(page, f'<tr data-device="{row[0]}"[^>]* data-offs="{offs}" '
                                   f'data-off-ms="{off_ms}" data-end-state="{end_state}">')
        # The right knee was switched off and never came back.
        self.assertEqual({i: row[6] for i, row in table.items() if row[6]}, {8: "off"})
        self.assertEqual(table[8][4:6], ["1", "3 min 01 s"])
        self.assertIn("19:15:35.137  Waist #3, Chest #4, LeftKnee #7, RightKnee #8, LeftElbow #9 "
                      "within 402 ms", result.stdout)

    def test_results_and_battery(self):
        name = "results-and-battery.jsonl"
        shutil.copy(REPO / "tests" / "report" / name, self.dir)
        result = run_report(name, "-o", "out.html", cwd=self.dir)
        self.assertEqual((result.returncode, result.stderr), (0, ""))
        page = (self.dir / "out.html").read_text()
        [session] = read_record((self.dir / name).read_text())
        [svg] = page_timelines(page)
        for css_class in ("lost", "off", "degraded"):
            with self.subTest(css_class=css_class):
                self.assertEqual(drawn_rects(svg, css_class), expected_rects(session, css_class))
        self.assertEqual(len(drawn_rects(svg, "degraded")), 4)  # the left foot's

        # The table's rows against the record's facts.
        rows = {int(m[1]): m[0] for m in re.finditer(r'<tr data-device="(\d+)"[^>]*>', page)}
        for row in session.ordered_rows():
            offs, off_ms, end_state, lowest, _ = device_facts(session, row)
            tag = rows[row[0]]
            with self.subTest(device=row[0]):
                self.assertIn(f'data-offs="{offs}" data-off-ms="{off_ms}" '
                              f'data-end-state="{end_state}"', tag)
                self.assertAlmostEqual(float(re.search(r'data-lowest-battery="([^"]+)"', tag)[1]),
                                       lowest, places=3)
        # What the console says of them.
        lines = {line.split()[0]: line for line in result.stdout.splitlines()
                 if line.startswith("  #")}
        self.assertRegex(lines["#8"], r"  1  2 min 05 s +8 %  8 % +off at the end$")
        self.assertRegex(lines["#3"], r"  2 +30\.0 s +59 %  60 %, 59 % +off at the end$")
        self.assertRegex(lines["#5"], r"  out of range \u00d74$")
        self.assertRegex(lines["#2"], r"  calibrating, result 42$")
        self.assertRegex(lines["#1"], r"  rotation only \(no base station in view\)  lost at the end$")
        # Each loss's tooltip says why.
        self.assertIn("LeftFoot #5 lost 20:15:41.500 to 20:15:43.200 (1.7 s), out of range", page)

        # What to try, each about its devices.
        tries = re.findall(r'<li data-devices="([^"]*)">([^<]*)</li>',
                           page[page.index('<ul class="try">'):])
        self.assertEqual([devices for devices, _ in tries], ["4 5 7", "8", "3", "4 7"])
        for (_, text), words in zip(tries, ["base stations in sight", "Charge RightKnee #8",
                                            "radio dongle", "lost together"]):
            self.assertIn(words, text)
        # A battery line in each row that has battery lines.
        self.assertEqual(len(re.findall(r'<polyline class="battery"', page)), 7)
        legend = re.search(r'<p class="legend">.*?</p>', page)[0]
        self.assertIn("swatch degraded", legend)
        self.assertIn("swatch battery", legend)

    def test_several_records_newest_first(self):
        # Two sessions in one file, a third between them in another file without .jsonl.
        first = self.write("a.jsonl", session_text("2026-12-22T19:00:00.000+01:00", [(1, 1000, 2000)])
                           + session_text("2026-12-22T21:00:00.000+01:00", [(1, 1000, 3000)]))
        second = self.write("b.record", session_text("2026-12-22T20:00:00.000+01:00",
                                                     [(1, 1000, 4000), (2, 1500, 2000)]))
        result = run_report(first, second, cwd=self.dir)
        self.assertEqual((result.returncode, result.stderr), (0, ""))
        page = (self.dir / "b.record.html").read_text()
        self.assertFalse((self.dir / "a.html").exists())
        starts = re.findall(r'<section class="session" id="session-\d" data-start-time="([^"]+)"', page)
        self.assertEqual(starts, ["2026-12-22T21:00:00.000+01:00", "2026-12-22T20:00:00.000+01:00",
                                  "2026-12-22T19:00:00.000+01:00"])
        titles = [line.split(" (")[0] for line in result.stdout.splitlines()
                  if line.startswith("Session ")]
        self.assertEqual(titles, [f"Session 2026-12-22 {h}:00:00 UTC+01:00" for h in (21, 20, 19)])
        self.assertEqual([s[1][:4] for s in table_rows(result.stdout)],
                         [["1", "2.0 s", "2.0 s", "20.0 %"], ["1", "3.0 s", "3.0 s", "30.0 %"],
                          ["1", "1.0 s", "1.0 s", "10.0 %"]])
        self.assertIn("Lost together (2 or more devices within 1 s): 1 time\n"
                      "    20:00:01.000  Waist #1, Waist #2 within 500 ms", result.stdout)

        # -o puts the page anywhere, under any name.
        out = self.dir / "pages" / "all of them.htm"
        out.parent.mkdir()
        result = run_report(first, second, "-o", out, cwd=self.dir)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(out.read_text(), page)

    def test_records_that_cannot_be_drawn(self):
        good = self.write("good.jsonl", session_text("2026-12-22T19:00:00.000+01:00"))
        self.write("empty.jsonl", "")
        self.write("blank.jsonl", "\n  \n\n")
        self.write("nostart.jsonl", device_line("2026-12-22T19:00:00.000+01:00", 0, 1, "lost") + "\n"
                   + END % (10, "2026-12-22T19:00:00.010+01:00") + "\n")
        self.write("garbage.jsonl", "PK\x03\x04 not a record\n")
        (self.dir / "folder.jsonl").mkdir()
        shutil.copy(REPO / "tests" / "report" / "hello-world.jsonl", self.dir)
        cases = [
            (["missing.jsonl"], r"cannot read missing\.jsonl: No such file or directory"),
            (["folder.jsonl"], r"cannot read folder\.jsonl: it is a folder"),
        ]
        cases = [(records, message) for name, message in cases
                 for records in ([*name], [*name, good.name], [good.name, *name])]
        # A record without a start line, or an empty one, is left out of the others, but alone
        # it is no page.
        cases += [(["nostart.jsonl"], r"nostart\.jsonl has no start line"),
                  (["garbage.jsonl"], r"garbage\.jsonl has no start line"),
                  (["hello-world.jsonl"], r"hello-world\.jsonl has no start line"),
                  (["nostart.jsonl", "empty.jsonl"], r"nostart\.jsonl has no start line"),
                  (["nostart.jsonl", "missing.jsonl", good.name], r"cannot read missing\.jsonl"),
                  (["empty.jsonl"], r"empty\.jsonl is empty"),
                  (["blank.jsonl"], r"blank\.jsonl is empty"),
                  (["empty.jsonl", "blank.jsonl"], r"empty\.jsonl is empty\n.*blank\.jsonl is empty"),
                  (["missing.jsonl", "empty.jsonl"], r"cannot read missing\.jsonl")]
        for records, message in cases:
            with self.subTest(records=records):
                out = self.dir / "out.html"
                out.write_text("an earlier page")
                result = run_report(*records, "-o", "out.html", cwd=self.dir)
                self.assertEqual(result.returncode, 1)
                self.assertEqual(result.stdout, "")
                self.assertRegex(result.stderr, f"(?m)^trackwatch-report: {message}")
                self.assertTrue(result.stderr.endswith("trackwatch-report: nothing written\n"),
                                result.stderr)
                self.assertEqual(out.read_text(), "an earlier page")
                # Without -o, no page beside the records either.
                result = run_report(*records, cwd=self.dir)
                self.assertEqual(result.returncode, 1)
                self.assertEqual(sorted(p.name for p in self.dir.glob("*.html")), ["out.html"])

        # Empty ones among good ones: said on standard error, and the rest drawn.
        for records in (["empty.jsonl", good.name, "blank.jsonl"], [good.name, "empty.jsonl"]):
            with self.subTest(records=records):
                result = run_report(*records, "-o", "out.html", cwd=self.dir)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(result.stderr, "".join(
                    f"trackwatch-report: {name} is empty; left out\n"
                    for name in records if name != good.name))
                page = (self.dir / "out.html").read_text()
                self.assertEqual(len(page_timelines(page)), 1)
                self.assertEqual(len(table_rows(result.stdout)), 1)

        # Without -o the page is named after the last record drawn, not one left out.
        for f in self.dir.glob("*.html"):
            f.unlink()
        result = run_report(good.name, "empty.jsonl", cwd=self.dir)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(sorted(p.name for p in self.dir.glob("*.html")), ["good.html"])
        self.assertEqual(result.stdout.splitlines()[-1], "Report: good.html")
        # Without a start line among good ones: one line each on standard error (not their
        # lines' notes), and the rest drawn.
        for records in (["nostart.jsonl", good.name, "garbage.jsonl"],
                        [good.name, "hello-world.jsonl", "empty.jsonl"]):
            with self.subTest(records=records):
                result = run_report(*records, "-o", "out.html", cwd=self.dir)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(result.stderr, "".join(
                    f"trackwatch-report: {name}: no start line; left out\n" for name in records
                    if name not in (good.name, "empty.jsonl")) + "".join(
                    f"trackwatch-report: {name} is empty; left out\n" for name in records
                    if name == "empty.jsonl"))
                page = (self.dir / "out.html").read_text()
                self.assertEqual(len(page_timelines(page)), 1)
                self.assertEqual(len(table_rows(result.stdout)), 1)

        # A file of words is no record, and none of its lines is cut off.
        result = run_report("hello-world.jsonl", cwd=self.dir)
        self.assertEqual(result.stderr.splitlines()[0],
                         "hello-world.jsonl:1: not a record line (not JSON); skipped")
        self.assertNotIn("cut off", result.stderr)

        # The record itself is never overwritten.
        result = run_report(good, "-o", good, cwd=self.dir)
        self.assertEqual(result.returncode, 1)
        self.assertIn("would overwrite the record", result.stderr)
        self.assertEqual(good.read_text(), session_text("2026-12-22T19:00:00.000+01:00"))

    def test_a_folder_draws_its_newest_record(self):
        sessions = self.dir / "sessions"
        sessions.mkdir()
        # name, the hour its session starts at
        for name, hour in [("trackwatch-20261222-190405.jsonl", 19),
                           ("trackwatch-20261222-190405-2.jsonl", 20),
                           ("trackwatch-20261222-190405-10.jsonl", 21),  # newest: -10 after -2
                           ("trackwatch-20261221-235959.jsonl", 18),
                           ("zzz-later.jsonl", 22),                     # not a name it writes
                           ("trackwatch-20261222-190405-10.jsonl.bak", 23)]:
            (sessions / name).write_text(session_text(f"2026-12-22T{hour}:00:00.000+01:00"))
        (sessions / "trackwatch-20261223-000000.jsonl").mkdir()  # a folder, not a record
        result = run_report(sessions, cwd=self.dir)
        self.assertEqual(result.returncode, 0, result.stderr)
        page = sessions / "trackwatch-20261222-190405-10.html"
        self.assertEqual(result.stdout.splitlines()[-1], f"Report: {page}")
        self.assertEqual(re.findall(r'data-start-time="([^"]+)"', page.read_text()),
                         ["2026-12-22T21:00:00.000+01:00"])
        # With other records, and -o.
        result = run_report(sessions, "-o", "both.html", self.write(
            "other.jsonl", session_text("2026-12-21T10:00:00.000+01:00")), cwd=self.dir)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(len(re.findall(r'<section class="session"',
                                        (self.dir / "both.html").read_text())), 2)
        # A folder without one is an error, as a missing record is.
        (self.dir / "nothing").mkdir()
        result = run_report("nothing", cwd=self.dir)
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stderr.splitlines()[0],
                         "trackwatch-report: cannot read nothing: it is a folder with no record "
                         "named trackwatch-YYYYMMDD-HHMMSS.jsonl in it")

    def test_damaged_lines_are_skipped_and_counted(self):
        lines = session_text("2026-12-22T19:00:00.000+01:00", [(1, 1000, 2000)]).splitlines()[:-1]
        bad = ["not json", "[]", '{"event":"device"}', '{"event":"nap","t_ms":3000}'] * 3
        torn = '{"event":"device","t_ms":4000,"time":"2026-12-2'
        record = self.write("crash.jsonl", "\n".join(lines[:3] + bad + lines[3:]) + "\n" + torn)
        result = run_report(record.name, cwd=self.dir)
        self.assertEqual(result.returncode, 0, result.stderr)
        notes = result.stderr.splitlines()
        self.assertEqual(len(notes), 12, result.stderr)
        reasons = ["not a record line (not JSON)", "not a record line (not a JSON object)",
                   'no "t_ms"', 'unknown event "nap"']
        for i in range(10):
            self.assertEqual(notes[i], f"crash.jsonl:{4 + i}: {reasons[i % 4]}; skipped")
        self.assertEqual(notes[10], f"crash.jsonl:{len(lines) + len(bad) + 1}: cut off where "
                                    "trackwatch ended while writing it; left out")
        self.assertEqual(notes[11], "trackwatch-report: 12 lines skipped")
        self.assertIn("ended abruptly (no end line)", result.stdout)
        page = (self.dir / "crash.html").read_text()
        self.assertIn('data-end="abrupt"', page)
        self.assertIn("12 lines of the record could not be read", page)
        [svg] = page_timelines(page)
        self.assertEqual(drawn_rects(svg, "lost"), [[1, 1000, 2000, 1, 1000]])

    def test_one_bad_line_costs_only_itself(self):
        fixtures = REPO / "tests" / "report"
        cases = [
            # record, its notes on standard error, the session's length, losses per device
            ("absurd-t-ms.jsonl",
             ['absurd-t-ms.jsonl:7: "t_ms" 97209000 is far ahead of the lines around it and of '
              'its own "time"; skipped', "trackwatch-report: 1 line skipped"],
             "30.0 s", {1: "1", 5: "1", 6: "1"}),
            ("torn-last-line.jsonl",
             ["torn-last-line.jsonl:12: cut off where trackwatch ended while writing it; "
              "left out"],
             "20.0 s", {1: "1", 5: "1", 6: "2"}),
        ]
        for name, notes, length, losses in cases:
            with self.subTest(record=name):
                shutil.copy(fixtures / name, self.dir)
                result = run_report(name, "-o", "out.html", cwd=self.dir)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(result.stderr.splitlines(), notes)
                self.assertIn(f"): {length}, ", result.stdout.splitlines()[0])
                [table] = table_rows(result.stdout)
                self.assertEqual({i: row[0] for i, row in table.items()}, losses)
                [svg] = page_timelines((self.dir / "out.html").read_text())
                [session] = read_record((fixtures / name).read_text().rsplit("\n", 1)[0]
                                        if name.startswith("torn") else
                                        "\n".join(line for line in (fixtures / name).read_text()
                                                  .splitlines() if "97209000" not in line))
                self.assertEqual(drawn_rects(svg, "lost"), expected_rects(session, "lost"))

    def test_a_far_off_last_line_costs_only_itself(self):
        # The end line's t_ms is a million days ahead of its own "time": no later line can say
        # which is wrong, so its time places it, and the page is an evening's, not one tick a day.
        result = self.report_fixture("far-off-end-line.jsonl")
        self.assertEqual((result.returncode, result.stderr), (0, ""))
        self.assertIn("): 30.0 s, ", result.stdout.splitlines()[0])
        page = self.dir / "out.html"
        self.assertLess(page.stat().st_size, 100_000)
        [svg] = page_timelines(page.read_text())
        self.assertEqual(int(svg.get("data-length-ms")), 30000)
        self.assertLess(len(svg.findall(".//{*}line[@class='tick']")), 60)

    def test_a_damaged_start_line_is_read_with_what_it_holds(self):
        # Its time has a ';' for a ':', and so has the next line's: the start comes from the
        # line after, less its t_ms.
        name = "flipped-start-time.jsonl"
        result = self.report_fixture(name)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stderr,
                         f'{name}:1: "time" is "2026-12-22T21:30;00.000+01:00", not a local time '
                         'like 2026-12-22T19:04:05.123+01:00; the start taken from line 3 less its '
                         '"t_ms"\n')
        self.assertTrue(result.stdout.startswith(
            f"Session 2026-12-22 21:30:00 UTC+01:00 ({name} line 1): 30.0 s, "), result.stdout)
        [table] = table_rows(result.stdout)
        self.assertEqual({i: row[0] for i, row in table.items()}, {1: "1", 5: "1", 6: "1"})
        page = (self.dir / "out.html").read_text()
        self.assertEqual(re.findall(r'data-start-time="([^"]+)"', page),
                         ["2026-12-22T21:30:00.000+01:00"])

    def test_every_line_far_ahead_of_its_time(self):
        # A monotonic clock that jumped near 2**62 before the first device line: each line takes
        # its place from its time, and the session is the 30 s its times say.
        result = self.report_fixture("far-ahead-every-line.jsonl")
        self.assertEqual((result.returncode, result.stderr), (0, ""))
        self.assertIn("): 30.0 s, ", result.stdout.splitlines()[0])
        [table] = table_rows(result.stdout)
        self.assertEqual({i: row[1] for i, row in table.items()},
                         {1: "1.5 s", 5: "1.2 s", 6: "1.0 s"})
        [svg] = page_timelines((self.dir / "out.html").read_text())
        self.assertEqual(int(svg.get("data-length-ms")), 30000)
        self.assertEqual(drawn_rects(svg, "lost")[0][1:3], [12000, 13500])

    def test_a_dangling_link_is_left_out(self):
        good = self.write("good.jsonl", session_text("2026-12-22T19:00:00.000+01:00"))
        (self.dir / "moved.jsonl").symlink_to("gone/trackwatch-20261222-190000.jsonl")
        line = ("trackwatch-report: moved.jsonl is a link to gone/trackwatch-20261222-190000.jsonl, "
                "which does not exist")
        for records in (["moved.jsonl", good.name], [good.name, "moved.jsonl"]):
            with self.subTest(records=records):
                result = run_report(*records, "-o", "out.html", cwd=self.dir)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(result.stderr, line + "; left out\n")
                self.assertEqual(len(table_rows(result.stdout)), 1)
        # Alone it is no page, as an empty record is not.
        result = run_report("moved.jsonl", "-o", "alone.html", cwd=self.dir)
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stderr, line + "\ntrackwatch-report: nothing written\n")
        self.assertFalse((self.dir / "alone.html").exists())

    def test_a_folder_passes_over_newer_records_without_a_session(self):
        sessions = self.dir / "sessions"
        sessions.mkdir()
        drawn = sessions / "trackwatch-20261222-190405.jsonl"
        drawn.write_text(session_text("2026-12-22T19:04:05.000+01:00"))
        (sessions / "trackwatch-20261221-100000.jsonl").write_text(
            session_text("2026-12-21T10:00:00.000+01:00"))
        # Newer: stopped before its start line (0 bytes), and one whose start line is no JSON.
        (sessions / "trackwatch-20261222-200000.jsonl").write_text("")
        (sessions / "trackwatch-20261222-200000-2.jsonl").write_text('{"event":"sta\n')
        result = run_report("sessions", cwd=self.dir)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stderr.splitlines(), [
            f"trackwatch-report: {Path('sessions') / name} holds no session; drawing "
            f"{Path('sessions') / drawn.name}"
            for name in ("trackwatch-20261222-200000-2.jsonl", "trackwatch-20261222-200000.jsonl")])
        self.assertEqual(result.stdout.splitlines()[-1],
                         f"Report: {Path('sessions') / 'trackwatch-20261222-190405.html'}")
        self.assertEqual(re.findall(r'data-start-time="([^"]+)"',
                                    (sessions / "trackwatch-20261222-190405.html").read_text()),
                         ["2026-12-22T19:04:05.000+01:00"])
        # None with a session: the newest is refused as it is today.
        for f in sessions.glob("*.jsonl"):
            if f.stat().st_size > 100:
                f.unlink()
        result = run_report("sessions", cwd=self.dir)
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stderr.splitlines()[-2:], [
            f"trackwatch-report: {Path('sessions') / 'trackwatch-20261222-200000-2.jsonl'} has no "
            "start line: not a trackwatch record", "trackwatch-report: nothing written"])

    def test_running_out_of_memory_while_drawing(self):
        # 150 sessions of 400 devices each (an index whose serial changes every line): 60,000
        # rows, a page of some 88 MB, more than 80 MB of address space allows; reading fits.
        time = "2026-12-22T19:00:00.000+01:00"
        lines = []
        for _ in range(150):
            lines.append(START % time)
            lines += [DEVICE.replace("LHR-W%d", "LHR-%d") % (i * 10, time, 3, i,
                                                             "lost" if i % 2 else "tracking")
                      for i in range(400)]
        self.write("many.jsonl", "\n".join(lines) + "\n")
        page = self.write("out.html", "an earlier page")
        result = run_report("many.jsonl", "-o", page.name, cwd=self.dir,
                            wrapper=["prlimit", "--as=80000000"])
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertEqual(result.stderr,
                         "trackwatch-report: not enough memory to draw the page; nothing written\n")
        self.assertEqual(result.stdout, "")
        self.assertEqual(page.read_text(), "an earlier page")

    def test_long_texts_are_cut_for_showing(self):
        # A driver's serial of a megabyte, a type and a slot of 300 characters (two bytes each),
        # and an end's how of 1000: none makes the page or the table grow with it.
        serial = "S" * 1_000_000
        kind = "é" * 300
        slot = "Ü" * 300
        time = "2026-12-22T19:00:00.000+01:00"
        lines = [START % time]
        for t_ms, state in ((0, "tracking"), (1000, "lost"), (3000, "tracking")):
            lines.append(json.dumps({"event": "device", "t_ms": t_ms, "time": time_after(time, t_ms),
                                     "index": 3, "slot": slot, "type": kind, "serial": serial,
                                     "state": state}, ensure_ascii=False))
        lines.append(json.dumps({"event": "end", "t_ms": 10000, "time": time_after(time, 10000),
                                 "how": "h" * 1000}))
        self.write("long.jsonl", "\n".join(lines) + "\n")
        result = run_report("long.jsonl", "-o", "out.html", cwd=self.dir)
        self.assertEqual(result.returncode, 0, result.stderr)
        cut = lambda text: text[:199] + "…"
        self.assertLess(len(result.stdout), 5000)
        row = [l for l in result.stdout.splitlines() if l.startswith("  #3 ")][0]
        self.assertIn(f"  {cut(slot)}  {cut(kind)}  {cut(serial)}  ", row)
        self.assertIn(f"ended ({cut('h' * 1000)})", result.stdout)
        html = (self.dir / "out.html").read_text()
        self.assertLess(len(html.encode()), 60_000)
        # Shown cut wherever it is shown; in full, up to 4 kB, only as the cells' tooltips.
        titles = re.findall(r'<td[^>]* title="([^"]*)"', html)
        self.assertEqual(titles, [slot, kind, "S" * 4093 + "…"])
        self.assertEqual(re.findall(r"<td[^>]*>([^<]*)</td>", html)[1], cut(slot))
        shown = re.sub(r"<title>.*?</title>", "", re.sub(r' title="[^"]*"', "", html), flags=re.S)
        for text in (slot, kind, serial):
            self.assertNotIn(text[:200], shown)
            self.assertIn(cut(text), shown)

    def test_arguments(self):
        record = self.write("r.jsonl", session_text("2026-12-22T19:00:00.000+01:00"))
        version = project_version()
        usage = "usage: trackwatch-report RECORD... [-o OUT.html]"
        # words, status, the first line it prints (on stdout for 0, on stderr before the usage)
        for args, status, first in [
            ((), 2, "trackwatch-report: no record to draw"),
            (("-o",), 2, "trackwatch-report: -o needs the path of the page to write"),
            ((record, "-o"), 2, "trackwatch-report: -o needs the path of the page to write"),
            ((record, "--output"), 2,
             "trackwatch-report: --output needs the path of the page to write"),
            ((record, "-o", ""), 2, "trackwatch-report: -o needs the path of the page to write"),
            ((record, "-o", "a.html", "--output", "b.html"), 2,
             "trackwatch-report: --output given twice: one page at a time"),
            (("--bogus", record), 2, "trackwatch-report: unknown option --bogus"),
            (("--otuput", "x.html", record), 2,
             "trackwatch-report: unknown option --otuput (did you mean --output?)"),
            ((record, "--verison"), 2,
             "trackwatch-report: unknown option --verison (did you mean --version?)"),
            (("--hlep",), 2, "trackwatch-report: unknown option --hlep (did you mean --help?)"),
            (("-x", record), 2, "trackwatch-report: unknown option -x"),
            (("-help",), 2, "trackwatch-report: unknown option -help (did you mean --help?)"),
            ((record, "-v"), 2, "trackwatch-report: unknown option -v (did you mean --version?)"),
            ((record, "-otput", "x.html"), 2,
             "trackwatch-report: unknown option -otput (did you mean --output?)"),
            (("--help",), 0, usage),
            (("-h",), 0, usage),
            ((record, "-h"), 0, usage),
            (("/?",), 0, usage),
            ((record, "/?"), 0, usage),
            (("--version",), 0, f"trackwatch-report {version}"),
            ((record, "--version"), 0, f"trackwatch-report {version}"),
        ]:
            with self.subTest(args=args):
                result = run_report(*args, cwd=self.dir)
                self.assertEqual(result.returncode, status, result.stderr)
                out = result.stdout if status == 0 else result.stderr
                lines = out.splitlines()
                self.assertEqual(lines[0], first)
                if status == 2:
                    self.assertEqual(result.stdout, "")
                    self.assertEqual(lines[1], usage)
                elif first == usage:
                    self.assertIn("--version", out)
                else:
                    self.assertEqual(out, first + "\n")
                self.assertFalse((self.dir / "r.html").exists())
        # The help fits a terminal of 80 columns.
        help_lines = run_report("--help", cwd=self.dir).stdout.splitlines()
        self.assertEqual([l for l in help_lines if len(l) > 80], [])
        # After "--" a name that starts with "-" is a record.
        dashed = self.write("-odd.jsonl", record.read_text())
        result = run_report("--", dashed.name, cwd=self.dir)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertTrue((self.dir / "-odd.html").exists())


def tinted(colour, state):
    r, g, b = colour
    return r - g > 60 if state == "lost" else abs(r - g) < 12 and abs(g - b) < 12 and r < 215


def find_chromium():
    named = os.environ.get("TRACKWATCH_CHROMIUM")
    if named:
        return named
    for name in ("chromium", "chromium-browser"):
        if shutil.which(name):
            return shutil.which(name)
    raise AssertionError("no chromium on the PATH (scripts/setup installs Debian's); "
                         "or set TRACKWATCH_CHROMIUM")


def screenshot(page, png, width, height, work):
    """Draws the page in a headless Chromium of its own, offline and with a fresh profile."""
    args = [find_chromium(), "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
            "--disable-background-networking", "--disable-component-update", "--disable-sync",
            "--hide-scrollbars", "--force-device-scale-factor=1",
            f"--user-data-dir={work / 'profile'}", f"--window-size={width},{height}",
            f"--screenshot={png}", page.as_uri()]
    if os.geteuid() == 0:
        args.insert(1, "--no-sandbox")  # Chromium refuses to run as root with its sandbox
    env = dict(os.environ, HOME=str(work))
    result = subprocess.run(args, env=env, stdin=subprocess.DEVNULL, capture_output=True,
                            text=True, timeout=120)
    if result.returncode != 0 or not png.exists():
        raise AssertionError(f"chromium failed ({result.returncode}):\n{result.stderr[-2000:]}")


def layout(page, width, work):
    """How the page lays out in a window `width` pixels wide: the document's scroll width and
    the right edge of each header cell of the device tables (a copy of the page with a script
    that writes them into the document, read back with --dump-dom)."""
    measure = work / "measured.html"
    script = """<script>
window.addEventListener("load", () => {
  const out = document.createElement("pre");
  out.id = "layout";
  out.textContent = JSON.stringify({
    scrollWidth: document.documentElement.scrollWidth,
    headers: [...document.querySelectorAll("table.devices th")].map(
      th => [th.textContent, th.getBoundingClientRect().right]),
  });
  document.body.appendChild(out);
});
</script>"""
    measure.write_text(page.read_text().replace("</body>", script + "</body>"))
    args = [find_chromium(), "--headless", "--disable-gpu", "--no-first-run",
            "--disable-background-networking", "--disable-component-update", "--disable-sync",
            "--hide-scrollbars", "--force-device-scale-factor=1",
            f"--user-data-dir={work / 'profile'}", f"--window-size={width},900",
            "--virtual-time-budget=2000", "--dump-dom", measure.as_uri()]
    if os.geteuid() == 0:
        args.insert(1, "--no-sandbox")
    result = subprocess.run(args, env=dict(os.environ, HOME=str(work)), stdin=subprocess.DEVNULL,
                            capture_output=True, text=True, timeout=120)
    found = re.search(r'<pre id="layout">(.*?)</pre>', result.stdout, re.S)
    if result.returncode != 0 or not found:
        raise AssertionError(f"chromium failed ({result.returncode}):\n{result.stderr[-2000:]}")
    return json.loads(found[1].replace("&quot;", '"').replace("&amp;", "&"))


SCREENSHOT = REPO / "docs" / "report.png"
REDRAW = ("from tests/e2e: TRACKWATCH_SCREENSHOT=../../docs/report.png "
          "python3 -m unittest test_report.BrowserRendering")


def project_version():
    return re.search(r"project\(trackwatch VERSION (\S+)", (REPO / "CMakeLists.txt").read_text())[1]


def demo_page_hash(work):
    """The SHA-256 of the page the demo's record makes: it changes with anything the page
    looks like, so a screenshot that carries it can tell whether it is still the page's."""
    folder = work / "demo-page"
    folder.mkdir(exist_ok=True)
    shutil.copy(DEMO_RECORD, folder / DEMO_RECORD.name)
    result = run_report(DEMO_RECORD.name, "-o", "page.html", cwd=folder)
    assert result.returncode == 0, result.stderr
    return hashlib.sha256((folder / "page.html").read_bytes()).hexdigest()


def scenario_devices():
    """(index, type, serial, reports a battery) of the demo scenario's controllers and trackers."""
    devices = {}
    for line in DEMO_SCENARIO.read_text().splitlines():
        words = line.split("#")[0].split()
        if words[:1] != ["device"]:
            continue
        keys = dict(word.split("=", 1) for word in words[2:])
        if keys.get("class") in ("2", "3"):
            devices[int(words[1])] = (int(words[1]), keys["type"], keys["serial"],
                                      keys.get("battery") == "1")
    return sorted(devices.values())


class BrowserRendering(ReportTest):
    def test_the_screenshot_is_the_pages_of_today(self):
        if os.environ.get("TRACKWATCH_SCREENSHOT"):
            self.skipTest("the screenshot is being drawn")
        drawn = png_text(SCREENSHOT)
        now = {"trackwatch-version": project_version(),
               "trackwatch-page-sha256": demo_page_hash(self.dir)}
        self.assertEqual({key: drawn.get(key) for key in now}, now,
                         f"docs/report.png is older than the page; redraw it, {REDRAW}")

    def test_the_demo_record_is_of_the_demos_scenario(self):
        [session] = read_record(DEMO_RECORD.read_text())
        batteries = {row[0] for row, _, _ in session.batteries}
        recorded = sorted((index, kind, serial, index in batteries)
                          for index, kind, serial, _ in session.rows)
        self.assertEqual(recorded, scenario_devices(),
                         "the demo's scenario changed: run scripts/demo and copy its record to "
                         f"{DEMO_RECORD.relative_to(REPO)}, then redraw the screenshot, {REDRAW}")

    def test_the_page_fits_a_1280_pixel_window(self):
        fixtures = REPO / "tests" / "report"
        # The last: a driver's type and serial texts without a place to break them.
        for name in ("demo-session.jsonl", "evening-session.jsonl", "results-and-battery.jsonl",
                     "long-device-texts.jsonl"):
            with self.subTest(record=name):
                shutil.copy(fixtures / name, self.dir)
                result = run_report(name, "-o", "page.html", cwd=self.dir)
                self.assertEqual(result.returncode, 0, result.stderr)
                measured = layout(self.dir / "page.html", 1280, self.dir)
                self.assertLessEqual(measured["scrollWidth"], 1280, measured)
                # Every column has a header, and each is in sight.
                self.assertTrue(measured["headers"], measured)
                for text, right in measured["headers"]:
                    self.assertTrue(text.strip(), measured["headers"])
                    self.assertLessEqual(right, 1280, text)

    def test_the_lost_colour_where_the_record_says(self):
        for source in (FIXTURE, DEMO_RECORD):
            with self.subTest(record=source.name):
                self.check_colours(source, os.environ.get("TRACKWATCH_SCREENSHOT")
                                   if source == DEMO_RECORD else None)

    def check_colours(self, source, keep):
        """Draws the record's page and checks its bars' colours; `keep` names a file for the
        screenshot, stamped with what it shows."""
        record = self.dir / source.name  # the page names it
        shutil.copy(source, record)
        result = run_report(record.name, "-o", "report.html", cwd=self.dir)
        self.assertEqual(result.returncode, 0, result.stderr)
        session = newest_first(read_record(record.read_text()))[0]
        rows = session.ordered_rows()

        png = self.dir / "report.png"
        width, height = 1280, max(900, 320 + ROW_PITCH * len(rows))
        screenshot(self.dir / "report.html", png, width, height, self.dir)
        if keep:
            # Stamped with what it shows, for the freshness test.
            texts = {"trackwatch-version": project_version(),
                     "trackwatch-page-sha256": demo_page_hash(self.dir)}
            Path(keep).write_bytes(with_png_text(png.read_bytes(), texts))
        png_width, png_height, pixels = read_png(png)
        self.assertEqual((png_width, png_height), (width, height))

        # The timeline's place on the page: its first bar is the topmost run of colour across
        # most of the width, and every bar ends at the plot's right edge.
        def long_run(y):
            best, start = (0, 0), None
            for x, colour in enumerate(pixels[y] + [(255, 255, 255)]):
                if colour != (255, 255, 255) and start is None:
                    start = x
                elif colour == (255, 255, 255) and start is not None:
                    best, start = max(best, (x - start, x)), None
            return best
        top = next(y for y in range(png_height) if long_run(y)[0] >= PLOT_WIDTH * 3 // 4)
        left = long_run(top)[1] - (PLOT_X + PLOT_WIDTH)
        top -= AXIS_HEIGHT + BAR_OFFSET
        self.assertTrue(0 <= left < 100 and 0 < top < 400, (left, top))

        scale = PLOT_WIDTH / session.length_ms
        checked = {"lost": 0, "off": 0, "tracked": 0}

        def bar(row, start_ms, end_ms):
            """The pixels of the row's bar from one moment to the other, a pixel more each side."""
            y = top + AXIS_HEIGHT + row * ROW_PITCH + BAR_OFFSET + BAR_HEIGHT // 2
            first = left + PLOT_X + int(start_ms * scale) - 1
            last = left + PLOT_X + int(end_ms * scale) + 1
            return pixels[y][first:last + 1]

        def middle(row, start_ms, end_ms):
            colours = bar(row, start_ms, end_ms)
            return colours[len(colours) // 2]

        for number, row in enumerate(rows):
            for state, colour in (("lost", LOST_COLOUR), ("off", OFF_COLOUR)):
                for start, end, spans, _ in session.drawn_spans(row, state):
                    where = f"{row[:3]} {state} {start}-{end}"
                    if spans > 1:
                        # Several short ones merged are drawn paler: red, or grey, still.
                        self.assertTrue(any(tinted(c, state) for c in bar(number, start, end)),
                                        where)
                    elif (end - start) * scale >= 4:
                        self.assertEqual(middle(number, start, end), colour, where)
                    else:
                        self.assertIn(colour, bar(number, start, end), where)
                    checked[state] += 1
            # Where a device with losses was tracked, its row is anything but the lost colour.
            if session.spans(row, "lost"):
                for start, end in session.spans(row, "tracking"):
                    if (end - start) * scale >= 4:
                        self.assertNotEqual(middle(number, start, end), LOST_COLOUR,
                                            f"{row[:3]} tracking {start}-{end}")
                        checked["tracked"] += 1
        self.assertGreater(checked["lost"], 0, checked)
        self.assertGreater(checked["tracked"], 0, checked)


if __name__ == "__main__":
    unittest.main()
