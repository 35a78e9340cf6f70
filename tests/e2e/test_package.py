"""The Linux package (scripts/build-linux) and the installed programs (cmake --install), run where
the system's OpenVR loader and JSON library are not to be had, as inside the OpenVR runtime's
container: each program runs through tests/e2e/hide-system-libraries, which hides them in a
private mount namespace of its own."""

import json
import os
import re
import shlex
import shutil
import subprocess
import tarfile
import tempfile
import unittest
from pathlib import Path

import guide_check
from harness import BODY, BUILD, OSC_ADDRESS, REPO, E2ETest, decode_mask

PACKAGE_TARBALL = Path(os.environ.get(
    "TRACKWATCH_PACKAGE", REPO / "build-linux" / "package" / "trackwatch-linux-x64.tar.gz"))
# The stand-in built beside the package: the suite's own may be a sanitized build, which only a
# sanitized program can load.
PACKAGE_RUNTIME = Path(os.environ.get("TRACKWATCH_PACKAGE_RUNTIME",
                                      REPO / "build-linux" / "standin-runtime"))
PROGRAMS = ["trackwatch", "trackwatch-autostart", "trackwatch-report"]
BUNDLED = ["libjsoncpp.so.25", "libopenvr_api.so.1"]
QUIT = 700

# What may come from the system: the C library (with the dynamic loader, the kernel's vDSO and
# glibc's stubs of its older parts) and the C++ runtime, which the runtime's container provides.
SYSTEM_LIBRARIES = {"linux-vdso.so.1", "libc.so.6", "libm.so.6", "ld-linux-x86-64.so.2",
                    "libpthread.so.0", "libdl.so.2", "librt.so.1", "libutil.so.1",
                    "libstdc++.so.6", "libgcc_s.so.1"}


HIDE = [str(Path(__file__).resolve().parent / "hide-system-libraries")]
NO_NAMESPACE = 77


def hidden(*command, **kwargs):
    """Runs `command` where the system's copies are hidden."""
    kwargs.setdefault("capture_output", True)
    result = subprocess.run([*HIDE, *map(str, command)], text=True, timeout=60, **kwargs)
    if result.returncode == NO_NAMESPACE and "no private mount namespace" in result.stderr:
        raise unittest.SkipTest(result.stderr.strip())
    return result


def setUpModule():
    hidden("true")  # skips the module where no mount namespace can be had


def linked_libraries(program):
    """{name: path or None} of what the dynamic linker loads for `program`, by ldd."""
    result = hidden("ldd", program)
    assert result.returncode == 0, result.stdout + result.stderr
    libraries = {}
    for line in result.stdout.splitlines():
        words = line.split()
        if "=>" in words:
            target = words[words.index("=>") + 1]
            libraries[words[0]] = None if target == "not" else target
        else:
            libraries[Path(words[0]).name] = words[0]
    return libraries


class HiddenSystemLibraries(unittest.TestCase):
    def test_the_systems_libraries_are_hidden(self):
        # The other tests prove nothing unless the system's copies are out of reach.
        result = hidden("sh", "-c", 'for f in $TRACKWATCH_HIDDEN_LIBRARIES; do '
                                    'echo "$f $(stat -c %s "$f")"; done')
        sizes = dict(line.split() for line in result.stdout.splitlines())
        self.assertTrue(any("libopenvr_api" in f for f in sizes), sizes)
        self.assertTrue(any("libjsoncpp" in f for f in sizes), sizes)
        self.assertEqual(set(sizes.values()), {"0"}, sizes)
        # The build folder's programs carry no copies: they cannot start there.
        result = hidden(BUILD / "trackwatch", "--version")
        self.assertNotEqual(result.returncode, 0)
        self.assertIn("error while loading shared libraries", result.stderr)


