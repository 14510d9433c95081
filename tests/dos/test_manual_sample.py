"""The manual's good session, on DOS (tests/lib/manual_cases.py)."""

import pathlib
import sys
import unittest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "lib"))
import manual_cases  # noqa: E402


@unittest.skipUnless(manual_cases.MANUAL.exists(), "the distribution is not laid out")
class DosManualSample(manual_cases.ManualSampleCases, unittest.TestCase):
    form = "dos"


if __name__ == "__main__":
    unittest.main()
