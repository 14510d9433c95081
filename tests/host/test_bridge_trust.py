"""The bridge on the host against a hostile remote and a clumsy user (cases in
tests/lib/bridge_cases.py), and what only a host has in its directories."""

import os
import pathlib
import sys
import unittest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "lib"))
import bridge_cases  # noqa: E402
import protection_cases  # noqa: E402
from bridge_cases import simple_tree  # noqa: E402
from parallel import run_all  # noqa: E402
from session import batch1  # noqa: E402


class HostTrust(bridge_cases.TrustCases, unittest.TestCase):
    form = "host"

    def test_fifos_and_host_devices_are_no_files(self):
        # As the list or as xpoint.cfg, a FIFO or /dev/zero would block in
        # the open or never end a line: each is a file that is not there.
        cases = []
        for what, make in (("a FIFO", os.mkfifo), ("/dev/zero", lambda path: os.symlink("/dev/zero", path))):
            for name, config in (("BATCH1.LST", False), ("XPOINT.CFG", True)):
                tree = simple_tree(self)
                path = tree.path("XP\\" + name)
                path.unlink()
                make(path)
                cases.append((f"{what} as {name}", tree, config))
        results = run_all([lambda t=t: self.mailer.run(t, [batch1()], timeout=20) for _, t, _ in cases])
        for (name, _, config), result in zip(cases, results):
            with self.subTest(name):
                self.assertEqual(result[0].exit_code, 2, result[0].console)
                where = "ReadConfigValue/open xpoint.cfg" if config else "ConvertTransferList/open BATCH1.LST"
                self.assertIn(f"Runtime error 002 at {where}.", result[0].console)



class HostProtection(protection_cases.ProtectionCases, unittest.TestCase):
    form = "host"


if __name__ == "__main__":
    unittest.main()