class Programs:
    """What both the package and an install must do; `folder` holds trackwatch."""

    mixed_datagrams = True
    folder = None

    def assertOnlyOwnAndSystemLibraries(self, program, strict):
        libraries = linked_libraries(program)
        self.assertNotIn(None, libraries.values(), libraries)
        for name, path in libraries.items():
            if name in BUNDLED:
                self.assertEqual(Path(path).resolve().parent, self.library_folder(), name)
            elif strict:
                # A sanitized build brings its sanitizer's runtimes; the package never does.
                self.assertIn(name, SYSTEM_LIBRARIES, f"{program.name} loads {path}")

    def library_folder(self):
        raise NotImplementedError

    def test_a_whole_session(self):
        # Lines, datagrams, the zero at the end and a record, from the programs as installed.
        session = self.session(BODY, binary=self.folder / "trackwatch")
        record = session.dir / "session.jsonl"
        session.start("--slot-params", "--record", record, wrapper=HIDE)
        session.receiver.wait_for(13 * 4)
        session.interrupt()
        run = session.finish()
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertEqual(run.stderr, "")
        self.assertIn("Interrupt signal (2) received.", run.lines)
        self.assertTrue(any(re.search(r" #1 \[knuckles\|L\] LOST !$", l)
                            for l in run.lines), run.lines)
        # The integer's zero, then the twelve Bools false.
        self.assertEqual(run.masks[-1], 0, run.masks)
        self.assertTrue(all(d.endswith(b",F\0\0") for d in run.datagrams[-12:]))
        lines = [json.loads(line) for line in record.read_text().splitlines()]
        self.assertEqual(lines[0]["event"], "start")
        self.assertIn("device", [l["event"] for l in lines])
        self.assertEqual((lines[-1]["event"], lines[-1]["how"]), ("end", "interrupt"))


