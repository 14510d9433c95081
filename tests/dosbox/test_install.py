"""INSTALL.EXE on DOS: the dialogues of tests/lib/install_cases.py, run as a user
would (INSTALL < ANSWERS.TXT > OUT.TXT in the unpacked distribution), then
the revive.bat that an installation wrote, run in the CrossPoint directory,
which must bring back the tree as it was before.
"""

import os
import pathlib
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent / "lib"))
import dosbox  # noqa: E402
import install_cases as cases  # noqa: E402
from parallel import run_all  # noqa: E402

INSTALL = dosbox.dos_program("INSTALL.EXE")
SCRDUMP = dosbox.dos_program("SCRDUMP.EXE")


def dos_path(relative):
    return "\\" + relative.replace("/", "\\")


def install_lines(case):
    return [f"set {name}={value}" for name, value in case.env.items()] + [
        "cd " + dos_path(case.cwd),
        "INSTALL < \\ANSWERS.TXT > \\OUT.TXT",
        "cd \\",  # the errorlevel file is written in the root; cd leaves the errorlevel alone
    ]


class Run:
    """One case under DOSBox, in a drive C: of its own."""

    def __init__(self, case, root):
        self.case = case
        self.root = root
        self.skip = {case.cwd + "/INSTALL.EXE"}
        cases.lay_out(root, case.before)
        shutil.copy(INSTALL, root / case.cwd / "INSTALL.EXE")
        (root / "ANSWERS.TXT").write_bytes(case.answers)

    def install(self, extra_lines=()):
        result = dosbox.run(self.root, install_lines(self.case) + list(extra_lines))
        out = dosbox.find_case_insensitive(self.root, "OUT.TXT")
        self.output = out.read_bytes().decode("cp437") if out else None
        self.errorlevel = result.errorlevel
        self.after = cases.snapshot(self.root, self.skip)
        return self

    def revive(self, before_lines=(), cwd="XP", script="REVIVE.BAT"):
        """Runs Script (revive.bat) in C:\\Cwd (after Before_lines there); the
        tree afterwards."""
        write_yes(self.root)
        dosbox.run(self.root, ["cd " + dos_path(cwd)] + list(before_lines)
                   + [revive_line(script) + " > \\REVIVE.OUT", "cd \\"])
        return cases.snapshot(self.root, self.skip)


def revive_line(script="REVIVE.BAT"):
    """The batch line that runs Script. MS-DOS's and FreeDOS's shell ask "Are
    you sure (Y/N)?" before revive.bat empties QUORVIX.OLD; the answer comes
    from C:\\YES.TXT. (DOSBox's shell does not ask.)"""
    return f"%COMSPEC% /C {script} < C:\\YES.TXT"


def write_yes(drive_c):
    (pathlib.Path(drive_c) / "YES.TXT").write_bytes(b"Y\r\n")


MKFS = shutil.which("mkfs.fat") or "/usr/sbin/mkfs.fat"
MTOOLS_ENV = dict(os.environ, MTOOLS_SKIP_CHECK="1")


