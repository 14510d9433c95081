"""INSTALL.EXE on DOS: the dialogues of tests/lib/install_cases.py, run as a user
would (INSTALL < ANSWERS.TXT > OUT.TXT in the unpacked distribution), then
the revive.bat that an installation wrote, run in the CrossPoint directory,
which must bring back the tree as it was before.
"""

import pathlib
import shutil
import sys
import tempfile
import unittest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "lib"))
import dos_batch  # noqa: E402
from dos_install import INSTALL, SCRDUMP, Run  # noqa: E402
import install_cases as cases  # noqa: E402
from parallel import run_all  # noqa: E402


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

    @unittest.skipUnless(SCRDUMP.exists(), "SCRDUMP.EXE is not built")
    def test_title_in_white_on_blue_and_the_prompt_written_over_the_old_answer(self):
        case = next(c for c in cases.CASES if c.name == "a wrong answer asks again")
        run = Run(case, self.root)
        shutil.copy(SCRDUMP, self.root / "SCRDUMP.EXE")
        run.install(["\\SCRDUMP \\SCREEN.BIN"])
        cells = dos_batch.find_case_insensitive(self.root, "SCREEN.BIN").read_bytes()
        rows = [row.rstrip() for row in dos_batch.screen_text(cells)]
        attributes = [cells[r * 160 + 1:(r + 1) * 160:2] for r in range(25)]
        title = cases.TITLE
        self.assertEqual(rows[0], title)
        self.assertEqual(set(attributes[0][:len(title)]), {0x1F})
        self.assertEqual(set(attributes[0][len(title):]) | set(attributes[1]) | set(attributes[2]), {0x07})
        self.assertEqual(rows[2], "Path to CrossPoint: c:\\xp\\here")
        self.assertEqual(rows[4], "A copy of the original Fido-Mailer will be stored in the directory")


if __name__ == "__main__":
    unittest.main()
