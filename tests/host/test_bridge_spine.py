"""The bridge on the host build: banner, configuration, activity log (cases in tests/lib/bridge_cases.py)."""

import pathlib
import sys
import unittest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "lib"))
import bridge_cases  # noqa: E402


class HostSpine(bridge_cases.SpineCases, unittest.TestCase):
    form = "host"


if __name__ == "__main__":
    unittest.main()
