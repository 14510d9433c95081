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
from install_fault_cases import FAULTS  # noqa: E402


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


if __name__ == "__main__":
    unittest.main()
