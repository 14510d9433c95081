"""The bridge on the host build: failure paths and exit codes (cases in tests/lib/bridge_cases.py)."""

import pathlib
import sys
import unittest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "lib"))
import bridge_cases  # noqa: E402


class HostFailures(bridge_cases.FailureCases, unittest.TestCase):
    form = "host"


if __name__ == "__main__":
    unittest.main()
