"""Whole sessions on the host build, driven as CrossPoint's mailer drives the bridge (cases in tests/lib/mailer_cases.py)."""

import pathlib
import sys
import unittest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "lib"))
import mailer_cases  # noqa: E402


class HostMailerSessions(mailer_cases.MailerSessionCases, unittest.TestCase):
    form = "host"


if __name__ == "__main__":
    unittest.main()
