"""The bridge on DOS: banner, configuration, activity log (cases in
tests/lib/bridge_cases.py), and what it leaves on the screen."""

import pathlib
import shutil
import sys
import unittest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "lib"))
import bridge_cases  # noqa: E402
import build_paths  # noqa: E402
import dos_batch  # noqa: E402
import dos_engine  # noqa: E402
import session  # noqa: E402

WINDOW = range(3, 22)  # rows 4 to 22, counted from 0


class DosSpine(bridge_cases.SpineCases, unittest.TestCase):
    form = "dos"

    def test_screen_outside_the_window_is_kept(self):
        # B800h on a colour card, B000h on a monochrome one (Hercules).
        machines = ["svga_s3"]
        if dos_engine.engine() == "dosbox":
            machines.append("hercules")  # QEMU emulates no monochrome adapter
        for machine in machines:
            with self.subTest(machine=machine):
                self.check_screen_kept(machine)

    def check_screen_kept(self, machine):
        tree = bridge_cases.simple_tree(self)
        shutil.copyfile(build_paths.dos_program("SCRDUMP.EXE"), tree.path("_SCRDUMP.EXE"))
        # 25 full rows of known text, the last without a line end so nothing scrolls.
        rows = [f"Row {n:02d} " + chr(ord("A") + n) * 60 for n in range(1, 26)]
        tree.write("_FILL.TXT", "\r\n".join(rows).encode("ascii"))
        results = self.run_batches(
            tree, [session.batch1()], redirect=False, machine=machine,
            before=["type C:\\_FILL.TXT", "C:\\_SCRDUMP.EXE C:\\_BEFORE.BIN"],
            after=["C:\\_SCRDUMP.EXE C:\\_AFTER.BIN"])
        self.assertExitCodes(results, [0])
        before = tree.read("_BEFORE.BIN")
        after = tree.read("_AFTER.BIN")
        self.assertEqual(len(before), 4000)
        self.assertEqual(len(after), 4000)
        self.assertEqual(dos_batch.screen_text(before)[0].rstrip(), rows[0], "the screen was filled")

        def row(dump, n):
            return dump[n * 160:(n + 1) * 160]
        for n in list(range(0, 3)) + list(range(22, 25)):
            self.assertEqual(row(after, n), row(before, n),
                             f"row {n + 1} (characters and attributes) changed by the run")
        text = dos_batch.screen_text(after)
        # The entries are written over the restored screen, from column 1 on.
        inside = [text[n] for n in WINDOW]
        for entry in (f"Quorvix {session.VERSION} terminated. Errorlevel: 0", "Mailer session batch #1 terminated."):
            self.assertTrue(any(line.startswith(entry) for line in inside),
                            f"{entry!r} not in rows 4-22:\n" + "\n".join(text))
        # Every other row of the window shows the restored screen again.
        entries = (f"Quorvix {session.VERSION} terminated.", "Mailer session batch #1 terminated.")
        for n in WINDOW:
            if not text[n].startswith(entries):
                self.assertEqual(text[n], dos_batch.screen_text(before)[n], f"row {n + 1} not restored")


if __name__ == "__main__":
    unittest.main()
