"""The bridge under DOS against a HydraCom that misbehaves (cases in
tests/lib/misbehaviour_cases.py)."""

import pathlib
import shutil
import sys
import unittest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "lib"))
import dosbox  # noqa: E402
import misbehaviour_cases  # noqa: E402
from session import batch1, batch2  # noqa: E402


class DosMisbehaviour(misbehaviour_cases.MisbehaviourCases, unittest.TestCase):
    form = "dos"
    XMS = (False, True)

    def test_swap_file_left_read_only_and_hidden(self):
        # An earlier run left the swap file behind, read-only and hidden (a
        # FAT disk keeps the attributes; DOSBox's host directories keep none).
        tree = misbehaviour_cases.session_tree(self, ["1:recv NEWS.TXT NEWS.TXT", "2:recv NEWS.TXT README.TXT"])
        shutil.copyfile(dosbox.dos_program("DOSPROBE.EXE"), tree.path("_PROBE.EXE"))
        tree.write(misbehaviour_cases.SWAP_FILE, b"left by an earlier run")
        results = self.run_batches(tree, [batch1(), batch2()], before=["C:\\_PROBE.EXE setattr,QVX~SWAP.$$$,3"])
        self.assertSession(tree, results)


if __name__ == "__main__":
    unittest.main()
