"""Bad input on the host build: the cases of tests/lib/bad_input_cases.py, and
the ones only the host can be given (an argument longer than DOS's command
line, an environment variable longer than DOS keeps).
"""

import pathlib
import shutil
import sys
import tempfile
import unittest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "lib"))
from bad_input_cases import INSTALLER_CASES, BadInputCases  # noqa: E402
import install_cases  # noqa: E402
from session import tail  # noqa: E402


class HostBadInput(BadInputCases, unittest.TestCase):
    form = "host"

    def argument_cases(self):
        # Only the host can pass an argument longer than DOS's command line.
        return super().argument_cases() + [
            ("an argument longer than 255 characters", ["-k" + "7" * 300, "s", "@BATCH1.LST"],
             tail(options="lin " + "7" * 77, send=""), "BATCH1.LST")]


@unittest.skipUnless(install_cases.INSTALL.exists(), "the host installer is not built")
class HostInstallerBadInput(unittest.TestCase):
    cases = INSTALLER_CASES + [
        install_cases.Case("XP longer than 79 characters", b"c:\\xp\r\nn",
                           install_cases.asked("c:\\xp") + install_cases.confirm("C:\\XP\\") + install_cases.ABORTED,
                           env={"XP": "C:\\XP\\" + "Z" * 300}),
    ]

    def test_dialogue(self):
        root = pathlib.Path(tempfile.mkdtemp(prefix="quorvix-install-bad-"))
        self.addCleanup(shutil.rmtree, root, True)
        for n, case in enumerate(self.cases):
            with self.subTest(case.name):
                drive = root / str(n)
                install_cases.lay_out(drive, case.before)
                code, output = install_cases.run_host(drive, case)
                self.assertEqual(install_cases.screen_lines(output), install_cases.screen_lines(case.screen))
                self.assertEqual(code, 0)
                self.assertEqual(install_cases.snapshot(drive), case.before)


if __name__ == "__main__":
    unittest.main()
