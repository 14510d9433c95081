"""Bad input on DOS: the cases of tests/e2e/test_bad_input.py for the
DOS build of the bridge and of the installer."""

import pathlib
import shutil
import sys
import tempfile
import unittest

HERE = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent / "lib"))
from build_paths import load_module  # noqa: E402


bad_input = load_module("bad_input_cases", HERE.parent / "e2e" / "test_bad_input.py")
dos_install = load_module("dos_install_cases", HERE / "test_install.py")
install_cases = bad_input.install_cases


class DosBadInput(bad_input.BadInputCases, unittest.TestCase):
    form = "dos"


@unittest.skipUnless(dos_install.INSTALL.exists(), "the DOS installer is not built")
class DosInstallerBadInput(unittest.TestCase):
    def test_dialogue(self):
        root = pathlib.Path(tempfile.mkdtemp(prefix="quorvix-dos-install-bad-"))
        self.addCleanup(shutil.rmtree, root, True)
        runs = []
        for n, case in enumerate(bad_input.INSTALLER_CASES):
            (root / str(n)).mkdir()
            runs.append(dos_install.Run(case, root / str(n)))
        dos_install.run_all([run.install for run in runs])
        for run in runs:
            with self.subTest(run.case.name):
                self.assertIsNotNone(run.output, "no OUT.TXT")
                self.assertEqual(install_cases.screen_lines(run.output), install_cases.screen_lines(run.case.screen))
                self.assertEqual(run.errorlevel, 0)
                self.assertEqual(run.after, run.case.before)


if __name__ == "__main__":
    unittest.main()
