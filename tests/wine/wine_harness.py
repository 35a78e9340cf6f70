"""Runs the Windows build under wine with the end-to-end harness of tests/e2e.

The program, the OpenVR loader (the SDK's openvr_api.dll) and the stand-in runtime
(vrclient_x64.dll) are all Windows code here; only the launch and the path registry differ from
the Linux runs: the program starts through `wine`, sees every path in its Windows form (Z:\\...),
and the loader reads its path registry from %LOCALAPPDATA%\\openvr\\openvrpaths.vrpath inside the
wine prefix, which this module makes for the whole test run.

Everything runs inside one private network namespace (tests/e2e/netns-run): the receiver, and
wine's server, which owns the program's sockets.
"""

import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
from pathlib import Path

HERE = Path(__file__).resolve().parent
REPO = HERE.parents[1]
sys.path.insert(0, str(REPO / "tests" / "e2e"))

import harness  # noqa: E402  (the Linux harness, reused)

BUILD = Path(os.environ.get("TRACKWATCH_WINDOWS_BUILD", REPO / "build-windows"))
BINARY = Path(os.environ.get("TRACKWATCH_EXE", BUILD / "trackwatch.exe"))
RUNTIME = BUILD / "standin-runtime"
SIGNALS_TEST = BUILD / "tests" / "wine" / "console_signals_test.exe"
HOLD_DESKTOP = BUILD / "tests" / "wine" / "hold_desktop.exe"


class WinePrefix:
    """A temporary wine prefix with a running wine server, shared by all tests of a run."""

    def __init__(self):
        self.dir = Path(tempfile.mkdtemp(prefix="trackwatch-wine-"))
        self.env = {k: v for k, v in os.environ.items() if not k.startswith("WINE")}
        self.env.update({"WINEPREFIX": str(self.dir), "WINEDEBUG": "-all",
                         # no window or dialog may ever wait for a click
                         "DISPLAY": "", "WINEDLLOVERRIDES": "mscoree,mshtml="})
        # The server is kept running between programs, so each start does not wait for one of
        # its own; it still ends by itself a while after the last program, should this run be
        # killed before close().
        subprocess.run(["wineserver", "-p60"], env=self.env, check=True, timeout=30)
        subprocess.run(["wine", "wineboot", "--init"], env=self.env, check=True,
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=180)
        # Without a display wine makes no window at all; its null driver makes them all, never
        # shown, so the program's hidden window exists as on Windows. The desktop that
        # wineboot started without a driver serves no window, so the server starts afresh.
        subprocess.run(["wine", "reg", "add", r"HKCU\Software\Wine\Drivers", "/v", "Graphics",
                        "/d", "null", "/f"], env=self.env, check=True, stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)
        # A program that crashes ends of it, as on a Windows without a debugger set up,
        # rather than waiting in wine's own debugger.
        subprocess.run(["wine", "reg", "add",
                        r"HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug", "/v",
                        "Debugger", "/d", "", "/f"], env=self.env, check=True,
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=60)
        subprocess.run(["wineserver", "-k"], env=self.env, timeout=60)
        subprocess.run(["wineserver", "-w"], env=self.env, timeout=60)
        subprocess.run(["wineserver", "-p60"], env=self.env, check=True, timeout=30)
        subprocess.run(["wine", "wineboot"], env=self.env, check=True,
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=180)
        # One desktop process for the whole run, started for a program that holds nothing of a
        # test's: otherwise wine starts it for a test's program and keeps that program's
        # standard error open in it (see hold_desktop.cpp).
        self.desktop = subprocess.Popen(["wine", str(HOLD_DESKTOP)], env=self.env,
                                        stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                        stderr=subprocess.DEVNULL)
        ready = self.desktop.stdout.readline()
        if ready.strip() != b"ready":
            raise RuntimeError(f"hold_desktop: {ready!r}")
        users = [p for p in (self.dir / "drive_c" / "users").iterdir()
                 if p.name != "Public" and p.is_dir()]
        if len(users) != 1:
            raise RuntimeError(f"cannot tell the wine user's folder among {users}")
        self.registry = users[0] / "AppData" / "Local" / "openvr" / "openvrpaths.vrpath"

    def windows_paths(self, *paths):
        # winepath only converts names, but it is a wine program: one that fails to start (seen
        # once, with status 1, early in a run) is tried again rather than failing the test.
        for attempt in range(3):
            result = subprocess.run(["winepath", "-w", *map(str, paths)], env=self.env,
                                    capture_output=True, text=True, timeout=60)
            if result.returncode == 0:
                break
            time.sleep(0.5)
        else:
            raise RuntimeError(f"winepath failed ({result.returncode}): {result.stderr}")
        out = result.stdout
        converted = out.splitlines()
        assert len(converted) == len(paths), out
        return converted

    def close(self):
        if hasattr(self, "desktop"):
            self.desktop.kill()
            self.desktop.wait()
            self.desktop.stdout.close()
        if hasattr(self, "env"):
            subprocess.run(["wineserver", "-k"], env=self.env, timeout=60)
        if hasattr(self, "dir"):
            shutil.rmtree(self.dir, ignore_errors=True)


