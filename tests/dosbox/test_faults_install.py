"""INSTALL.EXE on DOS when DOS refuses a move (the cases of
tests/lib/install_fault_cases.py, run as a user would:
INSTALL < ANSWERS.TXT > OUT.TXT), and an installation onto a disk so full
that the backup directory cannot be made.
"""

import pathlib
import re
import shutil
import sys
import tempfile
import unittest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "lib"))
from dos_install import INSTALL, Run, floppy_tree, install_onto_floppy  # noqa: E402
import dos_engine  # noqa: E402
import fat_image  # noqa: E402
import install_cases as cases  # noqa: E402
from install_fault_cases import FAULTS  # noqa: E402
from parallel import run_all  # noqa: E402
import session  # noqa: E402


@unittest.skipUnless(INSTALL.exists(), "the DOS installer is not built")
class DosInstallerFaults(unittest.TestCase):
    def setUp(self):
        self.root = pathlib.Path(tempfile.mkdtemp(prefix="quorvix-dos-install-faults-"))
        self.addCleanup(shutil.rmtree, self.root, ignore_errors=True)

    def test_refused_moves_into_the_backup(self):
        runs = []
        for n, fault in enumerate(FAULTS):
            drive = self.root / str(n)
            drive.mkdir()
            runs.append(Run(fault, drive))
        run_all([run.install for run in runs])
        for run in runs:
            fault = run.case
            with self.subTest(fault.name):
                self.assertIsNotNone(run.output, "no OUT.TXT")
                self.assertRegex(run.output, fault.screen(session.system("dos")))
                self.assertEqual(run.errorlevel, fault.exit_code(session.system("dos")))
                self.assertEqual(cases.readable(run.after), cases.readable(fault.after))

    @unittest.skipUnless(fat_image.have_tools(), "mtools or dosfstools missing")
    def test_no_room_for_the_backup_directory(self):
        # The directory cannot be made; the mailer must not be moved into it,
        # and nothing may be copied. (A directory that does not fit: DOSBox
        # gives error 3, FreeDOS 28, its "disk full"; MS-DOS gives 5.)
        code = {"dosbox": 3, "freedos": 28}[dos_engine.engine()]
        floppy = fat_image.Floppy(self.root)
        cases.lay_out(floppy.staging, {name: data for name, data in cases.BASE_TREE.items()
                                       if name.startswith("XP/")})
        floppy.put_on()
        floppy.fill(keep_clusters=0)
        before = floppy_tree(floppy)
        result, output = install_onto_floppy(self.root / "c", floppy)
        self.assertRegex(output, re.escape(cases.found("A:\\XP\\") + cases.confirm("A:\\XP\\"))
                         + r"(\r\n)?Runtime error %03d at \S[^\r\n]*\.\r\n$" % code)
        self.assertEqual(result.errorlevel, code)
        self.assertEqual(cases.readable(floppy_tree(floppy)), cases.readable(before))


if __name__ == "__main__":
    unittest.main()
