"""Bad input on DOS: the cases of tests/lib/bad_input_cases.py for the DOS
build of the bridge and of the installer."""

import pathlib
import shutil
import sys
import tempfile
import unittest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "lib"))
from bad_input_cases import INSTALLER_CASES, BadInputCases  # noqa: E402
from dos_install import INSTALL, Run  # noqa: E402
import install_cases  # noqa: E402
from parallel import run_all  # noqa: E402


class DosBadInput(BadInputCases, unittest.TestCase):
    form = "dos"


@unittest.skipUnless(INSTALL.exists(), "the DOS installer is not built")
class DosInstallerBadInput(unittest.TestCase):
    def test_dialogue(self):
        root = pathlib.Path(tempfile.mkdtemp(prefix="quorvix-dos-install-bad-"))
        self.addCleanup(shutil.rmtree, root, True)
        runs = []
        for n, case in enumerate(INSTALLER_CASES):
            (root / str(n)).mkdir()
            runs.append(Run(case, root / str(n)))
        run_all([run.install for run in runs])
        for run in runs:
            with self.subTest(run.case.name):
                self.assertIsNotNone(run.output, "no OUT.TXT")
                self.assertEqual(install_cases.screen_lines(run.output), install_cases.screen_lines(run.case.screen))
                self.assertEqual(run.errorlevel, 0)
                self.assertEqual(run.after, run.case.before)


if __name__ == "__main__":
    unittest.main()
