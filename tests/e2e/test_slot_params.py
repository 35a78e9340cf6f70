"""--slot-params: after each cycle's integer, twelve Bool parameters, one datagram each, that
agree with it; the end sends the zero integer and then twelve false ones."""

import re
import signal
import subprocess
import time
import unittest

from harness import (E2ETest, OSC_ADDRESS, WAIT, LineReader, decode_mask, run_under_oscdump,
                     send_drained_marker, steady_cycle_system_calls)

SLOTS = ["LeftHand", "RightHand", "LeftFoot", "RightFoot", "LeftShoulder", "RightShoulder",
         "LeftElbow", "RightElbow", "LeftKnee", "RightKnee", "Waist", "Chest"]

# Every slot loses tracking in some frame; the knees share slot patterns that differ.
LOSING = """
device 1 class=2 role=1 type=knuckles serial=L valid=10*
device 2 class=2 role=2 type=knuckles serial=R valid=110*
device 3 class=3 type=vive_tracker_left_foot serial=LF valid=0
device 4 class=3 type=vive_tracker_right_foot serial=RF valid=1110*
device 5 class=3 type=vive_tracker_left_shoulder serial=LS valid=01*
device 6 class=3 type=vive_tracker_right_shoulder serial=RS valid=1110*
device 7 class=3 type=vive_tracker_left_elbow serial=LE valid=0011*
device 8 class=3 type=vive_tracker_right_elbow serial=RE valid=01*
device 9 class=3 type=vive_tracker_left_knee serial=LK valid=10*
device 10 class=3 type=vive_tracker_right_knee serial=RK valid=0
device 11 class=3 type=vive_tracker_waist serial=W valid=011*
device 12 class=3 type=vive_tracker_chest serial=C valid=1:3,0:2,1
"""


def decode_bool(datagram):
    """(slot name, value) of one slot-parameter datagram, decoded from its bytes alone."""
    end = datagram.index(b"\0")
    address = datagram[:end].decode("ascii")
    tag_at = (end + 4) // 4 * 4
    assert datagram[end:tag_at] == b"\0" * (tag_at - end), datagram
    tag = datagram[tag_at:]
    assert tag in (b",T\0\0", b",F\0\0"), datagram
    prefix = "/avatar/parameters/OSClstrk/"
    assert address.startswith(prefix), address
    return address[len(prefix):], tag == b",T\0\0"


def cycles_of(datagrams):
    """Splits the datagrams into groups of one integer followed by its booleans."""
    groups = []
    for datagram in datagrams:
        if datagram.startswith(OSC_ADDRESS + b"\0"):
            groups.append((decode_mask(datagram), []))
        else:
            groups[-1][1].append(decode_bool(datagram))
    return groups