def nearly_full_floppy(image, tree, free_bytes):
    """A 360 KB FAT image holding Tree and a filler that leaves Free_bytes."""
    subprocess.run([MKFS, "-C", "-F", "12", str(image), "360"], check=True, capture_output=True)
    staging = pathlib.Path(str(image) + ".d")
    cases.lay_out(staging, tree)
    free = 362496 - 3072  # a fresh 360 KB image: 359424 bytes for files
    for name in sorted(tree):
        if name.endswith("/"):
            free -= 1024  # a directory takes a cluster
        else:
            free -= -(-len(tree[name]) // 1024) * 1024
    (staging / "FILLER.BIN").write_bytes(bytes(free - free_bytes))
    subprocess.run(["mcopy", "-s", "-i", str(image)] + [str(p) for p in sorted(staging.iterdir())] + ["::"],
                   check=True, capture_output=True, env=MTOOLS_ENV)
    shutil.rmtree(staging)


def floppy_tree(image):
    """The directories and files on the image, as snapshot() gives them."""
    staging = pathlib.Path(str(image) + ".out")
    shutil.rmtree(staging, ignore_errors=True)
    staging.mkdir()
    subprocess.run(["mcopy", "-s", "-n", "-i", str(image), "::*", str(staging)],
                   check=True, capture_output=True, env=MTOOLS_ENV)
    tree = cases.snapshot(staging)
    shutil.rmtree(staging)
    return tree


@unittest.skipUnless(INSTALL.exists(), "the DOS installer is not built")
class DosInstaller(unittest.TestCase):
    def setUp(self):
        self.root = pathlib.Path(tempfile.mkdtemp(prefix="quorvix-dos-install-"))
        self.addCleanup(shutil.rmtree, self.root, ignore_errors=True)

    def drive(self, name):
        path = self.root / name
        path.mkdir()
        return path

    def test_dialogues_and_their_effect_on_the_disk(self):
        runs = [Run(case, self.drive(str(n))) for n, case in enumerate(cases.CASES)]
        run_all([run.install for run in runs])
        for run in runs:
            with self.subTest(run.case.name):
                self.assertIsNotNone(run.output, "no OUT.TXT")
                self.assertEqual(cases.screen_lines(run.output), cases.screen_lines(run.case.screen))
                self.assertEqual(run.errorlevel, run.case.exit_code)
                self.assertEqual(cases.readable(run.after),
                                 cases.readable(run.case.after))

    def test_revive_bat_brings_back_the_state_before_the_installation(self):
        jobs = []
        for n, case in enumerate(c for c in cases.CASES if c.revive):
            jobs.append((case.name, Run(case, self.drive(f"r{n}")), ()))
        # With the bridge deleted by hand, revive.bat brings back only the mailer.
        fresh = next(c for c in cases.CASES if c.name == "fresh installation")
        jobs.append(("bridge deleted before revive", Run(fresh, self.drive("deleted")), ("del QUORVIX.EXE",)))

        def install_then_revive(run, before_lines):
            # Run from the distribution directory first, as the installer's
            # hint "Run C:\\XP\\REVIVE.BAT" invites: it must change nothing,
            # neither there nor in CrossPoint's directory.
            run.install()
            elsewhere = run.revive(cwd=run.case.cwd, script="C:\\XP\\REVIVE.BAT")
            revived = run.revive(before_lines)
            # A second run finds no backup and leaves CrossPoint's mailer alone.
            return elsewhere, revived, run.revive()

        results = run_all([lambda r=run, b=lines: install_then_revive(r, b) for _, run, lines in jobs])
        for (name, run, _), (elsewhere, tree, again) in zip(jobs, results):
            with self.subTest(name):
                self.assertEqual(run.errorlevel, 0)
                self.assertEqual(cases.readable(run.after),
                                 cases.readable(run.case.after))
                self.assertEqual(cases.readable(elsewhere), cases.readable(run.case.after), "run elsewhere")
                expected = dict(run.case.before, **{"XP/REVIVE.BAT": cases.REVIVE})
                self.assertEqual(cases.readable(tree), cases.readable(expected))
                self.assertEqual(cases.readable(again), cases.readable(expected), "run a second time")

    @unittest.skipUnless(shutil.which("mcopy") and os.path.exists(MKFS), "mtools or dosfstools missing")
    def test_a_full_disk_stops_the_copy_and_revive_bat_brings_the_mailer_back(self):
        xp = {name: data for name, data in cases.BASE_TREE.items() if name.startswith("XP/")}
        xp.pop("XP/HYDRACOM.EXE")
        image = self.root / "A.IMG"
        nearly_full_floppy(image, xp, free_bytes=20 * 1024)
        drive_c = self.drive("c")
        dist = {name: data for name, data in cases.BASE_TREE.items() if name.startswith("DIST/")}
        cases.lay_out(drive_c, dist)
        shutil.copy(INSTALL, drive_c / "DIST" / "INSTALL.EXE")
        (drive_c / "ANSWERS.TXT").write_bytes(b"y")
        floppy = {"A": ("image", image)}

        result = dosbox.run(drive_c, ["set XP=a:\\xp", "cd \\DIST", "INSTALL < \\ANSWERS.TXT > \\OUT.TXT", "cd \\"],
                            drives=floppy)
        output = dosbox.find_case_insensitive(drive_c, "OUT.TXT").read_bytes().decode("cp437")
        self.assertEqual(cases.screen_lines(output), cases.screen_lines(
            cases.found("A:\\XP\\") + cases.confirm("A:\\XP\\", hydracom=False)
            + cases.text("Copying xp-fm.exe", "Copying quorvix.exe",
                         "Runtime error 039 at CopyToTarget/write A:\\XP\\quorvix.exe.")))
        self.assertEqual(result.errorlevel, 39)
        after = floppy_tree(image)
        # The mailer is in the backup and the script that brings it back is there.
        self.assertEqual(after["XP/QUORVIX.OLD/XP-FM.EXE"], cases.CROSSPOINT_MAILER)
        self.assertEqual(after["XP/REVIVE.BAT"], cases.REVIVE)
        self.assertLess(len(after["XP/QUORVIX.EXE"]), len(cases.BRIDGE))

        write_yes(drive_c)
        dosbox.run(drive_c, ["A:", "cd \\XP", revive_line(), "C:"], drives=floppy)
        revived = floppy_tree(image)
        self.assertEqual(cases.readable(revived), cases.readable(dict(xp, **{"XP/REVIVE.BAT": cases.REVIVE})))

    @unittest.skipUnless(SCRDUMP.exists(), "SCRDUMP.EXE is not built")
    def test_title_in_white_on_blue_and_the_prompt_written_over_the_old_answer(self):
        case = next(c for c in cases.CASES if c.name == "a wrong answer asks again")
        run = Run(case, self.root)
        shutil.copy(SCRDUMP, self.root / "SCRDUMP.EXE")
        run.install(["\\SCRDUMP \\SCREEN.BIN"])
        cells = dosbox.find_case_insensitive(self.root, "SCREEN.BIN").read_bytes()
        rows = [row.rstrip() for row in dosbox.screen_text(cells)]
        attributes = [cells[r * 160 + 1:(r + 1) * 160:2] for r in range(25)]
        title = cases.TITLE
        self.assertEqual(rows[0], title)
        self.assertEqual(set(attributes[0][:len(title)]), {0x1F})
        self.assertEqual(set(attributes[0][len(title):]) | set(attributes[1]) | set(attributes[2]), {0x07})
        self.assertEqual(rows[2], "Path to CrossPoint: c:\\xp\\here")
        self.assertEqual(rows[4], "A copy of the original Fido-Mailer will be stored in the directory")


if __name__ == "__main__":
    unittest.main()
