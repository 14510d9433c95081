"""INSTALL.EXE on DOS cut off by a power loss: the emulator is stopped when a
chosen file appears (tests/lib/power_cut.py), a few points of every stage
of each installation of tests/lib/install_fault_cases.py; then INSTALL run
again ends in a complete installation, and revive.bat, where the cut-off run
left one, in the state before. revive.bat cut off in turn is run again.
(Every change of the installation in turn: tests/host/test_install_power_loss.py.)
"""

import pathlib
import shutil
import sys
import tempfile
import unittest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "lib"))
import dos_engine  # noqa: E402
from dos_install import INSTALL, Run, install_lines, revive_line, write_yes  # noqa: E402
import install_cases as cases  # noqa: E402
from install_fault_cases import POWER_CASES, differences, stage, without_script  # noqa: E402
from parallel import run_all  # noqa: E402
import power_cut  # noqa: E402


def revive(drive):
    """Runs the revive.bat in C:\\XP; the tree afterwards."""
    write_yes(drive)
    dos_engine.run(drive, ["cd \\XP", revive_line() + " > \\REVIVE.OUT", "cd \\"])
    return cases.snapshot(drive, {"DIST/INSTALL.EXE"})


@unittest.skipUnless(INSTALL.exists(), "the DOS installer is not built")
class PowerLoss(unittest.TestCase):
    def setUp(self):
        self.root = pathlib.Path(tempfile.mkdtemp(prefix="quorvix-dos-power-"))
        self.addCleanup(shutil.rmtree, self.root, ignore_errors=True)

    def test_install_again_or_revive_bat_after_install_was_cut_off(self):
        jobs = [(case, watch) for case in POWER_CASES for watch in case.watch]

        def cut_and_recover(n, case, watch):
            drive = self.root / f"{n}"
            drive.mkdir()
            Run(case, drive)  # lays out the drive, INSTALL.EXE and the answers
            stopped = power_cut.run(drive, install_lines(case.env, case.cwd), watch)
            cut = cases.snapshot(drive, {"DIST/INSTALL.EXE"})
            revived = None
            if "XP/REVIVE.BAT" in cut:
                copy = self.root / f"{n}r"
                shutil.copytree(drive, copy)
                revived = revive(copy)
            dos_engine.run(drive, install_lines(case.env, case.cwd))
            return stopped, cut, revived, cases.snapshot(drive, {"DIST/INSTALL.EXE"})

        results = run_all([lambda n=n, c=c, w=w: cut_and_recover(n, c, w) for n, (c, w) in enumerate(jobs)])
        for (case, watch), (stopped, cut, revived, installed) in zip(jobs, results):
            where = f"{case.name}, stopped at {watch}" if stopped else f"{case.name}, not stopped"
            with self.subTest(where):
                print(f"{where}: {stage(cut) or 'nothing'}", file=sys.stderr)
                if stopped == power_cut.TORN:
                    # Every attempt caught DOS between the two directory
                    # writes of one move: no cut between INSTALL's operations.
                    self.skipTest("every cut tore one DOS operation in two")
                self.assertEqual(cases.readable(installed), cases.readable(case.complete), "INSTALL again")
                if revived is not None:
                    self.assertEqual(differences(without_script(revived), without_script(case.before)), [],
                                     "revive.bat")
                    self.assertIn("XP/REVIVE.BAT", revived)

    def test_revive_bat_cut_off_is_run_again(self):
        case = next(c for c in POWER_CASES if c.name == "over an active older installation")
        watches = ["XP/QUORVIX.OLD/XP-FM.EX~", "XP/PDZM.EXE", "XP/HYDRA.FLG", "XP/WHAT.BAT"]

        def cut_revive(n, watch):
            drive = self.root / f"revive{n}"
            drive.mkdir()
            run = Run(case, drive)
            run.install()
            write_yes(drive)
            stopped = power_cut.run(drive, ["cd \\XP", revive_line() + " > \\REVIVE.OUT", "cd \\"], watch)
            return stopped, revive(drive)

        for watch, (stopped, tree) in zip(watches, run_all([lambda n=n, w=w: cut_revive(n, w)
                                                            for n, w in enumerate(watches)])):
            with self.subTest(watch):
                print(f"revive.bat {'stopped at ' + watch if stopped else 'not stopped'}", file=sys.stderr)
                if stopped == power_cut.TORN:
                    self.skipTest("every cut tore one DOS operation in two")
                self.assertEqual(cases.readable(tree), cases.readable(dict(case.before, **{"XP/REVIVE.BAT": cases.REVIVE})))


if __name__ == "__main__":
    unittest.main()
