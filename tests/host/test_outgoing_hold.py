"""The bridge on the host build: outgoing files that batch #2 did not get
through wait in the hold (cases in tests/lib/hold_cases.py), and a file that
outgrows a size limit, as it would a full disk, while it is held."""

import pathlib
import sys
import unittest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "lib"))
import hold_cases  # noqa: E402
from bridge_cases import fixture  # noqa: E402
from hostrun import files_limited_to, ignoring_oversized_writes  # noqa: E402
from session import batch1, batch2  # noqa: E402


class HostHold(hold_cases.HoldCases, unittest.TestCase):
    form = "host"

    def test_a_file_that_cannot_be_held(self):
        """The copy of the larger file comes up short: it is named in the log,
        nothing of it stays in the hold, the smaller one is held all the same,
        and the run ends with 96."""
        tree = self.hold_tree()
        files = [("C:\\XP\\OUT\\00000002.MO0", "OUTMAIL.BIN"), ("C:\\XP\\OUT\\BUNDLE.ZIP", "BUNDLE2.BIN")]
        for path, name in files:
            tree.copy_fixture(path, name)
        tree.write("XP\\BATCH1.LST", [path for path, _ in files])
        tree.write("XP\\HYDSCEN.TXT", ["2:exit 1"])
        ignoring_oversized_writes(tree)
        self.assertExitCodes(self.run_batches(tree, [batch1()]), [0])
        with files_limited_to(2048):
            results = self.run_batches(tree, [batch2()])
        self.assertExitCodes(results, [96])
        self.assertEqual(self.held(tree), {"00000002.MO0": fixture("OUTMAIL.BIN")})
        self.assertFalse(tree.exists("XP\\QVX~HOLD.$$$"))
        self.assertEqual(self.hold_log(tree), [[
            "Held for the next session: C:\\XP\\OUT\\00000002.MO0 as QVX~HOLD\\1\\00000002.MO0",
            "Error: neither sent nor held: C:\\XP\\OUT\\BUNDLE.ZIP (error 39)",
        ]])


if __name__ == "__main__":
    unittest.main()
