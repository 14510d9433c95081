"""The bridge on DOS: whole mail sessions, batch #1 then batch #2 (cases in tests/lib/bridge_cases.py)."""

import pathlib
import sys
import unittest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "lib"))
import bridge_cases  # noqa: E402


class DosSession(bridge_cases.SessionCases, unittest.TestCase):
    form = "dos"


if __name__ == "__main__":
    unittest.main()
