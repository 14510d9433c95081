"""INSTALL.EXE on DOS when DOS refuses a move (the cases of
tests/e2e/test_faults_install.py, run as a user would:
INSTALL < ANSWERS.TXT > OUT.TXT), and an installation onto a disk so full
that the backup directory cannot be made.
"""

import pathlib
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent / "lib"))
from build_paths import load_module  # noqa: E402
import dosbox  # noqa: E402
import session  # noqa: E402


faults = load_module("install_fault_cases", HERE.parent / "e2e" / "test_faults_install.py")
dos_install = load_module("dos_install_cases", HERE / "test_install.py")
cases = faults.cases


@unittest.skipUnless(dos_install.INSTALL.exists(), "the DOS installer is not built")
class DosInstallerFaults(unittest.TestCase):
    def setUp(self):
        self.root = pathlib.Path(tempfile.mkdtemp(prefix="quorvix-dos-install-faults-"))
        self.addCleanup(shutil.rmtree, self.root, ignore_errors=True)

    def test_refused_moves_into_the_backup(self):
        runs = []
        for n, fault in enumerate(faults.FAULTS):
            drive = self.root / str(n)
            drive.mkdir()
            runs.append(dos_install.Run(fault, drive))
        dos_install.run_all([run.install for run in runs])
        for run in runs:
            fault = run.case
            with self.subTest(fault.name):
                self.assertIsNotNone(run.output, "no OUT.TXT")
                self.assertRegex(run.output, fault.screen(session.system("dos")))
                self.assertEqual(run.errorlevel, fault.exit_code(session.system("dos")))
                self.assertEqual(cases.readable(run.after), cases.readable(fault.after))


    @unittest.skipUnless(shutil.which("mcopy") and pathlib.Path(dos_install.MKFS).exists(),
                         "mtools or dosfstools missing")
    def test_no_room_for_the_backup_directory(self):
        # The directory cannot be made; the mailer must not be moved into it,
        # and nothing may be copied. (A directory that does not fit: DOSBox
        # gives error 3, FreeDOS 28, its "disk full"; MS-DOS gives 5.)
        code = {"dosbox": 3, "freedos": 28}[dosbox.engine()]
        xp = {name: data for name, data in cases.BASE_TREE.items() if name.startswith("XP/")}
        image = self.root / "A.IMG"
        dos_install.nearly_full_floppy(image, xp, free_bytes=0)
        # Whatever the estimate left free goes too.
        listing = subprocess.run(["mdir", "-i", str(image), "::"], check=True, capture_output=True,
                                 env=dos_install.MTOOLS_ENV).stdout.decode()
        free = int(re.search(r"([\d ]+) bytes free", listing).group(1).replace(" ", ""))
        if free:
            rest = self.root / "REST.BIN"
            rest.write_bytes(bytes(free))
            subprocess.run(["mcopy", "-i", str(image), str(rest), "::REST.BIN"], check=True,
                           capture_output=True, env=dos_install.MTOOLS_ENV)
        drive_c = self.root / "c"
        cases.lay_out(drive_c, {n: d for n, d in cases.BASE_TREE.items() if n.startswith("DIST/")})
        shutil.copy(dos_install.INSTALL, drive_c / "DIST" / "INSTALL.EXE")
        (drive_c / "ANSWERS.TXT").write_bytes(b"y")
        before = dos_install.floppy_tree(image)
        result = dosbox.run(drive_c, ["set XP=a:\\xp", "cd \\DIST", "INSTALL < \\ANSWERS.TXT > \\OUT.TXT", "cd \\"],
                            drives={"A": ("image", image)})
        output = dosbox.find_case_insensitive(drive_c, "OUT.TXT").read_bytes().decode("cp437")
        self.assertRegex(output, re.escape(cases.found("A:\\XP\\") + cases.confirm("A:\\XP\\"))
                         + r"(\r\n)?Runtime error %03d at \S[^\r\n]*\.\r\n$" % code)
        self.assertEqual(result.errorlevel, code)
        self.assertEqual(cases.readable(dos_install.floppy_tree(image)), cases.readable(before))


if __name__ == "__main__":
    unittest.main()