class SlotParams(E2ETest):
    mixed_datagrams = True

    def test_booleans_agree_with_the_integer_in_every_cycle(self):
        run = self.session(LOSING).run("--slot-params", cycles=13 * 7)
        self.assertCleanShutdown(run)
        groups = cycles_of(run.datagrams)
        frames = max(c.frame for c in run.trace)
        self.assertEqual(len(groups), frames + 1, "one group per cycle, and the end's")
        seen_lost = 0
        for number, (mask, booleans) in enumerate(groups):
            with self.subTest(cycle=number + 1):
                self.assertEqual([name for name, _ in booleans], SLOTS, "in slot order")
                self.assertEqual([value for _, value in booleans],
                                 [bool(mask >> slot & 1) for slot in range(12)])
                seen_lost |= mask
        self.assertEqual(seen_lost, 0xFFF, "every slot was lost at some point")
        self.assertEqual(groups[-1], (0, [(name, False) for name in SLOTS]))

    def test_without_the_option_one_datagram_per_cycle(self):
        run = self.session(LOSING).run(cycles=4)
        self.assertCleanShutdown(run)
        frames = max(c.frame for c in run.trace)
        self.assertEqual(len(run.datagrams), frames + 1)
        self.assertTrue(all(len(d) == 36 for d in run.datagrams))

    def test_every_end_sends_them_false(self):
        for signum in (signal.SIGTERM, signal.SIGHUP):
            with self.subTest(signum=signum):
                with self.session(LOSING) as session:
                    run = session.run("--slot-params", cycles=13 * 2, signum=signum)
                self.assertEqual(run.returncode, 0)
                self.assertEqual(cycles_of(run.datagrams)[-1],
                                 (0, [(name, False) for name in SLOTS]))

    def test_system_calls_of_a_cycle(self):
        # The integer's socket, sendto and close, the twelve in one sendmmsg on a socket kept
        # for the run, and the sleep's wait.
        # Steady devices, so no console line falls into the cycles watched.
        session = self.session("device 1 class=2 role=1 type=knuckles valid=1\n"
                               "device 3 class=3 type=vive_tracker_left_foot valid=0\n",
                               extra_env={"STANDIN_TRACE": ""})
        # Between two integer sends, one whole cycle: everything it asks of the system.
        for cycle in steady_cycle_system_calls(session, "--slot-params", datagrams=13,
                                               checks=self):
            self.assertEqual(cycle, ["socket", "sendto", "close", "sendmmsg", "poll"])

    def test_oscdump_reads_them(self):
        session = self.session("device 3 class=3 type=vive_tracker_left_foot valid=0\n")
        output = run_under_oscdump(session, "--slot-params")
        foot = re.findall(r"/avatar/parameters/OSClstrk/LeftFoot (\w)", output)
        chest = re.findall(r"/avatar/parameters/OSClstrk/Chest (\w)", output)
        self.assertGreaterEqual(len(foot), 3, output)
        self.assertEqual(foot, ["T"] * (len(foot) - 1) + ["F"], output)
        self.assertEqual(set(chest), {"F"}, output)

    def test_tshark_dissects_them(self):
        session = self.session("device 2 class=2 role=2 type=knuckles valid=0\n")
        # Dissected as they are captured, each packet's line flushed, so the test can wait for
        # the marker it sends after the program's last datagram.
        tshark = subprocess.Popen(["tshark", "-l", "-i", "lo", "-f", "udp port 9000",
                                   "--enable-heuristic", "osc_udp", "-T", "fields",
                                   "-e", "osc.message.header.path",
                                   "-e", "osc.message.header.format", "-e", "_ws.expert"],
                                  stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.addCleanup(tshark.stderr.close)
        self.addCleanup(tshark.stdout.close)
        self.addCleanup(tshark.kill)
        # tshark says "Capturing on 'Loopback: lo'" once it listens.
        deadline = time.monotonic() + WAIT
        while b"Capturing" not in tshark.stderr.read1(4096):
            self.assertLess(time.monotonic(), deadline, "tshark never started capturing")
        output = LineReader(tshark.stdout)
        run = session.run("--slot-params", cycles=13 * 2)
        send_drained_marker()
        output.wait_for(lambda text: "/harness/drained" in text, "the marker")
        tshark.send_signal(signal.SIGINT)
        tshark.wait(timeout=WAIT)
        self.assertEqual(run.returncode, 0)
        fields = output.text()
        fields = fields[:fields.index("/harness/drained")]
        rows = [line.split("\t") for line in fields.splitlines()]
        # tshark may start listening a moment late; what it caught is the end of what was sent.
        self.assertGreaterEqual(len(rows), 26, fields)
        expected = []
        for datagram in run.datagrams[-len(rows):]:
            if datagram.startswith(OSC_ADDRESS + b"\0"):
                expected.append(["/avatar/parameters/OSClstrk", ",i", ""])
            else:
                name, value = decode_bool(datagram)
                expected.append([f"/avatar/parameters/OSClstrk/{name}", ",T" if value else ",F", ""])
        self.assertEqual(rows, expected, "tshark reads the same messages, none malformed")
        hands = [row[1] for row in rows if row[0] == "/avatar/parameters/OSClstrk/RightHand"]
        self.assertEqual(hands[-1], ",F")


if __name__ == "__main__":
    unittest.main()
