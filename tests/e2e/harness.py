"""Runs the real trackwatch binary against the stand-in runtime and a UDP receiver.

Each test gets a temporary folder with its own OpenVR path registry, scenario and trace, so the
user's own OpenVR configuration is never read. The receiver binds 127.0.0.1:9000: run these tests
in a private network namespace (tests/e2e/netns-run) so parallel runs do not collide.
"""

import json
import os
import re
import shutil
import signal
import socket
import subprocess
import tempfile
import threading
import time
import unittest
from pathlib import Path

REPO = Path(__file__).resolve().parents[2]

def multicast_problem():
    """Why a test may not send multicast here, or None: only inside a private network namespace
    whose one interface is its loopback (tests/e2e/netns-run) does nothing leave the machine.
    The process's own interfaces are asked, as /sys may still show the machine's."""
    names = sorted(name for _, name in socket.if_nameindex())
    if names != ["lo"]:
        return (f"not in a private network namespace holding only loopback "
                f"(interfaces: {', '.join(names)}); multicast would leave it")
    return None

BUILD = Path(os.environ.get("TRACKWATCH_BUILD", REPO / "build"))
BINARY = Path(os.environ.get("TRACKWATCH_BIN", BUILD / "trackwatch"))
RUNTIME = Path(os.environ.get("STANDIN_RUNTIME", BUILD / "standin-runtime"))

OSC_ADDRESS = b"/avatar/parameters/OSClstrk"

# Two hands and two trackers whose states change every few frames, for the tests of ending.
BODY = """
device 1 class=2 role=1 type=knuckles serial=L valid=10*
device 2 class=2 role=2 type=knuckles serial=R valid=0
device 3 class=3 type=vive_tracker_waist serial=W valid=110*
device 4 class=3 type=vive_tracker_left_foot serial=LF valid=0
"""
PORT = 9000


def decode_mask(datagram):
    """The int argument of one lost-mask datagram; fails on anything else."""
    assert len(datagram) == 36, f"datagram of {len(datagram)} bytes: {datagram!r}"
    assert datagram[:28] == OSC_ADDRESS + b"\0", datagram
    assert datagram[28:32] == b",i\0\0", datagram
    return int.from_bytes(datagram[32:36], "big", signed=True)


# Generous bounds for what a test waits for: the machines that run the tests are loaded, and
# a bound only ever costs time when something is wrong.
WAIT = 30.0


def osc_message(address):
    """An OSC message without arguments: the address and an empty type tag, each padded to 4."""
    def padded(text):
        data = text.encode() + b"\0"
        return data + b"\0" * (-len(data) % 4)
    return padded(address) + padded(",")


# What a test sends to port 9000 after the program's own datagrams: loopback keeps a socket's
# queue in order, so once it is read everything sent before it has been read too.
DRAINED = osc_message("/harness/drained")


def send_drained_marker():
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as sock:
        sock.sendto(DRAINED, ("127.0.0.1", PORT))


class Receiver:
    """Collects every datagram sent to 127.0.0.1:9000, with its arrival time."""

    def __init__(self):
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.sock.bind(("127.0.0.1", PORT))
        self.sock.settimeout(0.05)
        self.datagrams = []  # (monotonic seconds, bytes)
        self._lock = threading.Lock()
        self._drained = threading.Event()
        self._stop = False
        self._thread = threading.Thread(target=self._run, daemon=True)
        self._thread.start()

    def _run(self):
        while not self._stop:
            try:
                data = self.sock.recv(65536)
            except socket.timeout:
                continue
            except OSError:
                return
            if data == DRAINED:
                self._drained.set()
                continue
            with self._lock:
                self.datagrams.append((time.monotonic(), data))

    def count(self):
        with self._lock:
            return len(self.datagrams)

    def wait_for(self, count, timeout=WAIT):
        deadline = time.monotonic() + timeout
        while self.count() < count:
            if time.monotonic() > deadline:
                raise AssertionError(f"only {self.count()} of {count} datagrams arrived")
            time.sleep(0.002)

    def drain(self, timeout=WAIT):
        """Waits until every datagram sent so far has been read: those of a program that has
        ended are all in the socket's queue, ahead of the marker sent now."""
        if self._stop:
            return
        self._drained.clear()
        send_drained_marker()
        if not self._drained.wait(timeout):
            raise AssertionError(f"the receiver read nothing for {timeout} s")

    def masks(self):
        with self._lock:
            return [decode_mask(data) for _, data in self.datagrams]

    def raw(self):
        with self._lock:
            return [data for _, data in self.datagrams]

    def times(self):
        with self._lock:
            return [t for t, _ in self.datagrams]

    def close(self):
        if self._stop:
            return
        self._stop = True
        self._thread.join()
        self.sock.close()


