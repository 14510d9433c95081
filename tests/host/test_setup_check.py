"""QUORVIX CHECK and the messages of a run on the host build (cases in
tests/lib/setup_check_cases.py), and the memory the check reports, which the
host takes from DOSMEMORY."""

import pathlib
import sys
import unittest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "lib"))
import setup_check_cases  # noqa: E402


class HostSetupCheck(setup_check_cases.SetupCheckCases, unittest.TestCase):
    form = "host"

    def test_the_memory_reported_is_what_a_started_program_gets(self):
        tree = self.check_tree()
        for kilobytes, code in [("640", 0), ("40", 1)]:
            with self.subTest(kilobytes):
                result, lines = self.check(tree, {"DOSMEMORY": kilobytes})
                self.assertEqual(result, code, "\n".join(lines))
                self.assertItem(lines, rf"(OK|Problem): memory: HydraCom would get {kilobytes} KB and needs about "
                                       r"\d+ KB")


class HostRunMessages(setup_check_cases.RunMessageCases, unittest.TestCase):
    form = "host"


if __name__ == "__main__":
    unittest.main()