class Package(Programs, E2ETest):
    """The package unpacked in the home folder, as a player does."""

    def setUp(self):
        if not PACKAGE_TARBALL.exists() or not PACKAGE_RUNTIME.exists():
            self.skipTest(f"{PACKAGE_TARBALL} or {PACKAGE_RUNTIME} is missing: scripts/build-linux "
                          "makes them")
        self.home = Path(tempfile.mkdtemp(prefix="trackwatch-home-"))
        self.addCleanup(shutil.rmtree, self.home, ignore_errors=True)
        with tarfile.open(PACKAGE_TARBALL) as archive:
            archive.extractall(self.home)
        self.folder = self.home / "trackwatch-linux-x64"

    def library_folder(self):
        return self.folder / "lib"

    def session(self, scenario="", **kwargs):
        return super().session(scenario, runtime=PACKAGE_RUNTIME, **kwargs)

    def test_contents(self):
        names = sorted(str(p.relative_to(self.folder)) for p in self.folder.rglob("*"))
        self.assertEqual(names, ["LICENSE-JsonCpp.txt", "LICENSE-OpenVR.txt",
                                 "LICENSE-nlohmann-json.txt", "NOTICE.txt", "README.txt",
                                 "lib", "lib/libjsoncpp.so.25", "lib/libopenvr_api.so.1",
                                 *PROGRAMS])
        notice = (self.folder / "NOTICE.txt").read_text()
        self.assertEqual(set(re.findall(r"LICENSE-[\w.-]+?\.txt", notice)),
                         {p.name for p in self.folder.glob("LICENSE-*.txt")})
        for name in PROGRAMS + [f"lib/{b}" for b in BUNDLED]:
            self.assertIn(name, notice)
        for name, phrase in [("LICENSE-OpenVR.txt", "Redistribution and use in source and binary"),
                             ("LICENSE-JsonCpp.txt", "Permission is hereby granted"),
                             ("LICENSE-nlohmann-json.txt", "Permission is hereby granted")]:
            self.assertIn(phrase, (self.folder / name).read_text(), name)

    def test_each_program_loads_only_the_package_and_the_c_and_cxx_runtimes(self):
        for program in PROGRAMS:
            with self.subTest(program):
                path = self.folder / program
                self.assertOnlyOwnAndSystemLibraries(path, strict=True)
                result = hidden(path, "--version")
                self.assertEqual((result.returncode, result.stderr), (0, ""))
        readelf = subprocess.run(["readelf", "-d", str(self.folder / "trackwatch")],
                                 capture_output=True, text=True, check=True).stdout
        self.assertIn("Library runpath: [$ORIGIN/lib]", readelf)

    def test_enable_registers_the_package_and_the_registered_command_runs(self):
        # The runtime quits in frame 4; what it starts is what the manifest names.
        session = self.session(BODY + f"event {QUIT} 4\n")
        session.env["HOME"] = str(self.home)
        session.env.pop("XDG_STATE_HOME", None)
        result = hidden(self.folder / "trackwatch-autostart", "enable", "--slot-params",
                        "--battery", env=session.env, cwd=self.home)
        self.assertEqual((result.returncode, result.stderr), (0, ""), result.stdout)
        self.assertIn(f"binary: {self.folder / 'trackwatch'}", result.stdout.splitlines())
        # As the runtime would start it: the binary and arguments it has registered.
        registry = json.loads(session.apps_path.read_text())
        [app] = registry["applications"]
        self.assertEqual((app["binary_path"], registry["auto_launch"][app["app_key"]]),
                         (str(self.folder / "trackwatch"), True))
        command = [app["binary_path"], *shlex.split(app["arguments"])]
        started = hidden(*command, env=session.env, cwd="/", stdin=subprocess.DEVNULL)
        self.assertEqual((started.returncode, started.stderr), (0, ""))
        session.receiver.drain()
        masks = [decode_mask(d) for d in session.receiver.raw()
                 if d.startswith(OSC_ADDRESS + b"\0")]
        self.assertEqual(len(masks), 5, masks)  # four cycles, then the zero
        self.assertEqual(masks[-1], 0)
        log = (self.home / ".local" / "state" / "trackwatch" / "trackwatch.log").read_text()
        self.assertRegex(log.splitlines()[0], r"^trackwatch \S+ started .*: --exit-with-runtime "
                                              r"--slot-params --battery --log ")
        # After the log's own two lines: its start, and where this run sends.
        self.assertTrue(log.splitlines()[1].startswith("connected to the OpenVR runtime;"))
        self.assertEqual(log.splitlines()[2:], started.stdout.splitlines())
        self.assertEqual(started.stdout.splitlines()[-1], "OpenVR runtime is quitting.")
        self.assertIn("[knuckles|L] Tracking", log)

    def test_readme_names_every_word_of_the_programs_help(self):
        helps = {}
        for program in PROGRAMS:
            result = hidden(self.folder / program, "--help", check=True)
            helps[program] = result.stdout
        guide = (self.folder / "README.txt").read_text()
        self.assertEqual(guide_check.unnamed_words(guide, helps), [])
        self.assertIn("./trackwatch-autostart enable --slot-params --battery", guide)
        # The list of options for running it by hand is whole too.
        by_hand = guide[guide.index("\nRunning it by hand\n"):guide.index("\nLicences\n")]
        self.assertEqual(guide_check.unnamed_words(by_hand, {"trackwatch": helps["trackwatch"]}),
                         [])
        # The oldest host it names is the one scripts/build-linux checks the package against.
        check = (REPO / "scripts" / "oldest-host-check").read_text()
        glibc = re.search(r"\[GLIBC\]=(\S+)", check)[1]
        glibcxx = re.search(r"\[GLIBCXX\]=(\S+)", check)[1]
        self.assertIn(f"glibc {glibc} or newer and the C++ library of GCC 12 or newer\n"
                      f"(GLIBCXX_{glibcxx})", guide)


class Installed(Programs, E2ETest):
    """`cmake --install` of the build folder into a prefix under the home folder."""

    def setUp(self):
        self.prefix = Path(tempfile.mkdtemp(prefix="trackwatch-prefix-"))
        self.addCleanup(shutil.rmtree, self.prefix, ignore_errors=True)
        subprocess.run([os.environ.get("CMAKE_COMMAND", "cmake"), "--install", str(BUILD),
                        "--prefix", str(self.prefix)], check=True, capture_output=True,
                       timeout=120)
        self.folder = self.prefix / "bin"

    def library_folder(self):
        return self.prefix / "lib" / "trackwatch"

    def test_the_programs_find_the_installed_libraries(self):
        for program in ("trackwatch", "trackwatch-autostart"):
            with self.subTest(program):
                self.assertOnlyOwnAndSystemLibraries(self.folder / program, strict=False)
                self.assertEqual({n for n in linked_libraries(self.folder / program)
                                  if n in BUNDLED}, set(BUNDLED))


if __name__ == "__main__":
    unittest.main()
