"""Start-up: OpenVR errors end the program with one line and status 1, sending nothing."""

import shutil
import signal
import tempfile
import unittest
from pathlib import Path

from harness import E2ETest


class StartupErrors(E2ETest):
    def assertOpenVrError(self, run, symbol):
        self.assertEqual(run.returncode, 1, run.stderr)
        self.assertEqual(run.lines, [f"OpenVR Error: {symbol}"])
        self.assertEqual(run.masks, [], "a datagram was sent")

    def test_no_path_registry(self):
        run = self.session(registry=False).run()
        self.assertOpenVrError(run, "VRInitError_Init_PathRegistryNotFound")
        self.assertEqual(run.trace, [])
        # The loader says its own piece too.
        self.assertIn("No OpenVR runtime is installed for this user: install SteamVR and run it once.",
                      run.stderr.splitlines())

    def test_plain_words_follow_the_common_errors_on_standard_error(self):
        for code, advice in [
                (121, "The OpenVR runtime (SteamVR) is not running: start it, then run this again."),
                (108, None)]:
            with self.subTest(code=code):
                with self.session(f"init_error {code}\n") as session:
                    run = session.run()
                self.assertEqual(len(run.lines), 1, run.stdout)
                self.assertEqual(run.stderr.splitlines(), [advice] if advice else [])

    def test_runtime_folder_without_client_library(self):
        empty = Path(tempfile.mkdtemp(prefix="trackwatch-empty-runtime-"))
        self.addCleanup(shutil.rmtree, empty)
        (empty / "bin" / "linux64").mkdir(parents=True)
        run = self.session(runtime=empty).run()
        self.assertOpenVrError(run, "VRInitError_Init_VRClientDLLNotFound")

    def test_runtime_reports_an_init_error(self):
        for code, symbol in [(121, "VRInitError_Init_NoServerForBackgroundApp"),
                             (108, "VRInitError_Init_HmdNotFound"),
                             # newer than the loader the Windows package ships
                             (146, "VRInitError_Init_WebServerFailed"),
                             (310, "VRInitError_IPC_NamespaceUnavailable"),
                             (1115, "VRInitError_VendorSpecific_HmdFound_UnexpectedConfiguration_1"),
                             # which that loader misspells
                             (480, "VRInitError_Compositor_CreateOverlayVertexBuffer"),
                             # a code no header names
                             (1500, "Unknown error (1500)")]:
            with self.subTest(code=code):
                with self.session(f"init_error {code}\n") as session:
                    run = session.run()
                self.assertOpenVrError(run, symbol)
                # A background application: type 3, no start-up info.
                self.assertEqual(run.trace[0].name, "Init")
                self.assertEqual(run.trace[0].args, ["3", "null"])

    def test_missing_interface_version(self):
        run = self.session("offer IVRSystem_019 IVRSystem_021\n").run()
        self.assertOpenVrError(run, "VRInitError_Init_InterfaceNotFound")
        names = [c.name for c in run.trace]
        self.assertEqual(names, ["Init", "IsInterfaceVersionValid", "Cleanup"])
        self.assertEqual(run.trace[1].args, ["IVRSystem_022"])

    def test_connection_without_system_interface(self):
        # The runtime accepts the connection but hands out no interface: treated like a missing
        # interface version, with the connection closed again.
        run = self.session("null_interface\n").run()
        self.assertOpenVrError(run, "VRInitError_Init_InterfaceNotFound")
        self.assertEqual(run.trace[-1].name, "Cleanup")
        self.assertNotIn("GetDeviceToAbsoluteTrackingPose", [c.name for c in run.trace])

    def test_interrupt_during_start_up_takes_the_default_action(self):
        session = self.session("init_stall 1500\n")
        session.start()
        session.wait_for_trace("Init")
        session.interrupt()
        run = session.finish()
        self.assertEqual(run.returncode, -signal.SIGINT)
        self.assertEqual(run.stdout, "")
        self.assertEqual(run.masks, [])


    def test_a_signal_during_start_up_leaves_no_record_behind(self):
        # (signal, what --record names: a folder that exists, a folder to be made, a new file)
        cases = [(signum, made) for signum in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP)
                 for made in ("folder", "new folder", "new file")]
        for signum, made in cases:
            with self.subTest(signal=signum.name, record=made), \
                    self.session("init_stall 1500\n") as session:
                (session.dir / "sessions").mkdir()
                path = {"folder": session.dir / "sessions",
                        "new folder": session.dir / "sessions" / "made" / "for it",
                        "new file": session.dir / "sessions" / "r.jsonl"}[made]
                session.start("--record", path)
                session.wait_for_trace("Init")
                session.interrupt(signum)
                run = session.finish()
                self.assertEqual(run.returncode, -signum)
                self.assertEqual((run.stdout, run.masks), ("", []))
                self.assertEqual(list((session.dir / "sessions").iterdir()), [])


if __name__ == "__main__":
    unittest.main()