PREFIX = None


def setUpModule():
    global PREFIX
    if PREFIX is None:
        prefix = WinePrefix.__new__(WinePrefix)
        try:
            prefix.__init__()
        except BaseException:
            prefix.close()
            raise
        PREFIX = prefix


def tearDownModule():
    global PREFIX
    if PREFIX is not None:
        PREFIX.close()
        PREFIX = None


class WineSession(harness.Session):
    """A harness session whose program is a Windows executable run by wine."""

    def __init__(self, scenario="", binary=BINARY, **kwargs):
        kwargs.setdefault("runtime", RUNTIME)
        super().__init__(scenario, **kwargs)
        self.binary = binary
        prefix = PREFIX
        self.env.update(prefix.env)

        # The Linux harness wrote the path registry for XDG_CONFIG_HOME; the same content, with
        # Windows paths, goes where the Windows loader reads it.
        linux_registry = Path(self.env["XDG_CONFIG_HOME"]) / "openvr" / "openvrpaths.vrpath"
        names = [n for n in ("STANDIN_SCENARIO", "STANDIN_TRACE", "STANDIN_APPS", "STANDIN_SNAPSHOTS")
                 if n in self.env]
        paths = [self.env[name] for name in names]
        registry = json.loads(linux_registry.read_text()) if linux_registry.exists() else None
        keys = [k for k in ("runtime", "config", "log") if registry]
        for key in keys:
            paths += registry[key]
        converted = prefix.windows_paths(*paths)
        for name in names:
            self.env[name] = converted.pop(0)
        prefix.registry.unlink(missing_ok=True)
        if registry:
            for key in keys:
                registry[key] = [converted.pop(0) for _ in registry[key]]
            prefix.registry.parent.mkdir(parents=True, exist_ok=True)
            prefix.registry.write_text(json.dumps(registry))

    def command(self, *args):
        return ["wine", str(self.binary), *map(str, args)]

    def start(self, *args, wrapper=()):
        # `wine` execs the Windows process in place, so this pid is the program's: a SIGINT to
        # it reaches the program as a Ctrl+C, handled on a thread of its own as on Windows.
        self.process = subprocess.Popen(
            [*map(str, wrapper), "wine", str(self.binary), *map(str, args)],
            env=self.env, cwd=self.dir,
            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        return self.process

    def close(self):
        super().close()
        if PREFIX is not None:
            PREFIX.registry.unlink(missing_ok=True)


class WineTest(harness.E2ETest):
    """An end-to-end test whose sessions run the Windows build under wine."""

    def session(self, scenario="", **kwargs):
        session = WineSession(scenario, **kwargs)
        session.mixed_datagrams = self.mixed_datagrams
        self.addCleanup(session.close)
        return session


def not_on_windows(reason):
    return unittest.skip(f"not for Windows: {reason}")


def main(names):
    """Runs the named test modules (all of tests/wine by default) and ends with the counts."""
    suite = unittest.TestLoader().loadTestsFromNames(names or ["test_windows"])
    result = unittest.TextTestRunner(stream=sys.stdout, verbosity=2).run(suite)
    # A test with failing subtests is one failed test.
    failed = {getattr(test, "test_case", test).id()
              for test, _ in result.failures + result.errors + [
                  (t, None) for t in result.unexpectedSuccesses]}
    skipped = len(result.skipped)
    passed = max(0, result.testsRun - len(failed) - skipped)
    print(f"{passed} passed, {len(failed)} failed, {skipped} skipped")
    return 0 if not failed and passed > 0 else 1
