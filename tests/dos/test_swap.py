"""The bridge swaps itself out while HydraCom runs (platform/dos/dos_swap*.*):
to extended memory when DOS has an XMS driver, else to QVX~SWAP.$$$ in the
CrossPoint directory. Here HydraCom (the stand-in) gets in its way: the swap
file cannot be written, the copy comes back damaged or short, HydraCom stays
resident behind the bridge or takes all memory. Every run must end as the
manual says, and no received file may be lost."""

import pathlib
import re
import shutil
import sys
import unittest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "lib"))
import bridge_cases  # noqa: E402
import build_paths  # noqa: E402
import dos_engine  # noqa: E402
import session  # noqa: E402
from bridge_cases import LOG, simple_tree  # noqa: E402
from parallel import run_all  # noqa: E402
from session import batch1, batch2, tail  # noqa: E402

SWAP_FILE = "XP\\QVX~SWAP.$$$"
RECEIVED = "1:recv NEWS.TXT NEWS.TXT"


def unstamped(tree):
    """The tree's snapshot with the date and time stamps taken out."""
    stamp = session.STAMP.encode()
    return {name: data if data is None else re.sub(stamp, b"{T}", data)
            for name, data in tree.snapshot().items()}


def two_batch_tree(case, scenario):
    tree = simple_tree(case)
    tree.mkdir("XP\\FILES")
    tree.write("XP\\BATCH2.LST", ["C:\\XP\\FILES\\"])
    # The list's file goes out in batch #2, so that nothing is held.
    tree.write("XP\\HYDSCEN.TXT", scenario + ["2:send"])
    return tree


class XmsSessions(bridge_cases.SessionCases, unittest.TestCase):
    """Whole sessions with an XMS driver: the bridge waits in extended memory."""

    form = "dos"

    def run_batches(self, tree, batches, **options):
        return super().run_batches(tree, batches, xms=True, **options)


