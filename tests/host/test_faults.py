"""The bridge under faults on the host build: the shared cases
(tests/lib/fault_cases.py), and what only the host shows: read-only files
refused as MS-DOS refuses them, and files that outgrow a size limit as they
would a full disk."""

import os
import pathlib
import re
import stat
import sys
import unittest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "lib"))
import bridge_cases  # noqa: E402
import fault_cases  # noqa: E402
import session  # noqa: E402
from hostrun import files_limited_to, ignoring_oversized_writes  # noqa: E402
from bridge_cases import LOG, converting  # noqa: E402
from fault_cases import ANY, BATCH1_LIST, BATCH1_RECEIVED, PLACED, RECEIVED, SCENARIO, batch2_zmtemp  # noqa: E402
from session import batch1, batch2, tail  # noqa: E402


def read_only(path):
    os.chmod(path, stat.S_IRUSR | stat.S_IRGRP | stat.S_IROTH)


class HostFaults(fault_cases.FaultCases, unittest.TestCase):
    form = "host"

    def unwritable_logs(self):
        def read_only_log(tree):
            read_only(tree.write("XP\\LOG\\QUORVIX.LOG", [session.LOG_HEADER]))
        return [("read-only log file", "LOGDIR=C:\\XP\\LOG", read_only_log)]

    def test_read_only_files(self):
        """The host refuses to create, write or delete a read-only file, as
        MS-DOS does (error 5); DOSBox does not (tests/dos/test_faults.py)."""
        in_hydtemp = {n: "XP\\HYDTEMP" for n in RECEIVED}
        batch2_log = session.batch_messages(1, tail(send="")) + converting(2)
        cases = [
            # name, file made read-only, the batch that fails, activity log, where
            # the received files lie, what else changes
            ("zmtemp.log in batch #1", "XP\\ZMTEMP.LOG", 1, converting(1),
             # The results wait in HYDTEMP and in HydraCom's own log.
             {n: "XP\\HYDTEMP" for n in BATCH1_RECEIVED}, {"XP\\QUORVIX.PAR": ANY, "XP\\QVX~TEMP.LOG": ANY}),
            # Before HydraCom: nothing received, nothing else touched.
            ("quorvix.par in batch #1", "XP\\QUORVIX.PAR", 1, bridge_cases.started(1)[:2], {}, {}),
            # Nothing moves, and zmtemp.log says so.
            ("quorvix.par in batch #2", "XP\\QUORVIX.PAR", 2, batch2_log, in_hydtemp,
             {"XP\\XPTEMP.LOG": None, "XP\\QVX~TEMP.LOG": None, "XP\\ZMTEMP.LOG": ANY}),
            # Everything is placed and zmtemp.log written when its delete fails.
            ("xptemp.log in batch #2", "XP\\XPTEMP.LOG", 2, batch2_log, fault_cases.PLACED,
             {"XP\\QVX~TEMP.LOG": None, "XP\\ZMTEMP.LOG": ANY, "XP\\QUORVIX.PAR": None,
              **{"XP\\HYDTEMP\\" + n: None for n in BATCH1_RECEIVED}}),
        ]
        for name, key, batch, log, where, changes in cases:
            with self.subTest(name):
                tree = self.session_tree()
                if batch == 1:
                    tree.write(key, b"older\r\n")
                else:
                    self.assertExitCodes(self.run_batches(tree, [batch1()]), [0])
                read_only(tree.path(key))
                before = tree.snapshot()
                result = self.mailer.run(tree, [batch1() if batch == 1 else batch2()])[0]
                self.assertFaultEnd(result, 5)
                self.assertEqual(session.log_messages(tree.read(LOG))[-len(log) - 1:],
                                 log + [self.runtime_error(result)])
                self.assertNothingLost(before, tree.snapshot(), where, dict(changes, **{"XP\\LOG\\QUORVIX.LOG": ANY}))
                if batch == 1:
                    self.assertGone(tree, "XP\\XPTEMP.LOG")
                if key == "XP\\QUORVIX.PAR" and batch == 1:
                    self.assertGone(tree, "XP\\HYDTAIL.TXT", "XP\\HYDTEMP")
                if key == "XP\\ZMTEMP.LOG":
                    self.assertIn(b"00000001.PKT", tree.read("XP\\QVX~TEMP.LOG"))
                if batch == 2:
                    self.assertLines(tree.read("XP\\ZMTEMP.LOG"),
                                     batch2_zmtemp("C:\\XP\\MAIL\\", "C:\\XP\\FILES\\", where), "zmtemp.log")

    def test_a_read_only_older_inbound_file_is_kept_under_a_new_name(self):
        # DOS renames a read-only file; only writing and deleting are refused.
        tree = self.session_tree()
        tree.write("XP\\MAIL\\00000001.PKT", b"older packet")
        read_only(tree.path("XP\\MAIL\\00000001.PKT"))
        before = tree.snapshot()
        self.assertExitCodes(self.run_batches(tree, [batch1(), batch2()]), [0, 0])
        self.assertNothingLost(before, tree.snapshot(), PLACED, {
            "XP\\MAIL\\00000001.PK1": b"older packet", "XP\\ZMTEMP.LOG": ANY, "XP\\LOG\\QUORVIX.LOG": ANY,
            "XP\\HYDTEMP": None})

    def test_files_that_outgrow_the_disk(self):
        """A file size limit stands in for a full disk: the write that comes
        up short ends the run with error 39 (tests/dos/test_faults.py
        fills a real FAT disk)."""
        # Each result line is shorter than the line it becomes in zmtemp.log,
        # so HydraCom's log fits and the bridge's does not.
        sent = ["1:line h 100 x x 0 x 0 x x x SENT%04d.PKT" % n for n in range(40)]
        cases = [
            # name, batch #1 list, scenario, activity log, where the received files lie, what else changes
            ("quorvix.par", ["C:\\XP\\OUT\\" + "P" * 190] * 20, SCENARIO, bridge_cases.started(1)[:2], {},
             {"XP\\QUORVIX.PAR": ANY}),
            ("zmtemp.log", BATCH1_LIST, SCENARIO + sent, converting(1), {n: "XP\\HYDTEMP" for n in BATCH1_RECEIVED},
             {"XP\\QUORVIX.PAR": ANY, "XP\\ZMTEMP.LOG": ANY, "XP\\XPTEMP.LOG": ANY, "XP\\QVX~TEMP.LOG": ANY}),
        ]
        for name, batch1_list, scenario, log, where, changes in cases:
            with self.subTest(name):
                tree = self.session_tree(batch1_list=batch1_list, scenario=scenario)
                ignoring_oversized_writes(tree)
                before = tree.snapshot()
                with files_limited_to(2048):
                    result = self.mailer.run(tree, [batch1()])[0]
                self.assertFaultEnd(result, 39)
                self.assertRegex(result.console, r"(?i)Runtime error 039 at .*" + re.escape(name))
                self.assertEqual(session.log_messages(tree.read(LOG)), log + [self.runtime_error(result)])
                self.assertNothingLost(before, tree.snapshot(), where, dict(changes, **{"XP\\LOG\\QUORVIX.LOG": ANY}))
                if name == "quorvix.par":
                    self.assertGone(tree, "XP\\HYDTAIL.TXT", "XP\\HYDTEMP")
                else:
                    self.assertEqual(len(session.text_lines(tree.read("XP\\QVX~TEMP.LOG"))), 42,
                                     "HydraCom's result log is kept whole")


if __name__ == "__main__":
    unittest.main()
