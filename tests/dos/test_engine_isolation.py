"""One DOS run leaves nothing for the next: not its variables, files or
substituted drive, not a program left resident, not a hang, not the disk it
ran on. (FreeDOS runs one run after the other in a boot that waits between
them, unless QUORVIX_FREEDOS_REUSE=0; DOSBox starts afresh for each.)"""

import os
import pathlib
import shutil
import sys
import tempfile
import unittest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "lib"))
import build_paths  # noqa: E402
import dos_engine  # noqa: E402
import freedos  # noqa: E402

# The runs on a reused FreeDOS boot are what this checks.
os.environ[freedos.REUSE_VARIABLE] = "1"

PROBE = build_paths.dos_program("DOSPROBE.EXE")
# mov dx,40h; mov ax,3100h; int 21h: stays resident with 1 KB.
RESIDENT_COM = bytes.fromhex("ba4000b80031cd21")
# jmp $: never ends.
HANG_COM = bytes.fromhex("ebfe")


class Isolation(unittest.TestCase):
    def run_in_fresh_drive(self, lines, timeout=60):
        """Runs Lines with a drive C: of its own holding DOSPROBE and the two
        small programs; (Result, {name: text} of the .TXT files the run left)."""
        drive = pathlib.Path(tempfile.mkdtemp(prefix="quorvix-isolation-"))
        self.addCleanup(shutil.rmtree, drive, True)
        shutil.copy(PROBE, drive / "DOSPROBE.EXE")
        (drive / "RESIDENT.COM").write_bytes(RESIDENT_COM)
        (drive / "HANG.COM").write_bytes(HANG_COM)
        result = dos_engine.run(drive, lines, timeout=timeout)
        left = {entry.name.upper(): entry.read_bytes().decode("cp437", "replace")
                for entry in drive.iterdir() if entry.suffix.upper() == ".TXT"}
        return result, left

    def look(self):
        """What a run finds: its environment, the free memory, the files of
        C:\\ and whether E: is a drive."""
        result, left = self.run_in_fresh_drive([
            "set > ENV.TXT", "DOSPROBE mem > MEM.TXT", "dir /b > DIR.TXT",
            # The shell opens E.TXT before it looks at the condition.
            "if exist E:\\NUL echo E: is there> E.TXT"])
        self.assertFalse(result.timed_out)
        return left

    def test_nothing_of_a_run_reaches_the_next(self):
        first = self.look()
        self.assertNotIn("LEFT=", first["ENV.TXT"])
        self.assertNotIn("there", first["E.TXT"])
        # The earlier runs' variables, file and (on FreeDOS) substituted
        # drive; then a program that stays resident; then a run that hangs.
        subst = ["DOSPROBE subst,E,C:\\ > NUL"] if dos_engine.engine() == "freedos" else []
        troubles = [
            (["set LEFT=over", "echo left> C:\\LEFT.TXT"] + subst, 60),
            (["set LEFT=over", "RESIDENT.COM"], 60),
            (["HANG.COM"], 5),
        ]
        for lines, timeout in troubles:
            with self.subTest(lines=lines):
                result, _ = self.run_in_fresh_drive(lines, timeout)
                self.assertEqual(result.timed_out, lines == ["HANG.COM"])
                after = self.look()
                self.assertEqual(after["ENV.TXT"], first["ENV.TXT"])
                self.assertEqual(after["MEM.TXT"], first["MEM.TXT"])
                self.assertNotIn("LEFT.TXT", after["DIR.TXT"])
                self.assertNotIn("there", after["E.TXT"])


class Disks(unittest.TestCase):
    """The second of two runs on one boot meets a disk laid out otherwise:
    the same names in other clusters, other directories, less room. What DOS
    kept of the first disk (sectors in its buffers, the free count and the
    next free cluster, a directory's place) would show as the first disk's
    files or as a new file written over one of the second disk's."""

    def lay_out(self, files):
        drive = pathlib.Path(tempfile.mkdtemp(prefix="quorvix-disks-"))
        self.addCleanup(shutil.rmtree, drive, True)
        for name, data in files.items():
            (drive / name).parent.mkdir(parents=True, exist_ok=True)
            (drive / name).write_bytes(data)
        return drive

    def tree(self, drive):
        return {str(p.relative_to(drive)).upper().replace("\\", "/"): p.read_bytes()
                for p in drive.rglob("*") if p.is_file()}

    def test_a_run_meets_its_own_disk_not_the_one_before(self):
        # The first disk: a directory of many clusters, read and changed.
        first = {f"XP/A{n:02}.DAT": bytes([65 + n % 26]) * (3000 + 700 * n) for n in range(60)}
        first["XP/ZM.SAV"] = b"first disk's zm.sav\r\n" * 40
        drive = self.lay_out(first)
        result = dos_engine.run(drive, [
            "dir XP > NUL", "type XP\\A05.DAT > NUL", "copy XP\\A01.DAT XP\\NEW.DAT > NUL",
            "del XP\\A02.DAT", "md XP\\OLD", "copy XP\\ZM.SAV XP\\OLD > NUL", "del XP\\ZM.SAV"])
        self.assertEqual(result.errorlevel, 0)
        boot = freedos._idle_boots[-1] if dos_engine.engine() == "freedos" else None
        # The second: the same names elsewhere, a large file, other files.
        second = {"BIG.DAT": b"\x5a" * 400_000, "XP/ZM.SAV": b"second disk's zm.sav\r\n" * 90,
                  "XP/A05.DAT": b"second disk's a05\r\n" * 30}
        second.update({f"XP/B{n:02}.DAT": bytes([97 + n % 26]) * (5000 + 300 * n) for n in range(10)})
        drive = self.lay_out(second)
        result = dos_engine.run(drive, [
            "dir /b XP > DIR.TXT", "type XP\\A05.DAT > A05.TXT", "md XP\\OLD",
            "copy XP\\ZM.SAV XP\\OLD > NUL", "del XP\\ZM.SAV", "copy BIG.DAT XP\\BIG.CPY > NUL"])
        self.assertEqual(result.errorlevel, 0)
        if boot is not None:
            self.assertIn(boot, freedos._idle_boots, "the second run ran on another boot")
        tree = self.tree(drive)
        listed = sorted(tree.pop("DIR.TXT").decode("cp437").split())
        self.assertEqual(listed, sorted(name[3:] for name in second if name.startswith("XP/")))
        self.assertEqual(tree.pop("A05.TXT"), second["XP/A05.DAT"])
        expected = dict(second, **{"XP/OLD/ZM.SAV": second["XP/ZM.SAV"], "XP/BIG.CPY": second["BIG.DAT"]})
        del expected["XP/ZM.SAV"]
        self.assertEqual(sorted(tree), sorted(expected))
        for name, data in expected.items():
            self.assertEqual(tree[name], data, name)


class Environment(unittest.TestCase):
    def test_set_lines_put_back_the_environment(self):
        now = [("PATH", "."), ("COMSPEC", "B:\\COMMAND.COM"), ("LEFT", "over"), ("XP", "C:\\OTHER")]
        wanted = [("PATH", "."), ("COMSPEC", "B:\\COMMAND.COM"), ("XP", "C:\\XP")]
        self.assertEqual(freedos.environment_lines(now, wanted), ["set LEFT=", "set XP=C:\\XP"])
        self.assertEqual(freedos.environment_lines(wanted, wanted), [])
        # A value a SET line cannot give back: the boot is not used again.
        self.assertIsNone(freedos.environment_lines([], [("P", "100%")]))


if __name__ == "__main__":
    unittest.main()
