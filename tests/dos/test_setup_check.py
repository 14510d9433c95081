"""QUORVIX CHECK and the messages of a run on DOS (cases in
tests/lib/setup_check_cases.py): the check read in from QUORVIX.EXE, the
swap it finds, with an XMS driver and without room for the swap file."""

import pathlib
import sys
import unittest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "lib"))
import setup_check_cases  # noqa: E402


class DosSetupCheck(setup_check_cases.SetupCheckCases, unittest.TestCase):
    form = "dos"

    def test_the_swap_it_finds(self):
        for name, xms, blocked, pattern in [
            ("XMS", True, False, r"OK: swap of \d+ KB: XMS has \d+ KB free, QVX~SWAP\.\$\$\$ fits on the disk$"),
            ("no swap file", False, True, r"Warning: swap of \d+ KB: no XMS driver, QVX~SWAP\.\$\$\$ is a "
                                          r"directory: HydraCom gets less memory"),
        ]:
            with self.subTest(name):
                tree = self.check_tree()
                if blocked:
                    tree.mkdir("XP\\QVX~SWAP.$$$")
                before = tree.snapshot()
                result = self.mailer.run(tree, [["CHECK"]], xms=xms)[0]
                self.assertEqual(tree.snapshot(), before)
                self.assertEqual(result.exit_code, 0, result.console)
                lines = result.console.replace("\r", "").split("\n")
                self.assertItem(lines, pattern)


class DosRunMessages(setup_check_cases.RunMessageCases, unittest.TestCase):
    form = "dos"


if __name__ == "__main__":
    unittest.main()
