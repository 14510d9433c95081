"""The bridge on DOS: outgoing files that batch #2 did not get through wait in
the hold (cases in tests/lib/hold_cases.py), a batch #2 whose memory cannot
come back after HydraCom, and a hold on a FAT disk that is full."""

import pathlib
import shutil
import sys
import tempfile
import unittest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "lib"))
import fat_image  # noqa: E402
import hold_cases  # noqa: E402
import session  # noqa: E402
from hold_cases import OUTGOING, name_of, result_line  # noqa: E402
from parallel import run_all  # noqa: E402
from session import batch1, batch2  # noqa: E402


class DosHold(hold_cases.HoldCases, unittest.TestCase):
    form = "dos"

    def run_batches(self, tree, batches, **options):
        # Up to seven sessions in one DOS run.
        return super().run_batches(tree, batches, timeout=600, **options)

    def test_a_held_copy_keeps_the_originals_date_and_time(self):
        # DOSBox takes the date and time of a file on a mounted host
        # directory from the host, and keeps none that a program sets.
        if session.system(self.form) == "dosbox":
            self.skipTest("DOSBox keeps no file date set by a program on a mounted directory")
        super().test_a_held_copy_keeps_the_originals_date_and_time()

    def test_a_batch2_that_cannot_come_back_loses_nothing(self):
        """Batch #2's memory comes back damaged (98) or finds no room (97)
        after HydraCom sent the first of two files. The mailer deletes both
        and reads zmtemp.log, which holds nothing of batch #1's. The next run
        settles the hold with the result log that was left: the second file
        waits, the first is not sent again."""
        first, second = OUTGOING[0], OUTGOING[2]
        shell_survives = session.system(self.form) == "dosbox"
        cases = [
            # how batch #2 ends, XMS driver, its exit code
            ("2:damage QVX~SWAP.$$$", False, 98),
            ("2:xms damage", True, 98),
            ("2:hog\r\n2:signal 3", False, 97),
        ]
        trees = []
        for harm, xms, _ in cases:
            tree = self.hold_tree()
            for path, name in (first, second):
                tree.copy_fixture(path, name)
            tree.write("XP\\BATCH1.LST", [first[0], second[0]])
            tree.write("XP\\HYDSCEN.TXT", ["1:line " + result_line("BATCH1.REQ", "X"), "2:line " + result_line(first[0])]
                       + harm.split("\r\n"))
            self.assertExitCodes(self.run_batches(tree, [batch1()], xms=xms), [0])
            trees.append(tree)
        # Where the shell cannot go on after 97, the run waits for its timeout.
        runs = run_all([lambda tree=tree, xms=xms, code=code: self.mailer.run(
            tree, [batch2()], xms=xms, timeout=120 if shell_survives or code == 98 else 12)
            for tree, (_, xms, code) in zip(trees, cases)])
        for tree, (harm, xms, code), results in zip(trees, cases, runs):
            with self.subTest(harm=harm):
                if shell_survives or code == 98:
                    self.assertExitCodes(results, [code])
                else:
                    self.assertIn(results[0].exit_code, (None, code))
                self.assertEqual(tree.read("XP\\ZMTEMP.LOG"), b"", "batch #1's lines are gone")
                for path, _ in (first, second):
                    tree.path(path).unlink()
                tree.write("XP\\HYDSCEN.TXT", ["2:send"])
                self.assertExitCodes(self.run_batches(tree, [batch1("EMPTY.LST"), batch2()]), [0, 0])
                log = self.hold_log(tree)[-1]
                held = f"QVX~HOLD\\1\\{name_of(second[0])}"
                self.assertEqual(log, ["Settling the hold of an unfinished batch #2",
                                       f"Held for the next session: {second[0]} as {held}",
                                       f"Offered again (1 of {hold_cases.HOLD_OFFERS}): {held}",
                                       f"Delivered, deleted from the hold: {held}"])
                self.assertFalse(tree.exists(hold_cases.HOLD))
                self.assertFalse(tree.exists("XP\\QVX~TEMP.LOG"))

    @unittest.skipUnless(fat_image.have_tools(), "mtools or dosfstools missing")
    def test_a_file_that_cannot_be_held(self):
        """CrossPoint's directory on a floppy that has no room for the copy:
        the file is named in the log, nothing of it stays on the disk, and the
        run ends with 96. The programs, the outgoing file and the log stay on C:."""
        tree = self.tree()
        tree.mkdir("XP\\LOG")
        big = bytes(range(256)) * 80  # 20 KB, twenty clusters
        tree.write("XP\\OUT\\BIG.ZIP", big)
        tree.write("XP\\HYDSCEN.TXT", ["2:exit 1"])
        work = tempfile.mkdtemp(prefix="quorvix-floppy-")
        self.addCleanup(shutil.rmtree, work, True)
        floppy = fat_image.Floppy(work)
        staging = session.Tree(floppy.staging)
        staging.write("XP\\XPOINT.CFG", ["LOGDIR=C:\\XP\\LOG"])
        staging.write("XP\\BATCH1.LST", ["C:\\XP\\OUT\\BIG.ZIP"])
        staging.write("XP\\BATCH2.LST", ["A:\\XP\\FILES\\", "-fm:A:\\XP\\MAIL\\"])
        staging.mkdir("XP\\MAIL")
        staging.mkdir("XP\\FILES")
        floppy.put_on()
        options = dict(env={"QUORVIX": "C:\\XP", "HYDSCEN": "C:\\XP\\HYDSCEN.TXT"},
                       drives={"A": ("image", floppy.image)}, before=["A:", "cd \\XP"], after=["C:"])
        self.assertExitCodes(self.mailer.run(tree, [batch1()], **options), [0])
        # Room for the hold's directory, the result log and a little more,
        # never for the copy.
        floppy.fill(5)
        results = self.mailer.run(tree, [batch2()], timeout=300, **options)
        self.assertExitCodes(results, [96])
        self.assertEqual(self.hold_log(tree), [[
            "Error: neither sent nor held: C:\\XP\\OUT\\BIG.ZIP (error 39)"]])
        on_disk = session.Tree(floppy.copy_out())
        self.assertEqual(on_disk.listing("XP\\QVX~HOLD") or {}, {})
        self.assertFalse(on_disk.exists("XP\\QVX~HOLD.$$$"), "no part of the copy is left")
        self.assertEqual(tree.read("XP\\OUT\\BIG.ZIP"), big)


if __name__ == "__main__":
    unittest.main()
