"""The installer's dialogues and what they do to the disk, on the host build
(the cases in tests/lib/install_cases.py)."""

import pathlib
import shutil
import sys
import tempfile
import unittest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "lib"))
import install_cases as cases  # noqa: E402
from install_cases import CASES, INSTALL, TITLE, lay_out, readable, run_host, screen_lines, snapshot  # noqa: E402


@unittest.skipUnless(INSTALL.exists(), "the host installer is not built")
class HostInstaller(unittest.TestCase):
    def setUp(self):
        self.root = pathlib.Path(tempfile.mkdtemp(prefix="quorvix-install-"))
        self.addCleanup(shutil.rmtree, self.root, ignore_errors=True)

    def test_dialogues_and_their_effect_on_the_disk(self):
        for case in CASES:
            with self.subTest(case.name):
                root = self.root / str(CASES.index(case))
                lay_out(root, case.before)
                code, output = run_host(root, case)
                self.assertEqual(screen_lines(output), screen_lines(case.screen))
                self.assertEqual(code, case.exit_code)
                self.assertEqual(readable(snapshot(root)), readable(case.after))

    def test_a_read_only_file_that_would_move_stops_before_anything_changes(self):
        for name, setup in [("XP-FM.EXE", {}), ("QUOROFF.EXE", cases.DEACTIVATED_OLDER)]:
            with self.subTest(name):
                case = cases.Case(name, b"y", "", env=cases.XP, setup=setup)
                root = self.root / name
                lay_out(root, case.before)
                (root / "XP" / name).chmod(0o444)
                code, output = run_host(root, case)
                self.assertEqual(screen_lines(output), screen_lines(
                    cases.found("C:\\XP\\") + cases.refused(
                        f"C:\\XP\\{name} is read-only: REVIVE.BAT could not restore it from the backup.",
                        f"Run ATTRIB -R C:\\XP\\{name} and then INSTALL again.")))
                self.assertEqual(code, 0)
                self.assertEqual(readable(snapshot(root)), readable(case.before))

    def test_title_in_white_on_blue_and_the_prompt_written_over_the_old_answer(self):
        case = next(c for c in CASES if c.name == "a wrong answer asks again")
        lay_out(self.root, case.before)
        dump = self.root / "SCREEN.BIN"
        code, _ = run_host(self.root, case, {"DOSSCREEN": str(dump)})
        self.assertEqual(code, 0)
        cells = dump.read_bytes()
        rows = [bytes(cells[r * 160:(r + 1) * 160:2]).decode("cp437").rstrip() for r in range(25)]
        attributes = [cells[r * 160 + 1:(r + 1) * 160:2] for r in range(25)]
        self.assertEqual(rows[0], TITLE)
        self.assertEqual(set(attributes[0][:len(TITLE)]), {0x1F})
        self.assertEqual(set(attributes[0][len(TITLE):]) | set(attributes[1]) | set(attributes[2]), {0x07})
        # The second prompt stands on row 3 again, over the first answer,
        # and the reason the first was not taken stays below it.
        self.assertEqual(rows[2], "Path to CrossPoint: c:\\xp\\here")
        self.assertEqual(rows[3], "There is no XP.EXE in C:\\NOWHERE\\: type the directory CrossPoint is in.")
        self.assertEqual(rows[4], "A copy of the original Fido-Mailer will be stored in the directory")


if __name__ == "__main__":
    unittest.main()
