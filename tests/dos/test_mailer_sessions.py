"""Whole sessions under DOS, driven as CrossPoint's mailer drives the bridge (cases in tests/lib/mailer_cases.py)."""

import pathlib
import sys
import unittest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "lib"))
import mailer_cases  # noqa: E402


class DosMailerSessions(mailer_cases.MailerSessionCases, unittest.TestCase):
    form = "dos"


if __name__ == "__main__":
    unittest.main()
