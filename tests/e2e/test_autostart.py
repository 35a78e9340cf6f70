"""trackwatch-autostart: registering trackwatch with the runtime, against the stand-in runtime's
applications interface, whose registry outlives each process as the runtime's does."""

import json
import os
import re
import shutil
import subprocess
import tempfile
import unittest
from pathlib import Path

import harness
from harness import BINARY, BUILD, REPO, E2ETest, Run


def quote(word):
    """A path with a space, as the arguments hold it (none here has a quote or backslash)."""
    return f'"{word}"' if " " in word else word

AUTOSTART = Path(os.environ.get("TRACKWATCH_AUTOSTART_BIN", BINARY.parent / "trackwatch-autostart"))
APP_KEY = "trackwatch.monitor"
USAGE = "usage: trackwatch-autostart"
# What status says last, of its avatar check, where no avatar application runs.
NO_AVATAR_APPLICATION = ["no avatar application found over OSCQuery; is OSC on in it, and "
                         "multicast DNS allowed here?"]


class Autostart(E2ETest):
    """Written for the Linux build; the Windows build's tests override the hooks below."""

    autostart_program = AUTOSTART
    monitor_program = BINARY
    binary_key = "binary_path_linux"

    # -- hooks ---------------------------------------------------------------------------------

    def command(self, program, *args):
        return [str(program), *map(str, args)]

    def program_files(self):
        """What a user copies to move trackwatch to another folder."""
        return [self.autostart_program, self.monitor_program]

    def manifest_file(self, session):
        return Path(session.env["XDG_CONFIG_HOME"]) / "trackwatch" / "trackwatch.vrmanifest"

    def record_folder(self, session):
        return Path(session.env["HOME"]) / ".local" / "state" / "trackwatch" / "sessions"

    def program_path(self, path):
        """A path as the programs name it."""
        return str(path)

    def monitor_in(self, folder):
        """The trackwatch that enable and repair register from `folder`."""
        return folder / self.monitor_program.name

    def log_arguments(self, session):
        """What enable adds for the lines of a trackwatch the runtime starts without a terminal:
        on Linux, --log with the file in the user's state folder."""
        state = Path(session.env.get("XDG_STATE_HOME") or Path(session.env["HOME"]) / ".local" / "state")
        return f" --log {quote(str(state / 'trackwatch' / 'trackwatch.log'))}"

    def assertNoWarning(self, run, folder):
        """An enable or repair from `folder`, which holds the programs as built."""
        self.assertEqual(run.stderr, "")

    # -- helpers -------------------------------------------------------------------------------

    def session(self, scenario="", **kwargs):
        session = super().session(scenario, **kwargs)
        # Never the user's own state folder, whatever the test run's environment holds.
        session.env.pop("XDG_STATE_HOME", None)
        return session

    def autostart(self, session, *args, program=None, timeout=60):
        """Runs trackwatch-autostart once; the trace holds only this run's calls. status looks
        for the avatar application by multicast DNS unless it is named, so it runs only where
        that cannot leave the machine."""
        if args and args[0] == "status" and not {"--oscquery", "-h", "--help", "/?"} & set(args):
            problem = harness.multicast_problem()
            if problem:
                self.skipTest(f"status searches by multicast DNS: {problem}")
        session.trace_path.unlink(missing_ok=True)
        result = subprocess.run(self.command(program or self.autostart_program, *args),
                                env=session.env, cwd=session.dir, stdin=subprocess.DEVNULL,
                                capture_output=True, timeout=timeout)
        return Run(result.returncode, result.stdout.decode(errors="replace"),
                   result.stderr.decode(errors="replace"), [], [], session.read_trace())

    def move_programs(self, folder):
        """Copies the programs to `folder`, as a user moving them would; returns the new
        trackwatch-autostart."""
        folder.mkdir(parents=True)
        for path in self.program_files():
            shutil.copy2(path, folder / path.name)
        return folder / self.autostart_program.name

    def registered(self, session, binary=None, arguments="--exit-with-runtime"):
        """The lines that report the entry trackwatch.monitor naming `binary`, auto-launched,
        with `arguments` and what enable adds for the log."""
        binary = binary or self.monitor_in(self.autostart_program.parent)
        return [f"{APP_KEY}: registered",
                f"binary: {self.program_path(binary)}",
                f"arguments: {arguments}{self.log_arguments(session)}",
                "auto-launch: on",
                f"manifest: {self.program_path(self.manifest_file(session))}"]

    def read_manifest(self, session):
        raw = self.manifest_file(session).read_bytes()
        return raw, json.loads(raw.decode("utf-8"))

    def calls(self, run, *names):
        return [(c.name, c.args) for c in run.trace if c.is_call and (not names or c.name in names)]

    def assertSucceeded(self, run):
        self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
        self.assertEqual(run.trace[-1].name, "Cleanup", run.trace[-3:])

    # -- tests ---------------------------------------------------------------------------------

    def test_enable_status_disable_across_processes(self):
        session = self.session()
        manifest = self.program_path(self.manifest_file(session))

        run = self.autostart(session, "status")
        self.assertSucceeded(run)
        self.assertEqual(run.lines, [f"{APP_KEY}: not registered"] + NO_AVATAR_APPLICATION)

        run = self.autostart(session, "enable")
        self.assertSucceeded(run)
        self.assertEqual(run.lines, self.registered(session))
        self.assertNoWarning(run, self.autostart_program.parent)
        # Attached as a background application; registered for good (not temporary), then
        # auto-launch on, then both read back.
        self.assertEqual((run.trace[0].name, run.trace[0].args), ("Init", ["3", "null"]))
        self.assertEqual(self.calls(run, "AddApplicationManifest", "SetApplicationAutoLaunch",
                                    "IsApplicationInstalled", "GetApplicationAutoLaunch")[1:],
                         [("AddApplicationManifest", manifest.split(" ") + ["0"]),
                          ("SetApplicationAutoLaunch", [APP_KEY, "1"]),
                          ("IsApplicationInstalled", [APP_KEY]),
                          ("GetApplicationAutoLaunch", [APP_KEY])])

        run = self.autostart(session, "status")
        self.assertSucceeded(run)
        self.assertEqual(run.lines, self.registered(session) + NO_AVATAR_APPLICATION)
        self.assertEqual(run.stderr, "", "the binary is there and is the one beside")
        self.assertEqual(self.calls(run, "AddApplicationManifest", "SetApplicationAutoLaunch",
                                    "RemoveApplicationManifest"), [])

        # Says what it took away, which is not what it says when there was nothing.
        run = self.autostart(session, "disable")
        self.assertSucceeded(run)
        self.assertEqual(run.lines, [f"{APP_KEY}: entry removed, auto-launch off",
                                     f"manifest deleted: {manifest}"])
        # Auto-launch off first: the runtime keeps that flag apart from the entry.
        self.assertEqual(self.calls(run, "SetApplicationAutoLaunch", "RemoveApplicationManifest"),
                         [("SetApplicationAutoLaunch", [APP_KEY, "0"]),
                          ("RemoveApplicationManifest", manifest.split(" "))])
        self.assertFalse(self.manifest_file(session).exists())

        for command in ("status", "disable"):
            with self.subTest(after_disable=command):
                run = self.autostart(session, command)
                self.assertSucceeded(run)
                self.assertEqual(run.lines, [f"{APP_KEY}: not registered"] +
                                 (NO_AVATAR_APPLICATION if command == "status" else []))
                self.assertEqual(self.calls(run, "SetApplicationAutoLaunch",
                                            "RemoveApplicationManifest"), [])

    def test_manifest_fields_for_a_folder_with_a_space_and_a_non_ascii_letter(self):
        session = self.session()
        program = self.move_programs(session.dir / "VR Tools Zoë")
        monitor = self.monitor_in(program.parent)
        run = self.autostart(session, "enable", "500", program=program)
        self.assertSucceeded(run)
        self.assertEqual(run.lines, self.registered(session, monitor, "500 --exit-with-runtime"))

        raw, manifest = self.read_manifest(session)
        self.assertIn("Zoë".encode(), raw, "non-ASCII letters are kept as UTF-8, not escaped")
        self.assertEqual(len(manifest["applications"]), 1, manifest)
        entry = manifest["applications"][0]
        self.assertEqual({k: entry[k] for k in ("app_key", "launch_type", self.binary_key,
                                                 "arguments", "is_dashboard_overlay")},
                         {"app_key": APP_KEY, "launch_type": "binary",
                          self.binary_key: self.program_path(monitor),
                          "arguments": "500 --exit-with-runtime" + self.log_arguments(session),
                          "is_dashboard_overlay": True})
        for text in ("name", "description"):
            self.assertIsInstance(entry["strings"]["en_us"][text], str)
            self.assertTrue(entry["strings"]["en_us"][text])

    def test_enable_again_after_the_folder_moved(self):
        session = self.session()
        self.assertSucceeded(self.autostart(session, "enable", "300"))
        program = self.move_programs(session.dir / "moved")
        monitor = self.monitor_in(program.parent)

        run = self.autostart(session, "enable", program=program)
        self.assertSucceeded(run)
        self.assertEqual(run.lines, self.registered(session, monitor))
        self.assertEqual(self.read_manifest(session)[1]["applications"][0][self.binary_key],
                         self.program_path(monitor))
        # One entry, naming the new place; a separate process sees the same.
        entries = json.loads(session.apps_path.read_text())["applications"]
        self.assertEqual([(e["app_key"], e["binary_path"]) for e in entries],
                         [(APP_KEY, self.program_path(monitor))])
        self.assertEqual(self.autostart(session, "status").lines,
                         self.registered(session, monitor) + NO_AVATAR_APPLICATION)

    def test_option_words_become_the_arguments(self):
        session = self.session()
        folder = self.record_folder(session)
        record = self.program_path(folder)
        rows = [
            (["enable"], "--exit-with-runtime"),
            # 200 and less mean 200 to trackwatch; a minute is the most enable passes on.
            (["enable", "150"], "150 --exit-with-runtime"),
            (["enable", "60000"], "60000 --exit-with-runtime"),
            # Any order in, one order out: interval, --exit-with-runtime, the option words.
            (["enable", "--slot-params", "750"], "750 --exit-with-runtime --slot-params"),
            (["enable", "--record", "--slot-params"],
             f"--exit-with-runtime --slot-params --record {record}"),
            (["enable", "--record", "250"], f"250 --exit-with-runtime --record {record}"),
            (["enable", "--battery", "--osc", "192.168.1.20:9000"],
             "--exit-with-runtime --osc 192.168.1.20:9000 --battery"),
            (["enable", "--notify", "--battery", "--haptics"],
             "--exit-with-runtime --battery --haptics --notify"),
            (["enable", "--missing", "--slot-params", "--battery"],
             "--exit-with-runtime --slot-params --battery --missing"),
            # Passed on as trackwatch reads it back.
            (["enable", "--osc", "localhost:9001", "100"],
             "100 --exit-with-runtime --osc 127.0.0.1:9001"),
        ]
        for args, arguments in rows:
            with self.subTest(args=args):
                shutil.rmtree(folder, ignore_errors=True)
                run = self.autostart(session, *args)
                self.assertSucceeded(run)
                self.assertEqual(run.lines, self.registered(session, arguments=arguments))
                self.assertEqual(self.read_manifest(session)[1]["applications"][0]["arguments"],
                                 arguments + self.log_arguments(session))
                # The folder is made when --record asks for it.
                self.assertEqual(folder.is_dir(), "--record" in args)
                # And the log's, which trackwatch writes into but does not create.
                if self.log_arguments(session):
                    self.assertTrue(folder.parent.is_dir())

    def test_record_folder_and_log_with_a_space_are_quoted(self):
        session = self.session()
        state = session.dir / "my state"
        session.env["XDG_STATE_HOME"] = str(state)
        run = self.autostart(session, "enable", "--record")
        self.assertSucceeded(run)
        folder = state / "trackwatch" / "sessions"
        self.assertTrue(folder.is_dir())
        self.assertEqual(self.read_manifest(session)[1]["applications"][0]["arguments"],
                         f'--exit-with-runtime --record "{folder}" '
                         f'--log "{state}/trackwatch/trackwatch.log"')

    def test_manifest_in_the_users_configuration_folder(self):
        # $XDG_CONFIG_HOME/trackwatch, or ~/.config/trackwatch without it (or with a relative
        # one, which does not count). The loader finds its path registry there too.
        for config in ("set", "unset", "relative"):
            with self.subTest(config=config):
                with self.session() as session:
                    home = Path(session.env["HOME"])
                    if config != "set":
                        shutil.copytree(Path(session.env["XDG_CONFIG_HOME"]) / "openvr",
                                        home / ".config" / "openvr")
                        session.env.pop("XDG_CONFIG_HOME")
                        if config == "relative":
                            session.env["XDG_CONFIG_HOME"] = "xdg"
                    expected = (home / ("xdg" if config == "set" else ".config") /
                                "trackwatch" / "trackwatch.vrmanifest")
                    run = self.autostart(session, "enable")
                    self.assertSucceeded(run)
                    self.assertEqual(run.lines[-1], f"manifest: {expected}")
                    self.assertTrue(expected.is_file())

    def test_no_runtime(self):
        for command in ("enable", "status", "disable"):
            with self.subTest(command=command):
                with self.session(registry=False) as session:
                    run = self.autostart(session, command)
                    self.assertEqual((run.returncode, run.lines),
                                     (1, ["OpenVR Error: VRInitError_Init_PathRegistryNotFound"]))
                    # What it means, in plain words, on standard error (beside the loader's
                    # own line).
                    self.assertIn("No OpenVR runtime is installed for this user: "
                                  "install SteamVR and run it once.", run.stderr.splitlines())
                    self.assertFalse(self.manifest_file(session).exists())
                    self.assertEqual(run.trace, [])

    def test_runtime_refuses_the_connection_or_the_interface(self):
        # (scenario, error symbol, the runtime's last call: a refused Init needs no Cleanup)
        rows = [("init_error 121\n", "VRInitError_Init_NoServerForBackgroundApp", "Init",
                 "SteamVR) is not running"),
                # A runtime without IVRApplications_007.
                ("offer IVRSystem_022\n", "VRInitError_Init_InterfaceNotFound", "Cleanup",
                 "too old"),
                # One without plain words: the symbol alone.
                ("init_error 108\n", "VRInitError_Init_HmdNotFound", "Init", None)]
        for scenario, symbol, last, advice in rows:
            with self.subTest(scenario=scenario):
                with self.session(scenario) as session:
                    run = self.autostart(session, "enable")
                    self.assertEqual((run.returncode, run.lines), (1, [f"OpenVR Error: {symbol}"]))
                    if advice:
                        self.assertEqual(len(run.stderr.splitlines()), 1, run.stderr)
                        self.assertIn(advice, run.stderr)
                    else:
                        self.assertEqual(run.stderr, "")
                    self.assertEqual(run.trace[-1].name, last)
                    self.assertEqual(self.calls(run, "AddApplicationManifest"), [])
                    self.assertFalse(self.manifest_file(session).exists())

    def test_application_errors(self):
        # (set up with `enable` first?, scenario line, command, the runtime's name for the error)
        rows = [
            (False, "app_error AddApplicationManifest 105", "enable",
             "VRApplicationError_IPCFailed"),
            (False, "app_error SetApplicationAutoLaunch 108", "enable",
             "VRApplicationError_InvalidApplication"),
            (True, "app_error GetApplicationPropertyString 105", "status",
             "VRApplicationError_IPCFailed"),
            (True, "app_error SetApplicationAutoLaunch 115", "disable",
             "VRApplicationError_SteamVRIsExiting"),
            (True, "app_error RemoveApplicationManifest 105", "disable",
             "VRApplicationError_IPCFailed"),
        ]
        for enabled, line, command, name in rows:
            with self.subTest(line=line, command=command):
                with self.session() as session:
                    if enabled:
                        self.assertSucceeded(self.autostart(session, "enable"))
                    session.scenario_path.write_text(line + "\n")
                    run = self.autostart(session, command)
                    self.assertEqual((run.returncode, run.lines), (1, [f"OpenVR Error: {name}"]))
                    code = line.split()[2]
                    self.assertIn(("GetApplicationsErrorNameFromEnum", [code]), self.calls(run))
                    self.assertEqual(run.trace[-1].name, "Cleanup")

    def test_auto_launch_refused_right_after_adding_is_asked_again(self):
        # Some runtime versions do not know a manifest added a moment ago.
        session = self.session("app_error SetApplicationAutoLaunch 104 2\n")
        run = self.autostart(session, "enable")
        self.assertSucceeded(run)
        self.assertEqual(run.lines, self.registered(session))
        self.assertEqual(self.calls(run, "SetApplicationAutoLaunch"),
                         [("SetApplicationAutoLaunch", [APP_KEY, "1"])] * 3)

    def test_wrong_or_missing_command(self):
        # (the words, the line before the usage)
        P = "trackwatch-autostart: "
        rows = [
            ([], "no command given"),
            (["start"], "unknown command start"),
            (["enabel"], "unknown command enabel (did you mean enable?)"),
            (["Enable"], "unknown command Enable (did you mean enable?)"),
            (["statsu"], "unknown command statsu (did you mean status?)"),
            (["--slot-param"], "unknown option --slot-param (did you mean --slot-params?)"),
            (["--record"], "no command before --record (enable, disable, status or repair)"),
            (["500"], "no command before 500 (enable, disable, status or repair)"),
            (["enable", "--foo"], "unknown option --foo"),
            (["enable", "--slot-param"], "unknown option --slot-param (did you mean --slot-params?)"),
            (["enable", "--slot"], "unknown option --slot"),
            (["enable", "--batery"], "unknown option --batery (did you mean --battery?)"),
            (["enable", "fast"],
             "enable takes an interval (a whole number of milliseconds) and option words, not fast"),
            (["enable", "500", "600"], "enable takes one interval, not 500 and 600"),
            (["enable", "--record", "--record"], "--record is given twice"),
            (["enable", "--osc", "1.2.3.4:9000", "--osc", "1.2.3.4:9001"], "--osc is given twice"),
            (["enable", "--exit-with-runtime"],
             "enable always passes --exit-with-runtime on; leave it out"),
            (["enable", "--osc"], "--osc needs HOST:PORT after it"),
            (["enable", "--osc", "example.org:9000"],
             "--osc takes HOST:PORT (an IPv4 address or localhost, a port from 1 to 65535), "
             "not example.org:9000"),
            (["enable", "--osc", "127.0.0.1:0"],
             "--osc takes HOST:PORT (an IPv4 address or localhost, a port from 1 to 65535), "
             "not 127.0.0.1:0"),
            (["enable", "--version"], "enable takes no --version after it"),
            (["status", "now"], "status takes no more words, not now"),
            (["status", "extra"], "status takes no more words, not extra"),
            (["status", "--oscquery"], "--oscquery needs HOST:PORT after it"),
            (["status", "--oscquery", "host:80"],
             "--oscquery takes HOST:PORT (an IPv4 address or localhost, a port from 1 to 65535), "
             "not host:80"),
            (["status", "--oscquery", "127.0.0.1:80", "now"],
             "status takes no more words, not now"),
            (["enable", "--avatar-check", "--avatar-check"], "--avatar-check is given twice"),
            (["disable", "--slot-params"], "disable takes no more words, not --slot-params"),
            (["repair", "500"], "repair takes no more words, not 500"),
            (["repair", "--recrod"], "unknown option --recrod (did you mean --record?)"),
            # An interval enable would pass on that is no interval anyone means.
            *[(["enable", interval], f"interval {interval} is not a number of milliseconds from "
                                     "200 to 60000; nothing changed")
              for interval in ("-5", "-1", "+500", "60001", "99999999999",
                               "000000000000000000060001")],
            (["enable", "--slot-params", "-5"],
             "interval -5 is not a number of milliseconds from 200 to 60000; nothing changed"),
            # Words that mean an option of trackwatch's, with its hint.
            *[(["enable", word, "9001"],
               f"unknown option {word} (to send elsewhere: --osc HOST:PORT)")
              for word in ("--port", "--host", "--ip", "-p", "--address")],
            (["enable", "--interval", "500"],
             "unknown option --interval (the interval is a number alone: "
             "trackwatch 500)"),
            (["enable", "--interval"],
             "unknown option --interval (the interval is a number alone: "
             "trackwatch 500)"),
        ]
        session = self.session()
        for args, problem in rows:
            with self.subTest(args=args):
                run = self.autostart(session, *args)
                self.assertEqual((run.returncode, run.stdout), (2, ""))
                first, *usage = run.stderr.splitlines()
                usage = "\n".join(usage)
                self.assertEqual(first, P + problem)
                self.assertTrue(usage.startswith(USAGE), run.stderr)
                for word in ("enable", "disable", "status", "repair", "--slot-params", "--record",
                             "--osc HOST:PORT", "--battery", "--haptics", "--notify",
                             "--avatar-check", "--oscquery HOST:PORT", "--missing"):
                    self.assertIn(word, usage)
                self.assertEqual(run.trace, [], "no runtime call")
                self.assertFalse(self.manifest_file(session).exists())

    def test_a_refused_enable_changes_nothing(self):
        session = self.session()
        run = self.autostart(session, "enable", "--slot-params")
        self.assertSucceeded(run)
        manifest = self.read_manifest(session)[0]
        registry = session.apps_path.read_bytes()
        for args in (["-5"], ["99999999999", "--battery"], ["--port", "9001"],
                     ["--interval", "500"]):
            with self.subTest(args=args):
                run = self.autostart(session, "enable", *args)
                self.assertEqual((run.returncode, run.stdout, run.trace), (2, "", []))
                self.assertEqual((self.read_manifest(session)[0], session.apps_path.read_bytes()),
                                 (manifest, registry))
        run = self.autostart(session, "status")
        self.assertEqual(run.lines, self.registered(session,
                                                    arguments="--exit-with-runtime --slot-params")
                         + NO_AVATAR_APPLICATION)

    def test_help_and_version(self):
        session = self.session()
        for args in (["--help"], ["-h"], ["enable", "--help"], ["status", "-h"],
                     ["enabel", "--help"], ["/?"], ["enable", "/?"]):
            with self.subTest(args=args):
                run = self.autostart(session, *args)
                self.assertEqual((run.returncode, run.stderr, run.trace), (0, "", []))
                self.assertTrue(run.stdout.startswith(USAGE), run.stdout)
                # It fits a terminal of 80 columns.
                self.assertEqual([l for l in run.lines if len(l) > 80], [])
        version = (Path(__file__).parents[2] / "CMakeLists.txt").read_text()
        version = version.split("project(trackwatch VERSION ", 1)[1].split()[0]
        run = self.autostart(session, "--version")
        self.assertEqual((run.returncode, run.lines, run.stderr, run.trace),
                         (0, [f"trackwatch-autostart {version}"], "", []))

    # -- a registration that went wrong, and repair -----------------------------------------

    def test_repair_after_the_folder_moved_keeps_the_arguments(self):
        session = self.session()
        old = self.move_programs(session.dir / "old place")
        words = ["enable", "--record", "250", "--notify", "--osc", "localhost:9001", "--battery",
                 "--haptics", "--slot-params"]
        self.assertSucceeded(self.autostart(session, *words, program=old))
        registered = self.read_manifest(session)[1]["applications"][0]["arguments"]
        self.assertEqual(
            registered, f"250 --exit-with-runtime --slot-params --record "
            f"{quote(self.program_path(self.record_folder(session)))} --osc 127.0.0.1:9001 "
            f"--battery --haptics --notify{self.log_arguments(session)}")
        old_monitor = self.monitor_in(old.parent)
        new = self.move_programs(session.dir / "new place")
        shutil.rmtree(old.parent)

        # The entry stands, but its binary is gone: said on standard error, with what to do.
        run = self.autostart(session, "status", program=new)
        self.assertSucceeded(run)
        self.assertEqual(run.lines[:2], [f"{APP_KEY}: registered",
                                         f"binary: {self.program_path(old_monitor)}"])
        self.assertEqual(run.stderr.splitlines(),
                         [f"trackwatch-autostart: {self.program_path(old_monitor)} is missing, so "
                          "the runtime cannot start it: run trackwatch-autostart repair from the "
                          "folder that holds the programs now, or enable again"])

        run = self.autostart(session, "repair", program=new)
        self.assertSucceeded(run)
        self.assertNoWarning(run, new.parent)
        monitor = self.monitor_in(new.parent)
        self.assertEqual(run.lines[:3], [f"{APP_KEY}: registered",
                                         f"binary: {self.program_path(monitor)}",
                                         f"arguments: {registered}"])
        self.assertEqual(run.lines[3:], ["auto-launch: on",
                                         f"manifest: {self.program_path(self.manifest_file(session))}"])
        entry = self.read_manifest(session)[1]["applications"][0]
        self.assertEqual((entry[self.binary_key], entry["arguments"]),
                         (self.program_path(monitor), registered))
        entries = json.loads(session.apps_path.read_text())["applications"]
        self.assertEqual([(e["app_key"], e["binary_path"], e["arguments"]) for e in entries],
                         [(APP_KEY, self.program_path(monitor), registered)])

        run = self.autostart(session, "status", program=new)
        self.assertSucceeded(run)
        self.assertEqual(run.stderr, "")

    def test_status_from_another_folder_points_to_repair(self):
        session = self.session()
        self.assertSucceeded(self.autostart(session, "enable"))
        other = self.move_programs(session.dir / "other")
        run = self.autostart(session, "status", program=other)
        self.assertSucceeded(run)
        self.assertEqual(run.lines, self.registered(session) + NO_AVATAR_APPLICATION)
        self.assertEqual(run.stderr.splitlines(),
                         ["trackwatch-autostart: the registered binary is not the one beside this "
                          f"program ({self.program_path(self.monitor_in(other.parent))}): run "
                          "trackwatch-autostart repair here to register that one"])

    def test_status_for_a_binary_that_cannot_run(self):
        session = self.session()
        program = self.move_programs(session.dir / "programs")
        monitor = self.monitor_in(program.parent)
        self.assertSucceeded(self.autostart(session, "enable", program=program))
        monitor.unlink()
        monitor.mkdir()
        run = self.autostart(session, "status", program=program)
        self.assertSucceeded(run)
        self.assertEqual(run.lines, self.registered(session, monitor) + NO_AVATAR_APPLICATION)
        self.assertIn(f"{self.program_path(monitor)} is not a program file, so the runtime "
                      "cannot start it", run.stderr)
        self.assertIn("repair", run.stderr)

    def test_status_for_a_binary_without_execute_permission(self):
        session = self.session()
        program = self.move_programs(session.dir / "programs")
        monitor = self.monitor_in(program.parent)
        self.assertSucceeded(self.autostart(session, "enable", program=program))
        monitor.chmod(0o644)
        # Root may run anything with an execute bit; a file with none, not even root.
        run = self.autostart(session, "status", program=program)
        self.assertSucceeded(run)
        self.assertEqual(run.lines, self.registered(session, monitor) + NO_AVATAR_APPLICATION)
        self.assertEqual(run.stderr.splitlines(),
                         [f"trackwatch-autostart: {monitor} may not be run by this user (no execute "
                          "permission), so the runtime cannot start it: run trackwatch-autostart "
                          "repair from the folder that holds the programs now, or enable again"])

    def test_repair_with_nothing_registered(self):
        session = self.session()
        run = self.autostart(session, "repair")
        self.assertEqual((run.returncode, run.lines), (1, [f"{APP_KEY}: not registered"]))
        self.assertIn("nothing is registered to repair: run trackwatch-autostart enable",
                      run.stderr)
        self.assertEqual(self.calls(run, "AddApplicationManifest", "RemoveApplicationManifest",
                                    "SetApplicationAutoLaunch"), [])
        self.assertFalse(self.manifest_file(session).exists())

    def test_enable_is_all_or_nothing(self):
        # (scenario line, enable first?, what the run says happened)
        rows = [
            # Refused every time, the flag's turning off too.
            ("app_error SetApplicationAutoLaunch 108", False,
             "the runtime refused auto-launch, so the entry is removed again and the manifest "
             "deleted: nothing is registered"),
            ("app_error SetApplicationAutoLaunch 108 1", True,
             "the runtime refused auto-launch, so the entry is removed again and the manifest "
             "deleted: nothing is registered"),
            ("app_error AddApplicationManifest 105", True,
             "the runtime did not take the manifest, so nothing is registered; the manifest "
             "written for it is deleted"),
        ]
        for line, enabled, said in rows:
            with self.subTest(line=line, enabled=enabled):
                with self.session() as session:
                    manifest = self.program_path(self.manifest_file(session))
                    old = self.move_programs(session.dir / "old")
                    if enabled:
                        self.assertSucceeded(self.autostart(session, "enable", "300", program=old))
                    session.scenario_path.write_text(line + "\n")
                    run = self.autostart(session, "enable", "--slot-params")
                    self.assertEqual(run.returncode, 1)
                    self.assertEqual(len(run.lines), 1, "the OpenVR error alone")
                    self.assertTrue(run.lines[0].startswith("OpenVR Error: VRApplicationError_"))
                    stderr = [text for text in run.stderr.splitlines()
                              if not text.startswith("Warning: ")]
                    self.assertEqual(stderr[0], f"trackwatch-autostart: {said}")
                    if enabled:
                        # What it replaced is gone too, and says which it was.
                        self.assertEqual(len(stderr), 2, run.stderr)
                        self.assertIn("the registration that was there before (binary "
                                      f"{self.program_path(self.monitor_in(old.parent))}, "
                                      "arguments 300 --exit-with-runtime", stderr[1])
                        self.assertIn("run trackwatch-autostart enable again", stderr[1])
                    else:
                        self.assertEqual(len(stderr), 1, run.stderr)
                    if "AutoLaunch" in line:
                        self.assertEqual(self.calls(run, "SetApplicationAutoLaunch",
                                                    "RemoveApplicationManifest")[-2:],
                                         [("SetApplicationAutoLaunch", [APP_KEY, "0"]),
                                          ("RemoveApplicationManifest", manifest.split(" "))])
                    self.assertEqual(run.trace[-1].name, "Cleanup")
                    self.assertFalse(self.manifest_file(session).exists())
                    self.assertEqual(json.loads(session.apps_path.read_text())["applications"], [])
                    session.scenario_path.write_text("")
                    run = self.autostart(session, "status")
                    self.assertEqual((run.returncode, run.lines),
                                     (0, [f"{APP_KEY}: not registered"] + NO_AVATAR_APPLICATION))

    def test_warning_for_a_binary_under_usr(self):
        # The programs in /usr/local/bin of a private mount namespace, over an empty tmpfs.
        if not shutil.which("unshare") or subprocess.run(
                ["unshare", "-m", "true"], capture_output=True).returncode != 0:
            self.skipTest("no private mount namespace here")
        session = self.session()
        script = ('mount -t tmpfs tmpfs /usr/local && mkdir /usr/local/bin && '
                  'cp "$1" "$2" /usr/local/bin/ && exec /usr/local/bin/trackwatch-autostart enable')
        result = subprocess.run(["unshare", "-m", "sh", "-c", script, "sh",
                                 str(self.autostart_program), str(self.monitor_program)],
                                env=session.env, capture_output=True, text=True, timeout=60)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertEqual(result.stdout.splitlines(),
                         self.registered(session, Path("/usr/local/bin/trackwatch")))
        self.assertEqual(result.stderr, "trackwatch-autostart: /usr/local/bin/trackwatch is under "
                                        "/usr, which the runtime's container replaces with its "
                                        "own; install under your home folder\n")
        # It is registered all the same.
        [app] = json.loads(session.apps_path.read_text())["applications"]
        self.assertEqual(app["binary_path"], "/usr/local/bin/trackwatch")

    def test_the_guides_sample_is_what_enable_prints(self):
        # docs/autostart.md shows the recommended enable's output for a user "ada" with the
        # programs in ~/.local/bin.
        guide = (REPO / "docs" / "autostart.md").read_text()
        sample = re.search(r"prints what the runtime now has:\n\n((?:    .*\n)+)", guide)[1]
        session = self.session()
        run = self.autostart(session, "enable", "--slot-params", "--battery")
        self.assertSucceeded(run)
        printed = "".join(f"    {line}\n" for line in run.lines)
        for ours, ada in [(str(self.autostart_program.resolve().parent), "/home/ada/.local/bin"),
                          (session.env["XDG_CONFIG_HOME"], "/home/ada/.config"),
                          (session.env["HOME"], "/home/ada")]:
            printed = printed.replace(ours, ada)
        self.assertEqual(printed, sample)

    def test_install_into_a_prefix(self):
        prefix = Path(tempfile.mkdtemp(prefix="trackwatch-prefix-"))
        self.addCleanup(shutil.rmtree, prefix, ignore_errors=True)
        cmake = os.environ.get("CMAKE_COMMAND", "cmake")
        subprocess.run([cmake, "--install", str(BUILD), "--prefix", str(prefix)], check=True,
                       capture_output=True, timeout=120)
        installed = sorted(str(p.relative_to(prefix)) for p in prefix.rglob("*") if p.is_file())
        self.assertEqual(installed, ["bin/trackwatch", "bin/trackwatch-autostart",
                                     "bin/trackwatch-report", "lib/trackwatch/libjsoncpp.so.25",
                                     "lib/trackwatch/libopenvr_api.so.1",
                                     "share/doc/trackwatch/README.md",
                                     *(f"share/doc/trackwatch/docs/{name}" for name in (
                                         "autostart.md", "avatar-parameters.md",
                                         "command-line.md", "development.md",
                                         "record-and-report.md", "report.png"))])
        # The installed pair registers the installed trackwatch.
        session = self.session()
        run = self.autostart(session, "enable", program=prefix / "bin" / "trackwatch-autostart")
        self.assertSucceeded(run)
        self.assertEqual(run.lines, self.registered(session, prefix / "bin" / "trackwatch"))


if __name__ == "__main__":
    unittest.main()