class TraceCall:
    def __init__(self, line):
        words = line.split(" ")
        self.after_cleanup = words[0] == "AFTER_CLEANUP"
        if self.after_cleanup:
            words = words[1:]
        self.frame = int(words[0])
        self.name = words[1]
        self.args = words[2:]
        self.line = line
        # The runtime's own notes ("raise 2", "stall 800", "event 700", "crash") are not calls.
        self.is_call = self.name not in ("raise", "stall", "event", "crash")

    def __repr__(self):
        return self.line


class Run:
    """What one run of the program left behind."""

    def __init__(self, returncode, stdout, stderr, masks, times, trace, datagrams=(),
                 snapshot_times=()):
        self.datagrams = list(datagrams)
        self.returncode = returncode
        self.stdout = stdout
        self.stderr = stderr
        self.masks = masks
        self.times = times
        self.trace = trace
        # The runtime's own monotonic clock at each pose snapshot, in ns (Session(snapshots=True)).
        self.snapshot_times = list(snapshot_times)

    @property
    def lines(self):
        return self.stdout.splitlines()

    def calls(self, frame=None):
        return [c for c in self.trace if frame is None or c.frame == frame]


class Session:
    """A temporary OpenVR set-up: path registry, stand-in runtime, scenario and trace."""

    def __init__(self, scenario="", registry=True, runtime=RUNTIME, extra_env=None,
                 snapshots=False, binary=None, settings=None):
        self.binary = binary or BINARY
        self.dir = Path(tempfile.mkdtemp(prefix="trackwatch-e2e-"))
        self.runtime_dir = Path(tempfile.mkdtemp(prefix="trackwatch-e2e-run-"))
        self.scenario_path = self.dir / "scenario.txt"
        self.scenario_path.write_text(scenario)
        self.trace_path = self.dir / "trace.txt"
        # The runtime's registered applications, kept where the runtime keeps its own state.
        self.apps_path = self.dir / "vrconfig" / "applications.json"
        self.snapshots_path = self.dir / "snapshots.txt"
        config_home = self.dir / "xdg"
        if registry:
            for sub in ("vrconfig", "vrlog"):
                (self.dir / sub).mkdir()
            (config_home / "openvr").mkdir(parents=True)
            (config_home / "openvr" / "openvrpaths.vrpath").write_text(json.dumps({
                "runtime": [str(runtime)],
                "config": [str(self.dir / "vrconfig")],
                "log": [str(self.dir / "vrlog")],
                "jsonid": "vrpathreg",
                "version": 1,
            }))
            # The runtime's own settings, where it keeps them: its config folder.
            if settings is not None:
                (self.dir / "vrconfig" / "steamvr.vrsettings").write_text(
                    settings if isinstance(settings, str) else json.dumps(settings, indent=3))
        self.env = {k: v for k, v in os.environ.items()
                    if k not in ("VR_OVERRIDE", "VR_CONFIG_PATH", "VR_LOG_PATH")}
        self.env.update({
            "XDG_CONFIG_HOME": str(config_home),
            "HOME": str(self.dir),
            "STANDIN_SCENARIO": str(self.scenario_path),
            "STANDIN_TRACE": str(self.trace_path),
            "STANDIN_APPS": str(self.apps_path),
            # The lock files of the destinations, kept apart from other tests' (and the user's)
            # copies, which send to the same 127.0.0.1:9000 in their own network namespaces, and
            # out of the session's folder, whose files some tests count.
            "XDG_RUNTIME_DIR": str(self.runtime_dir),
        })
        if snapshots:
            self.env["STANDIN_SNAPSHOTS"] = str(self.snapshots_path)
        self.env.update(extra_env or {})
        self.receiver = Receiver()
        self.process = None
        self.mixed_datagrams = False

    def command(self, *args):
        """The command line that runs the program with `args`."""
        return [str(BINARY), *map(str, args)]

    def start(self, *args, wrapper=(), preexec_fn=None):
        """Starts the program with `args`, under `wrapper` (e.g. a strace command) if given;
        `preexec_fn` runs in the child before the program (limits, signal dispositions)."""
        self.process = subprocess.Popen(
            [*map(str, wrapper), str(self.binary), *map(str, args)], env=self.env, cwd=self.dir,
            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
            preexec_fn=preexec_fn)
        return self.process

    def interrupt(self, signum=signal.SIGINT):
        self.process.send_signal(signum)

    def finish(self, timeout=WAIT):
        """Waits for the process to end and collects everything it left."""
        try:
            stdout, stderr = self.process.communicate(timeout=timeout)
        except subprocess.TimeoutExpired:
            self.process.kill()
            # Bounded too: a child that inherited the pipes could hold them open for ever.
            try:
                stdout, stderr = self.process.communicate(timeout=10)
            except subprocess.TimeoutExpired:
                stdout, stderr = b"", b""
            raise AssertionError(f"trackwatch did not end within {timeout} s; stdout: {stdout!r}")
        self.receiver.drain()
        datagrams = self.receiver.raw()
        # Sessions that send more than the mask say so; for all others anything else fails.
        masks = [decode_mask(d) for d in datagrams
                 if not self.mixed_datagrams or d.startswith(OSC_ADDRESS + b"\0")]
        return Run(self.process.returncode, stdout.decode(errors="replace"),
                   stderr.decode(errors="replace"), masks,
                   self.receiver.times(), self.read_trace(), datagrams,
                   self.read_snapshot_times())

    def run(self, *args, cycles=None, signum=signal.SIGINT, timeout=WAIT):
        """Starts the program, lets it send `cycles` datagrams (if given), interrupts it."""
        self.start(*args)
        if cycles is not None:
            self.receiver.wait_for(cycles, timeout)
            self.interrupt(signum)
        return self.finish(timeout)

    def wait_for_trace(self, name, timeout=WAIT):
        """Waits until the runtime has recorded `name` (a call, or its own "stall" note)."""
        deadline = time.monotonic() + timeout
        while not any(c.name == name for c in self.read_trace()):
            if time.monotonic() > deadline:
                raise AssertionError(f"the runtime never saw {name}")
            time.sleep(0.01)

    def read_trace(self):
        if not self.trace_path.exists():
            return []
        return [TraceCall(line) for line in self.trace_path.read_text().splitlines() if line]

    def read_snapshot_times(self):
        if not self.snapshots_path.exists():
            return []
        return [int(line.split(" ")[1])
                for line in self.snapshots_path.read_text().splitlines() if line]

    def close(self):
        if self.process:
            if self.process.poll() is None:
                self.process.kill()
                self.process.wait()
            for stream in (self.process.stdout, self.process.stderr):
                stream.close()
        self.receiver.close()
        shutil.rmtree(self.dir, ignore_errors=True)
        shutil.rmtree(self.runtime_dir, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


def assert_snapshot_spacing(run, interval_ms, checks=None):
    """The pose snapshots, as the runtime stamped them on its monotonic clock (a receiver's
    wake-ups would add jitter of their own), are the interval apart. Every gap holds one whole
    sleep, which never ends early; scan and send add little on top. Load can stretch a gap, so
    the upper bound is on the shortest: a program that waits too long stretches every one."""
    checks = checks or _checks
    stamps = run.snapshot_times
    gaps = [(b - a) / 1e6 for a, b in zip(stamps, stamps[1:])]
    checks.assertGreaterEqual(len(gaps), 2, stamps)
    checks.assertGreaterEqual(min(gaps), interval_ms, gaps)
    checks.assertLess(min(gaps), interval_ms + 100, gaps)
    return gaps


def udp_port_bound(port):
    """Whether a socket of this network namespace is bound to the UDP port."""
    suffix = f":{port:04X}"
    for table in ("/proc/net/udp", "/proc/net/udp6"):
        try:
            rows = Path(table).read_text().splitlines()[1:]
        except OSError:
            continue
        if any(row.split()[1].endswith(suffix) for row in rows):
            return True
    return False


class LineReader:
    """Collects a process's output lines on a thread, so a test can wait for one."""

    def __init__(self, stream):
        self.lines = []
        self._lock = threading.Lock()
        self._thread = threading.Thread(target=self._run, args=(stream,), daemon=True)
        self._thread.start()

    def _run(self, stream):
        for line in iter(stream.readline, b""):
            with self._lock:
                self.lines.append(line.decode(errors="replace"))

    def text(self):
        with self._lock:
            return "".join(self.lines)

    def wait_for(self, predicate, what, timeout=WAIT):
        deadline = time.monotonic() + timeout
        while not predicate(self.text()):
            if time.monotonic() > deadline:
                raise AssertionError(f"never saw {what} within {timeout} s: {self.text()!r}")
            time.sleep(0.01)


def run_under_oscdump(session, *args, messages=3):
    """Runs the program with liblo's oscdump on port 9000 in place of the session's receiver
    until oscdump has shown `messages` of its integers, interrupts it, and returns all that
    oscdump printed for it."""
    session.receiver.close()
    dump = subprocess.Popen(["oscdump", "-L", "9000"], stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT, env=session.env)
    try:
        deadline = time.monotonic() + WAIT
        while not udp_port_bound(PORT):
            if dump.poll() is not None or time.monotonic() > deadline:
                raise AssertionError(f"oscdump never listened on {PORT}")
            time.sleep(0.01)
        output = LineReader(dump.stdout)
        integer = re.compile(r"/avatar/parameters/OSClstrk i ")
        session.start(*args)
        output.wait_for(lambda text: len(integer.findall(text)) >= messages,
                        f"{messages} integers")
        session.interrupt()
        session.finish()
        send_drained_marker()
        output.wait_for(lambda text: "/harness/drained" in text, "the marker sent after the end")
        return "".join(l for l in output.lines if "/harness/drained" not in l)
    finally:
        dump.kill()
        dump.wait()
        dump.stdout.close()


_checks = unittest.TestCase()


def attach_strace(test, pid, log):
    """strace -f on the running `pid`, writing to `log`, once it has attached (its first line
    written); the test ends it should it fail first."""
    tracer = subprocess.Popen(["strace", "-f", "-qq", "-o", str(log), "-p", str(pid)])
    test.addCleanup(tracer.kill)
    deadline = time.monotonic() + 10
    while not (log.exists() and log.stat().st_size > 0):
        test.assertLess(time.monotonic(), deadline, "strace did not attach")
        time.sleep(0.01)
    return tracer


def steady_cycle_system_calls(session, *args, datagrams=1, checks=None):
    """Starts the program with `args`, attaches strace once it cycles, watches four cycles of
    `datagrams` each, interrupts it (a clean end) and returns the system calls of each whole
    cycle seen: from one integer's `socket` to the next."""
    checks = checks or _checks
    log = session.dir / "strace.txt"
    process = session.start(*args)
    session.receiver.wait_for(datagrams * 2, timeout=20)
    tracer = attach_strace(checks, process.pid, log)
    try:
        attached = session.receiver.count()
        session.receiver.wait_for(attached + datagrams * 4, timeout=20)
    finally:
        tracer.terminate()
        tracer.wait(timeout=10)
    session.interrupt()
    assert_clean_shutdown(session.finish(), traced=False, checks=checks)
    calls = [m.group(1) for m in (re.match(r"\d+\s+(\w+)\(", line)
                                  for line in log.read_text().splitlines()) if m]
    sockets = [i for i, name in enumerate(calls) if name == "socket"]
    checks.assertGreaterEqual(len(sockets), 3, calls)
    return [calls[first:second] for first, second in zip(sockets, sockets[1:])]


def assert_clean_shutdown(run, signum=2, traced=True, checks=_checks):
    """The invariants of an interrupt: one notice, the zero datagram last, status 0, and (from
    the trace, when the run kept one) no runtime call after Cleanup()."""
    checks.assertEqual(run.returncode, 0, run.stderr)
    notices = [l for l in run.lines if l.startswith("Interrupt signal")]
    checks.assertEqual(notices, [f"Interrupt signal ({signum}) received."], run.stdout)
    checks.assertEqual(run.lines[-1], notices[0])
    checks.assertTrue(run.masks, "no datagram at all")
    checks.assertEqual(run.masks[-1], 0, run.masks)
    if not traced:
        return
    calls = [c for c in run.trace if c.is_call]
    cleanups = [i for i, c in enumerate(calls) if c.name == "Cleanup"]
    checks.assertEqual(len(cleanups), 1, calls[-5:])
    checks.assertEqual(cleanups[0], len(calls) - 1,
                       f"calls after Cleanup: {calls[cleanups[0] + 1:]}")
    checks.assertFalse([c for c in run.trace if c.after_cleanup])


class E2ETest(unittest.TestCase):
    """Gives each test a `session(...)` that is cleaned up afterwards."""

    # Set by test classes whose sessions send more than the integer.
    mixed_datagrams = False

    def session(self, scenario="", **kwargs):
        session = Session(scenario, **kwargs)
        session.mixed_datagrams = self.mixed_datagrams
        self.addCleanup(session.close)
        return session

    def assertCleanShutdown(self, run, signum=2):
        assert_clean_shutdown(run, signum, checks=self)


def expected_cycle_calls(devices, frame):
    """The calls one cycle makes, in order, for `devices`: {index: (class, connected)} as the
    runtime reports them in that frame."""
    calls = [("GetDeviceToAbsoluteTrackingPose", ["1", "0", "64"])]
    for index in range(1, 64):
        device_class, connected = devices.get(index, (0, False))
        calls.append(("GetTrackedDeviceClass", [str(index)]))
        calls.append(("GetStringTrackedDeviceProperty", [str(index), "7000", "1024", "noerror"]))
        calls.append(("IsTrackedDeviceConnected", [str(index)]))
        if not connected or device_class not in (2, 3):
            continue
        if device_class == 2:
            calls.append(("GetControllerRoleForTrackedDeviceIndex", [str(index)]))
        calls.append(("GetStringTrackedDeviceProperty", [str(index), "1002", "1024", "noerror"]))
    return calls
