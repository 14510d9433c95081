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
import dos_engine  # noqa: E402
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

    def test_revive_bat_says_what_it_leaves_and_overwrites_nothing_the_backup_does_not_own(self):
        held = {"XP/QVX~HOLD/": None, "XP/QVX~HOLD/0000FFFE.PKT": b"held mail", "XP/QVX~HOLD/NOTES.ZIP": b"zip",
                "XP/QVX~HOLD.LST": b"0000FFFE.PKT 1\r\nNOTES.ZIP 2\r\n", "XP/HYDTEMP/": None,
                "XP/HYDTEMP/BAD-XFER.LOG": b"x", "XP/HYDTEMP/BIG.ZIP": b"half", "XP/QUORVIX.PAR": b"list",
                "XP/QVX~PART.LST": b"000ABCDEFGHIJKLMNOP\r\n"}
        hold = cases.Case("a hold and HYDTEMP", b"y", "", env=cases.XP, setup=held, after=cases.installed)
        active = next(c for c in cases.CASES if c.name == "an active older installation")
        jobs = [(hold, ()), (active, ("echo a new one> what.bat",))]

        def install_then_revive(run, before_lines):
            run.install()
            tree = run.revive(before_lines)
            return tree, (self.root / run.root.name / "REVIVE.OUT").read_bytes().decode("cp437")

        runs = [Run(case, self.drive(f"w{n}")) for n, (case, _) in enumerate(jobs)]
        results = run_all([lambda r=r, b=b: install_then_revive(r, b) for r, (_, b) in zip(runs, jobs)])
        (tree, shown), (kept, kept_shown) = results
        # FreeCOM's output of a batch run by COMMAND /C arrives in the
        # redirected file cut short, or not at all: the words are read on
        # DOSBox, the trees on both.
        words = dos_engine.engine() != "freedos"
        with self.subTest("held mail and HYDTEMP are shown and stay"):
            self.assertEqual(cases.readable(tree), cases.readable(dict(hold.before, **{"XP/REVIVE.BAT": cases.REVIVE})))
            lines = [line.strip() for line in shown.splitlines()]
            for line in ["Warning: QVX~HOLD\\ holds outgoing mail that the mailer has already deleted",
                         "into the outbound directory, or keep Quorvix (run INSTALL again). They are:",
                         "Warning: HYDTEMP\\ holds files that HydraCom received and Quorvix did not",
                         "Quorvix removed.", "Files of Quorvix that may now be deleted:",
                         "QVX~HOLD\\ and QVX~HOLD.LST, once the held mail is back in the outbound",
                         "HYDTEMP\\", "QVX~PART.LST", "QUORVIX.PAR", "REVIVE.BAT"]:
                if words:
                    self.assertIn(line, lines)
            if words:
                # DIR shows what the hold and HYDTEMP hold, each shell in its own layout.
                self.assertIn("0000FFFE", shown)
                self.assertIn("BAD-XFER", shown)
                self.assertLess(shown.index("QVX~HOLD\\ holds"), shown.index("Quorvix removed."))
        with self.subTest("a name taken since the installation keeps its file and the backup's"):
            expected = dict(active.before, **{"XP/REVIVE.BAT": cases.REVIVE, "XP/WHAT.BAT": b"a new one\r\n",
                                              "XP/QUORVIX.OLD/": None,
                                              "XP/QUORVIX.OLD/WHAT.BAT": active.before["XP/WHAT.BAT"]})
            self.assertEqual(cases.readable(kept), cases.readable(expected))
            if words:
                self.assertIn("QUORVIX.OLD\\ still holds files that were not put back, because a file of", kept_shown)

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
