"""QUORVIX CHECK and the messages of a run on DOS (cases in
tests/lib/setup_check_cases.py): the check read in from QUORVIX.EXE, the
swap it finds, with an XMS driver and without room for the swap file."""

import pathlib
import re
import sys
import unittest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "lib"))
import dos_batch  # noqa: E402
import dos_engine  # noqa: E402
import setup_check_cases  # noqa: E402

CANNOT_READ = ("Error: cannot read the setup check from QUORVIX.EXE (it needs DOS 3 or later and the file as it "
               "came, not packed)")


class DosSetupCheck(setup_check_cases.SetupCheckCases, unittest.TestCase):
    form = "dos"

    def test_the_swap_it_finds(self):
        for name, xms, blocked, pattern in [
            ("XMS", True, False, r"OK: swap of \d+ KB: XMS has \d+ KB free, QVX~SWAP\.\$\$\$ fits on the disk$"),
            ("no swap file", False, True, r"Warning: swap of \d+ KB: no XMS driver, QVX~SWAP\.\$\$\$ is a "
                                          r"directory: HydraCom gets less memory"),
        ]:
            with self.subTest(name):
                tree = self.check_tree()
                if blocked:
                    tree.mkdir("XP\\QVX~SWAP.$$$")
                before = tree.snapshot()
                result = self.mailer.run(tree, [["CHECK"]], xms=xms)[0]
                self.assertEqual(tree.snapshot(), before)
                self.assertEqual(result.exit_code, 0, result.console)
                lines = result.console.replace("\r", "").split("\n")
                self.assertItem(lines, pattern)

    def test_before_dos_3_the_check_says_it_cannot_be_read(self):
        # DOS 2 gives a program no path of its own, and the check lies in QUORVIX.EXE.
        tree = self.check_tree()
        before = tree.snapshot()
        dos_engine.run(tree.root, ["cd \\XP", "QUORVIX.EXE CHECK > C:\\_OUT.TXT"]
                       + dos_batch.errorlevel_lines("C:\\_EL.TXT") + ["cd \\"], version="2.11")
        self.assertEqual(tree.snapshot(), before)
        self.assertEqual((tree.read("_EL.TXT") or b"").strip(), b"1")
        self.assertEqual(tree.read("_OUT.TXT"),
                         CANNOT_READ.encode() + b"\r\n")

    def test_a_quorvix_exe_that_lost_its_check(self):
        """What lies behind the load image, cut off (as an executable packer
        would) or changed: the check says it cannot be read, and runs none of it."""
        for name, spoil in [("cut off", lambda exe, image: exe[:image]),
                            ("changed", lambda exe, image: exe[:image] + bytes(len(exe) - image))]:
            with self.subTest(name):
                tree = self.check_tree()
                exe = tree.read("XP\\QUORVIX.EXE")
                pages, last = int.from_bytes(exe[4:6], "little"), int.from_bytes(exe[2:4], "little")
                tree.write("XP\\QUORVIX.EXE", spoil(exe, pages * 512 - (512 - last if last else 0)))
                code, lines = self.check(tree)
                self.assertEqual((code, lines),
                                 (1, [CANNOT_READ]))

    def test_the_memory_reported_is_what_hydracom_gets(self):
        """The check's figure against what the HydraCom stand-in finds when a
        session starts it: its own block (PSP, load image, MINALLOC) and the
        memory control block in front of it, plus the largest block still
        free, as it reports it."""
        tree = self.check_tree()
        tree.write("XP\\BATCH1.LST", ["; nothing to send"])
        tree.write("XP\\HYDSCEN.TXT", ["memory C:\\_MEM.TXT"])
        dos_engine.run(tree.root, ["cd \\XP", "QUORVIX.EXE CHECK > C:\\_CHK.TXT",
                                   "QUORVIX.EXE -c2 -b38400 s @BATCH1.LST > NUL", "cd \\"])
        checked = re.search(rb"HydraCom would get (\d+) KB", tree.read("_CHK.TXT") or b"")
        self.assertIsNotNone(checked, tree.read("_CHK.TXT"))
        left = int((tree.read("_MEM.TXT") or b"0").split()[0])
        header = tree.read("XP\\HYDRACOM.EXE")[:12]
        words = [int.from_bytes(header[i:i + 2], "little") for i in range(0, 12, 2)]
        image = words[2] * 512 - (512 - words[1] if words[1] else 0) - words[4] * 16
        block = 16 + (image + 15) // 16 + words[5]
        expected = (left + block + 1) * 16
        # To a KB either way, and DOSBox's up to 31 paragraphs more for a program.
        self.assertLessEqual(abs(int(checked.group(1)) * 1024 - expected), 2048 + 31 * 16,
                             f"the check says {checked.group(1)} KB, HydraCom got {expected} bytes")


class DosRunMessages(setup_check_cases.RunMessageCases, unittest.TestCase):
    form = "dos"


if __name__ == "__main__":
    unittest.main()