class SwapTroubles(bridge_cases.Base, unittest.TestCase):
    form = "dos"

    def test_every_vector_left_in_freed_memory_is_as_before_afterwards(self):
        # HydraCom leaves INT 1Ch, 21h and 60h on its freed memory. The stub
        # sets the first two back itself; INT 60h, which it does not keep, is
        # parked until the bridge's memory is back and then set back from the
        # whole table: after the run each one is what it was before, whether
        # the bridge waited on disk, in XMS or did not swap at all.
        for swap, xms in (("disk", False), ("XMS", True), ("none", False)):
            with self.subTest(swap=swap):
                tree = session.lay_out("dos")
                self.addCleanup(shutil.rmtree, tree.root, True)
                tree.mkdir("XP\\LOG")
                if swap == "none":
                    tree.mkdir(SWAP_FILE)
                shutil.copyfile(build_paths.dos_program("DOSPROBE.EXE"), tree.path("DOSPROBE.EXE"))
                tree.write("XP\\BATCH1.LST", ["; nothing to send"])
                tree.write("XP\\HYDSCEN.TXT", ["vectors"])
                probe = "C:\\DOSPROBE.EXE int,1C int,21 int,60"
                result = dos_engine.run(tree.root, [
                    "cd \\XP",
                    f"{probe} > C:\\_BEFORE.TXT",
                    "QUORVIX.EXE -c2 -b38400 s @BATCH1.LST > NUL",
                    f"{probe} > C:\\_AFTER.TXT",
                    "cd \\",
                ], xms=xms)
                self.assertFalse(result.timed_out, dos_engine.engine() + " hung")
                before = tree.read("_BEFORE.TXT")
                self.assertEqual(len((before or b"").split(b"\r\n")), 4, before)
                self.assertEqual(tree.read("_AFTER.TXT"), before)
                messages = session.log_messages(tree.read(LOG))
                self.assertIn("Interrupt vectors set back after HydraCom: 1Ch 21h 60h", messages)
                self.assertEqual(session.SWAP_REFUSED in messages, swap == "none")

    def test_no_swap_file_runs_hydracom_with_less_memory(self):
        # A directory of the swap file's name: it cannot be created. The run
        # goes on as without swapping, and says so in the log.
        tree = two_batch_tree(self, [RECEIVED])
        tree.mkdir(SWAP_FILE)
        results = self.run_batches(tree, [batch1(), batch2()])
        self.assertExitCodes(results, [0, 0])
        self.assertLog(tree, session.batch_messages(1, tail(send=""), swap_refused=True) +
                       session.batch_messages(2, tail(), swap_refused=True))
        self.assertTrue(tree.path(SWAP_FILE).is_dir())

    def test_a_damaged_or_short_copy_ends_the_run_with_98(self):
        cases = [
            # scenario, XMS driver
            ("damage QVX~SWAP.$$$", False),
            ("truncate QVX~SWAP.$$$", False),
            ("xms damage", True),
            ("xms shrink", True),
        ]
        for harm, xms in cases:
            with self.subTest(harm=harm):
                tree = simple_tree(self)
                tree.write("XP\\HYDSCEN.TXT", [RECEIVED, harm])
                results = self.run_batches(tree, [batch1()], xms=xms)
                self.assertExitCodes(results, [98])
                self.assertIn("Error: Quorvix's memory came back damaged from QVX~SWAP.$$$ or extended\r\n"
                              "memory. The received files are kept in HYDTEMP.\r\n", results[0].console)
                self.assertEqual(tree.read("XP\\HYDTEMP\\NEWS.TXT"), tree.read("XP\\NEWS.TXT"))
                self.assertGone(tree, SWAP_FILE, "XP\\XPTEMP.LOG")
                # The log ends where HydraCom started.
                self.assertLog(tree, session.batch_messages(1, tail(send=""))[:4])

    def test_hydracom_left_resident_behind_the_bridge(self):
        # HydraCom keeps memory right behind the stub: the bridge comes back
        # in another block and finishes both batches as always, from either
        # swap, leaving the tree as a session in which HydraCom ended plainly.
        # With "interrupt" a Ctrl-Break and a critical error arrive while the
        # image is still out: the stub's own handlers must take them. A
        # resident end with code 0 is a finished session.
        plain = two_batch_tree(self, [RECEIVED])
        self.assertExitCodes(self.run_batches(plain, [batch1(), batch2()]), [0, 0])
        for resident in (["1:signal 0"], ["1:interrupt", "1:signal 0"]):
            for xms in (False, True):
                with self.subTest(resident=resident, xms=xms):
                    tree = two_batch_tree(self, [RECEIVED] + resident)
                    results = self.run_batches(tree, [batch1(), batch2()], xms=xms)
                    self.assertExitCodes(results, [0, 0])
                    messages = session.log_messages(tree.read(LOG))
                    self.assertEqual(messages[4], f"Errorlevel: {0x300}")
                    self.assertEqual(messages, session.batch_messages(1, tail(send=""), status=0x300) +
                                     session.batch_messages(2, tail()))
                    expected = unstamped(plain)
                    for name in (LOG, "XP\\HYDSCEN.TXT"):
                        expected[name] = unstamped(tree)[name]
                    self.assertEqual(unstamped(tree), expected)
                    if "1:interrupt" in resident:
                        self.assertEqual(tree.read("_INTR.TXT"), b"\x03", "the stub's answer: fail")

    def test_no_memory_to_come_back_ends_the_run_with_97(self):
        # On FreeDOS, as on MS-DOS, the shell itself needs memory to go on,
        # and the resident HydraCom left it no more than the bridge's stub
        # gives back at its end: whether the run comes back to the batch
        # depends on that, and the disk tells the rest.
        shell_survives = session.system(self.form) == "dosbox"
        trees = {}
        for xms in (False, True):
            trees[xms] = simple_tree(self)
            trees[xms].write("XP\\HYDSCEN.TXT", [RECEIVED, "hog", "signal 3"])
        # Where the shell cannot go on, each run waits for its timeout: both
        # at once, and no longer than a run that works takes many times over.
        runs = run_all([lambda xms=xms: self.mailer.run(trees[xms], [batch1()], xms=xms,
                                                        timeout=120 if shell_survives else 12)
                        for xms in (False, True)])
        for xms, results in zip((False, True), runs):
            with self.subTest(xms=xms):
                tree = trees[xms]
                if shell_survives:
                    self.assertExitCodes(results, [97])
                else:
                    self.assertIn(results[0].exit_code, (None, 97))
                self.assertIn("Error: no memory to load Quorvix back after HydraCom: a program that\r\n"
                              "HydraCom started stays resident. The received files are kept in HYDTEMP.\r\n", results[0].console)
                self.assertEqual(tree.read("XP\\HYDTEMP\\NEWS.TXT"), tree.read("XP\\NEWS.TXT"))
                self.assertGone(tree, SWAP_FILE)
                self.assertLog(tree, session.batch_messages(1, tail(send=""))[:4])


if __name__ == "__main__":
    unittest.main()
