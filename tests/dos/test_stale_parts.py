"""Parts of unfinished receptions that can never be resumed, on DOS (cases in tests/lib/stale_part_cases.py)."""

import pathlib
import sys
import unittest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "lib"))
import stale_part_cases  # noqa: E402


class DosStaleParts(stale_part_cases.StalePartCases, unittest.TestCase):
    form = "dos"


if __name__ == "__main__":
    unittest.main()
