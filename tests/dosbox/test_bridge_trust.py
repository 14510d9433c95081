"""The bridge under DOS against a hostile remote and a clumsy user (cases in tests/lib/bridge_cases.py)."""

import pathlib
import sys
import unittest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "lib"))
import bridge_cases  # noqa: E402


class DosTrust(bridge_cases.TrustCases, unittest.TestCase):
    form = "dos"
    # DOS opens C:\XP.\ and C:\XP \ as C:\XP\; on the host they name no directory.
    CROSSPOINT_WRITINGS = bridge_cases.TrustCases.CROSSPOINT_WRITINGS + [["C:\\XP.\\"], ["C:\\XP \\"]]


if __name__ == "__main__":
    unittest.main()
