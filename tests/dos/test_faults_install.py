"""INSTALL.EXE on DOS when something stands in the way of a move (the cases
of tests/lib/install_fault_cases.py, run as a user would:
INSTALL < ANSWERS.TXT > OUT.TXT). A full disk: test_install_full_disk.py.
"""

import pathlib
import shutil
import sys
import tempfile
import unittest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "lib"))
from dos_install import INSTALL, Run  # noqa: E402
import install_cases as cases  # noqa: E402
from install_fault_cases import FAULTS  # noqa: E402
from parallel import run_all  # noqa: E402


@unittest.skipUnless(INSTALL.exists(), "the DOS installer is not built")
class DosInstallerFaults(unittest.TestCase):
    def setUp(self):
        self.root = pathlib.Path(tempfile.mkdtemp(prefix="quorvix-dos-install-faults-"))
        self.addCleanup(shutil.rmtree, self.root, ignore_errors=True)

    def test_refused_moves_into_the_backup(self):
        runs = []
        for n, fault in enumerate(FAULTS):
            drive = self.root / str(n)
            drive.mkdir()
            runs.append(Run(fault, drive))
        run_all([run.install for run in runs])
        for run in runs:
            fault = run.case
            with self.subTest(fault.name):
                self.assertIsNotNone(run.output, "no OUT.TXT")
                self.assertEqual(cases.screen_lines(run.output), cases.screen_lines(fault.screen("dos")))
                self.assertEqual(run.errorlevel, fault.exit_code("dos"))
                self.assertEqual(cases.readable(run.after), cases.readable(fault.after))


if __name__ == "__main__":
    unittest.main()
