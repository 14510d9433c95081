"""The installer when the operating system refuses a move, on the host build:
the cases of tests/lib/install_fault_cases.py.
"""

import pathlib
import shutil
import sys
import tempfile
import unittest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "lib"))
import install_cases as cases  # noqa: E402
from install_fault_cases import FAULTS, XP  # noqa: E402


@unittest.skipUnless(cases.INSTALL.exists(), "the host installer is not built")
class HostInstallerFaults(unittest.TestCase):
    def test_refused_moves_into_the_backup(self):
        root = pathlib.Path(tempfile.mkdtemp(prefix="quorvix-install-faults-"))
        self.addCleanup(shutil.rmtree, root, True)
        for n, fault in enumerate(FAULTS):
            with self.subTest(fault.name):
                drive = root / str(n)
                cases.lay_out(drive, fault.before)
                code, output = cases.run_host(drive, fault)
                self.assertEqual(cases.screen_lines(output), cases.screen_lines(fault.screen("host")))
                self.assertEqual(code, fault.exit_code("host"))
                self.assertEqual(cases.readable(cases.snapshot(drive)), cases.readable(fault.after))

    def test_a_copy_cut_short_leaves_everything_as_it_was(self):
        # Each write in turn runs into the limit, as into a full disk that
        # the free space did not show; an older installation is there too.
        root = pathlib.Path(tempfile.mkdtemp(prefix="quorvix-install-short-"))
        self.addCleanup(shutil.rmtree, root, True)
        runs = [
            # name, limit, distribution mailer, what the screen shows after the question
            ("revive.bat", 512, cases.DIST_MAILER, "Error: writing C:\\XP\\REVIVE.BAT (DOS error 39)."),
            ("the mailer", 6144, b"M" * 7000 + b"quorvix.exe",
             "Copying xp-fm.exe\r\nError: copying xp-fm.exe to C:\\XP\\ (DOS error 39)."),
            ("the bridge", 8192, cases.DIST_MAILER,
             cases.COPYING + "Error: copying quorvix.exe to C:\\XP\\ (DOS error 39)."),
        ]
        for n, (name, limit, mailer, shown) in enumerate(runs):
            with self.subTest(name):
                case = cases.Case(name, b"y", "", env=XP,
                                  setup=dict(cases.ACTIVE_OLDER, **{"DIST/XP-FM.EXE": mailer}))
                drive = root / str(n)
                cases.lay_out(drive, case.before)
                code, output = cases.run_host(drive, case, before_start=cases.limit_file_size(limit))
                self.assertEqual(cases.screen_lines(output), cases.screen_lines(
                    cases.found("C:\\XP\\") + cases.confirm("C:\\XP\\") + shown.rstrip("\r\n") + "\r\n"
                    + cases.text("Nothing was changed.", "") + cases.ABORTED))
                self.assertEqual(code, 39)
                self.assertEqual(cases.readable(cases.snapshot(drive)), cases.readable(case.before))


if __name__ == "__main__":
    unittest.main()
