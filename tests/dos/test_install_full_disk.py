"""INSTALL.EXE on DOS onto a floppy that is full or holds a read-only
mailer (a FAT image as drive A:, CrossPoint in A:\\XP, the distribution in
C:\\DIST): the installation completes, or A:\\XP is left exactly as it was.

The disk is filled so that it would run full at each step in turn: making
the backup directory, the mailer's copy, the middle and the last cluster of
the bridge's copy. The installer finds that before anything changes. A disk
that runs full all the same, because a directory needs another cluster for
the new names (which no free-space figure shows), stops the bridge's copy
(A:\XP grows) or a move into the backup (QUORVIX.OLD grows), and everything
is taken back.
"""

import pathlib
import shutil
import sys
import tempfile
import unittest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "lib"))
import dos_engine  # noqa: E402
import dosbox  # noqa: E402
from dos_install import INSTALL, floppy_tree, install_onto_floppy, revive_line, write_yes  # noqa: E402
import fat_image  # noqa: E402
import install_cases as cases  # noqa: E402
from parallel import run_all  # noqa: E402

XP_TREE = {name: data for name, data in cases.BASE_TREE.items() if name.startswith("XP/")}
CLUSTER = fat_image.Floppy.CLUSTER
# The room the installer asks for its journal, which it deletes at the end.
JOURNAL = fat_image.Floppy.clusters(1024)
# The backup directory, revive.bat, the mailer, the bridge and the journal.
NEEDED = 1 + fat_image.Floppy.clusters(len(cases.REVIVE)) + fat_image.Floppy.clusters(len(cases.DIST_MAILER)) \
    + fat_image.Floppy.clusters(len(cases.BRIDGE)) + JOURNAL
XP = "A:\\XP\\"


def no_room(free_clusters):
    return cases.refused(f"not enough room on drive A: for the installation: {NEEDED * CLUSTER} bytes needed, "
                         f"{free_clusters * CLUSTER} bytes free.", "Make room on the drive and run INSTALL again.")


def screen(shown, asked=True):
    """The whole screen text: a refusal comes before the question."""
    return cases.found(XP) + (cases.confirm(XP) if asked else "") + shown


