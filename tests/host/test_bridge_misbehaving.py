"""The bridge on the host against a HydraCom that misbehaves (cases in
tests/lib/misbehaviour_cases.py): a child process cannot change the bridge's
directory or vectors, but the swap file's neighbours and the session must
come out the same."""

import pathlib
import sys
import unittest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "lib"))
import misbehaviour_cases  # noqa: E402


class HostMisbehaviour(misbehaviour_cases.MisbehaviourCases, unittest.TestCase):
    form = "host"


if __name__ == "__main__":
    unittest.main()
