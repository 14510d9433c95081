"""The bridge on DOS: outgoing files that batch #2 did not get through wait in
the hold (cases in tests/lib/hold_cases.py), and a hold on a FAT disk that is
full."""

import pathlib
import shutil
import sys
import tempfile
import unittest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "lib"))
import fat_image  # noqa: E402
import hold_cases  # noqa: E402
import session  # noqa: E402
from session import batch1, batch2  # noqa: E402


class DosHold(hold_cases.HoldCases, unittest.TestCase):
    form = "dos"

    def run_batches(self, tree, batches, **options):
        # Up to seven sessions in one DOS run.
        return super().run_batches(tree, batches, timeout=600, **options)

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