@unittest.skipUnless(INSTALL.exists() and fat_image.have_tools(), "the DOS installer or mtools is missing")
class FullDisk(unittest.TestCase):
    def setUp(self):
        self.root = pathlib.Path(tempfile.mkdtemp(prefix="quorvix-dos-full-"))
        self.addCleanup(shutil.rmtree, self.root, ignore_errors=True)

    def floppy(self, name, tree=XP_TREE, keep_clusters=NEEDED):
        directory = self.root / name
        directory.mkdir()
        floppy = fat_image.Floppy(directory)
        cases.lay_out(floppy.staging, tree)
        floppy.put_on()
        floppy.fill(keep_clusters)
        return floppy

    def install(self, floppy):
        before = floppy_tree(floppy)
        result, output = install_onto_floppy(floppy.directory / "c", floppy)
        return before, result, output, floppy_tree(floppy)

    def test_a_disk_that_would_run_full_at_any_step_is_found_before_anything_changes(self):
        steps = {
            "the backup directory": 0,
            "the mailer's copy": 2,
            "the middle of the bridge's copy": NEEDED // 2,
            "the last cluster of the bridge": NEEDED - 1,
        }
        floppies = {step: self.floppy(str(n), keep_clusters=k) for n, (step, k) in enumerate(steps.items())}
        runs = run_all([lambda f=f: self.install(f) for f in floppies.values()])
        for (step, free), (before, result, output, after) in zip(steps.items(), runs):
            with self.subTest(step):
                self.assertEqual(cases.screen_lines(output), cases.screen_lines(screen(no_room(free), asked=False)))
                self.assertEqual(result.errorlevel, 0)
                self.assertEqual(cases.readable(after), cases.readable(before))

    def test_just_enough_room_installs_and_revive_bat_brings_back_the_disk(self):
        floppy = self.floppy("exact")
        before, result, output, after = self.install(floppy)
        self.assertEqual(cases.screen_lines(output), cases.screen_lines(screen(cases.COMPLETE)))
        self.assertEqual(result.errorlevel, 0)
        self.assertEqual(cases.readable(after), cases.readable(cases.installed(before)))
        self.assertEqual(floppy.free_bytes(), JOURNAL * CLUSTER)
        drive_c = floppy.directory / "c"
        write_yes(drive_c)
        dos_engine.run(drive_c, ["A:", "cd \\XP", revive_line(), "C:"], drives={"A": ("image", floppy.image)})
        self.assertEqual(cases.readable(floppy_tree(floppy)),
                         cases.readable(dict(before, **{"XP/REVIVE.BAT": cases.REVIVE})))

    def test_a_disk_that_runs_full_during_a_copy_is_left_as_it_was(self):
        # A:\XP's one cluster holds 32 entries: ".", "..", and these. Its
        # first new name takes another cluster, so the bridge's last one is
        # missing.
        tree = dict(XP_TREE, **{f"XP/NOTE{n:04d}.TXT": b"" for n in range(32 - 2 - len(XP_TREE) + 1)})
        floppy = self.floppy("growing", tree)
        before, result, output, after = self.install(floppy)
        self.assertEqual(cases.screen_lines(output), cases.screen_lines(screen(cases.COPYING + cases.text(
            "Error: copying quorvix.exe to A:\\XP\\ (DOS error 39).", "Nothing was changed.", "")
            + cases.ABORTED)))
        self.assertEqual(result.errorlevel, 39)
        self.assertEqual(cases.readable(after), cases.readable(before))

    def test_a_disk_that_runs_full_during_the_moves_gets_every_file_back(self):
        # QUORVIX.OLD, there from before, has room for one more name: the
        # parked older program moves in, the next file needs a cluster that
        # the copies took. Both go back where they were.
        tree = dict(XP_TREE, **cases.DEACTIVATED_OLDER, **{"XP/QUORVIX.OLD/": None},
                    **{f"XP/QUORVIX.OLD/NOTE{n:04d}.TXT": b"" for n in range(32 - 2 - 1)})
        floppy = self.floppy("backup", tree, keep_clusters=NEEDED - 1)
        before, result, output, after = self.install(floppy)
        # The refused rename: DOSBox reports each one as 2, FreeDOS a full
        # disk as 28 (MS-DOS: 5).
        code = {"dosbox": 2, "freedos": 28}[dos_engine.engine()]
        self.assertEqual(cases.screen_lines(output), cases.screen_lines(screen(cases.COPYING + cases.text(
            "Deactivated Quorvix found ...  ",
            f"Error: moving A:\\XP\\XP-FM.SAV to A:\\XP\\QUORVIX.OLD\\XP-FM.SAV (DOS error {code}).",
            "Nothing was changed.", "") + cases.ABORTED)))
        self.assertEqual(result.errorlevel, code)
        self.assertEqual(cases.readable(after), cases.readable(before))

    def test_a_read_only_mailer_is_found_before_anything_changes(self):
        # FreeDOS would move it into the backup, and then refuse to delete it
        # there when revive.bat empties the backup.
        floppy = self.floppy("read-only")
        floppy.read_only("XP\\XP-FM.EXE")
        before, result, output, after = self.install(floppy)
        self.assertEqual(cases.screen_lines(output), cases.screen_lines(screen(cases.refused(
            "A:\\XP\\XP-FM.EXE is read-only: REVIVE.BAT could not restore it from the backup.",
            "Run ATTRIB -R A:\\XP\\XP-FM.EXE and then INSTALL again."), asked=False)))
        self.assertEqual(result.errorlevel, 0)
        self.assertEqual(cases.readable(after), cases.readable(before))
        self.assertIn("R", floppy.attributes("XP\\XP-FM.EXE").split(":")[0])


if __name__ == "__main__":
    unittest.main()
