"""The bridge under DOS against a HydraCom that misbehaves (cases in
tests/lib/misbehaviour_cases.py)."""

import pathlib
import sys
import unittest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "lib"))
import misbehaviour_cases  # noqa: E402


class DosMisbehaviour(misbehaviour_cases.MisbehaviourCases, unittest.TestCase):
    form = "dos"
    XMS = (False, True)


if __name__ == "__main__":
    unittest.main()
