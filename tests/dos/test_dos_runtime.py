"""The DOS runtime on DOS (DOSBox, FreeDOS), driven through DOSPROBE (tools/dos_probe).

Each case runs DOSPROBE with a few operations and reads what it printed: the
runtime copies console output to standard output when that is a file, so
every batch line ends in ">>OUT.TXT".
"""

import datetime
import pathlib
import shutil
import sys
import tempfile
import unittest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "lib"))
import build_paths  # noqa: E402
import dos_batch  # noqa: E402
import dos_engine  # noqa: E402

PROBE = build_paths.dos_program("DOSPROBE.EXE")
FREEDOS = dos_engine.engine() == "freedos"


def mz_paragraphs(exe):
    """The memory block DOS allocates for Exe: PSP + load image + MINALLOC."""
    header = pathlib.Path(exe).read_bytes()[:32]
    size = pathlib.Path(exe).stat().st_size
    header_paragraphs = int.from_bytes(header[8:10], "little")
    min_alloc = int.from_bytes(header[10:12], "little")
    max_alloc = int.from_bytes(header[12:14], "little")
    image = (size - header_paragraphs * 16 + 15) // 16
    return 16 + image + min_alloc, min_alloc, max_alloc


class ProbeCase(unittest.TestCase):
    def setUp(self):
        if not PROBE.exists():
            self.skipTest(f"{PROBE} is not built")
        self.drive = pathlib.Path(tempfile.mkdtemp(prefix="dosrt-"))
        self.addCleanup(shutil.rmtree, self.drive, ignore_errors=True)
        shutil.copy(PROBE, self.drive / "DOSPROBE.EXE")

    def put(self, name, data):
        path = self.drive / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_bytes(data if isinstance(data, bytes) else data.encode("cp437"))

    def run_lines(self, lines, **kwargs):
        """Runs Lines; returns (errorlevel, the lines of OUT.TXT)."""
        result = dos_engine.run(self.drive, lines, timeout=40, **kwargs)
        self.assertFalse(result.timed_out, dos_engine.engine() + " hung")
        out = dos_batch.find_case_insensitive(self.drive, "OUT.TXT")
        text = out.read_bytes().decode("cp437") if out else ""
        return result.errorlevel, text.split("\r\n")[:-1] if text.endswith("\r\n") else text.split("\r\n")

    def probe(self, *commands, before=(), **kwargs):
        """One batch line per command: "DOSPROBE <command> >>OUT.TXT"."""
        lines = list(before) + [f"DOSPROBE {command} >>OUT.TXT" for command in commands]
        return self.run_lines(lines, **kwargs)


class ProgramStartTest(ProbeCase):
    def test_arguments_split_at_blanks_and_tabs(self):
        # "exit" ends the probe before it takes the rest for operations.
        level, out = self.probe("args exit  x\ty   \"q r\"", "argcap,1,4 argcap,1,1")
        self.assertEqual(level, 0)
        self.assertEqual(out, ["count=6", "[args]", "[exit]", "[x]", "[y]", '["q]', '[r"]', "[]",
                               "argcap=[arg]", "argcap=[]"])

    def test_program_path_environment_and_version(self):
        self.put("SUB/KEEP.TXT", "")
        shutil.copy(PROBE, self.drive / "SUB" / "DOSPROBE.EXE")
        _, out = self.probe(
            "path ver env,FOO env,FOOBAR env,PATH env,foo env,FO env,FOO,4",
            before=["set FOOBAR=long", "set FOO=Bar baz", "cd SUB",
                    "DOSPROBE path >>..\\OUT.TXT", "cd \\"])
        # DOSBox reports 5.0 with the shell on Z:, FreeDOS 7.10 with a PATH of ".".
        version, path = ("7.10", ".") if FREEDOS else ("5.0", "Z:\\\\")
        self.assertEqual(out, ["path=[C:\\\\SUB\\\\DOSPROBE.EXE]",
                               "path=[C:\\\\DOSPROBE.EXE]", "ver=" + version,
                               "FOO=[Bar baz]", "FOOBAR=[long]", f"PATH=[{path}]",
                               "foo unset []", "FO unset []", "FOO=[Bar]"])

    def test_no_program_path_before_dos_3(self):
        _, out = self.probe("path ver", version="2.11")
        self.assertEqual(out, ["path=[]", "ver=2.11"])

    def test_xms_driver_only_when_asked_for(self):
        # INT 2Fh AX=4300h leaves AL = 80h when an XMS driver is installed;
        # the program exits with AL.
        self.put("XMSCHECK.COM", bytes.fromhex("b80043cd2fb44ccd21"))
        for xms, level in ((False, 0), (True, 0x80)):
            with self.subTest(xms=xms):
                self.assertEqual(self.run_lines(["XMSCHECK"], xms=xms)[0], level)

    def test_exit_code_is_the_low_byte(self):
        for code, level in ((0, 0), (42, 42), (300, 44)):
            with self.subTest(code=code):
                self.assertEqual(self.run_lines([f"DOSPROBE exit,{code}"])[0], level)

    def test_date_and_time_are_the_clock_of_dos(self):
        before = datetime.date.today()
        _, out = self.probe("date time")
        after = datetime.date.today()
        year, month, rest = out[0].removeprefix("date=").split("-")
        day, weekday = rest.split(" wd=")
        date = datetime.date(int(year), int(month), int(day))
        self.assertIn(date, (before, after))
        self.assertEqual(int(weekday), (date.weekday() + 1) % 7)  # 0 = Sunday
        hour, minute, second = out[1].removeprefix("time=").split(":")
        second, hundredths = second.split(".")
        self.assertTrue(0 <= int(hour) < 24 and 0 <= int(minute) < 60
                        and 0 <= int(second) < 60 and 0 <= int(hundredths) < 100, out[1])

    def test_memory_block_is_exactly_what_the_header_asks(self):
        expected, min_alloc, max_alloc = mz_paragraphs(PROBE)
        self.assertEqual(min_alloc, max_alloc)
        _, out = self.probe("block mem exec,DOSPROBE.EXE,mem,block")
        block = int(out[0].removeprefix("block="))
        # DOSBox ignores the size of the last page and may give up to 31
        # paragraphs more than the header asks.
        self.assertTrue(expected <= block <= expected + 31, (block, expected))
        parent_free = int(out[1].removeprefix("mem="))
        child_free = int(out[2].removeprefix("mem="))
        child_block = int(out[3].removeprefix("block="))
        self.assertEqual(child_block, block)
        # The child has what the parent left: less by about one more copy of us.
        self.assertTrue(block <= parent_free - child_free <= block + 64, (parent_free, child_free))


class FileTest(ProbeCase):
    def test_read_write_seek_and_truncate(self):
        self.put("BIG.DAT", bytes(range(256)) * 280)  # 71680 bytes
        _, out = self.probe(
            "create,A.TXT,hello^sworld append,A.TXT,^r^nmore^z! read,A.TXT size,A.TXT",
            "seek,A.TXT,-6,2 seek,A.TXT,3,0 trunc,A.TXT,5 read,A.TXT create,A.TXT, size,A.TXT",
            "size,BIG.DAT seek,BIG.DAT,65541,0 seek,BIG.DAT,-65536,2")
        self.assertEqual(out, [
            "create A.TXT: err=0 done=11",
            "append A.TXT: err=0 done=8",
            "read A.TXT: err=0 [hello world\\x0D\\x0Amore\\x1A!]",
            "size A.TXT: err=0 pos=19",
            "seek A.TXT: err=0 pos=13 [more\\x1A!]",
            "seek A.TXT: err=0 pos=3 [lo world]",
            "trunc A.TXT: err=0",
            "read A.TXT: err=0 [hello]",
            "create A.TXT: err=0 done=0",
            "size A.TXT: err=0 pos=0",
            "size BIG.DAT: err=0 pos=71680",
            "seek BIG.DAT: err=0 pos=65541 [\\x05\\x06\\x07\\x08\\x09\\x0A\\x0B\\x0C]",
            "seek BIG.DAT: err=0 pos=6144 [\\x00\\x01\\x02\\x03\\x04\\x05\\x06\\x07]",
        ])

    def test_errors_are_the_dos_error_numbers(self):
        self.put("SUB/X.TXT", "x")
        self.put("A.TXT", "a")
        other = pathlib.Path(tempfile.mkdtemp(prefix="dosrt-d-"))
        self.addCleanup(shutil.rmtree, other, ignore_errors=True)
        _, out = self.probe(
            "open,NOPE.TXT,0 open,NODIR\\X.TXT,0 open,SUB,0 open,Q:\\X.TXT,0 del,NOPE.TXT",
            "ren,A.TXT,SUB\\X.TXT ren,A.TXT,D:\\A.TXT ren,NOPE.TXT,B.TXT md,SUB rd,SUB rd,NODIR",
            "attr,SUB attr,A.TXT attr,NOPE.TXT",
            before=["md EMPTY", "cd EMPTY", "..\\DOSPROBE rd,..\\EMPTY >>..\\OUT.TXT", "cd \\"],
            drives={"D": other})
        self.assertEqual(out, [
            "rd ..\\EMPTY: err=16",
            "open NOPE.TXT: err=2", "open NODIR\\X.TXT: err=3", "open SUB: err=5",
            "open Q:\\X.TXT: err=3", "del NOPE.TXT: err=2",
            "ren A.TXT: err=5", "ren A.TXT: err=17", "ren NOPE.TXT: err=2",
            "md SUB: err=5", "rd SUB: err=5", "rd NODIR: err=3",
            # DOSBox reads a mounted directory as 30h; a FAT entry holds what it was made with.
            "attr SUB: err=0 attr=" + ("10" if FREEDOS else "30"),
            "attr A.TXT: err=0 attr=20", "attr NOPE.TXT: err=2 attr=00",
        ])

    def test_directories_rename_and_delete(self):
        self.put("A.TXT", "abc")
        _, out = self.probe(
            "md,NEW md,NEW\\DEEP ren,A.TXT,NEW\\DEEP\\B.TXT read,NEW\\DEEP\\B.TXT",
            "del,NEW\\DEEP\\B.TXT rd,NEW\\DEEP rd,NEW attr,NEW",
            before=["md SUB", "cd SUB", "..\\DOSPROBE cwd cwd,3 cwd,0 cwd,9 >>..\\OUT.TXT", "cd \\"])
        self.assertEqual(out, [
            "cwd: drive=3 err=0 [SUB]", "cwd: drive=3 err=0 [SUB]", "cwd: drive=3 err=0 [SUB]",
            "cwd: drive=3 err=15 []",
            "md NEW: err=0", "md NEW\\DEEP: err=0", "ren A.TXT: err=0",
            "read NEW\\DEEP\\B.TXT: err=0 [abc]",
            "del NEW\\DEEP\\B.TXT: err=0", "rd NEW\\DEEP: err=0", "rd NEW: err=0",
            "attr NEW: err=2 attr=00",
        ])
        self.assertIsNone(dos_batch.find_case_insensitive(self.drive, "NEW"))

    def test_find_with_masks_and_attributes(self):
        for name in ("A.TXT", "B.TXT", "AB.DAT", "SUB/X.TXT"):
            self.put(name, "12345")

        def found(lines):
            return sorted(line.split()[1] for line in lines if line.startswith("found "))

        cases = [
            ("*.TXT,0", ["A.TXT", "B.TXT", "OUT.TXT"], "err=18"),
            ("?.*,0", ["A.TXT", "B.TXT"], "err=18"),
            ("A*.*,0", ["A.TXT", "AB.DAT"], "err=18"),
            ("*.*,0", ["A.TXT", "AB.DAT", "B.TXT", "DOSPROBE.EXE", "OUT.TXT", "_RUN.BAT", "_TEST.BAT"],
             "err=18"),
            # DOSBox finds "." and ".." in the root too, DOS only in subdirectories.
            ("*.*,10", ([] if FREEDOS else [".", ".."]) +
             ["A.TXT", "AB.DAT", "B.TXT", "DOSPROBE.EXE", "OUT.TXT", "SUB", "_RUN.BAT", "_TEST.BAT"],
             "err=18"),
            ("SUB\\*.*,10", [".", "..", "X.TXT"], "err=18"),
            ("*.XYZ,0", [], "err=18"),
            ("NODIR\\*.*,0", [], "err=3"),
        ]
        _, out = self.probe(*[f"find,{mask}" for mask, _, _ in cases], "findtail,SUB\\X.TXT,0")
        groups, current = [], []
        for line in out:
            current.append(line)
            if line.startswith("find "):
                groups.append(current)
                current = []
        self.assertEqual(len(groups), len(cases) + 1, out)
        for (mask, names, end), group in zip(cases, groups):
            with self.subTest(mask=mask):
                self.assertEqual(found(group), names)
                self.assertTrue(group[-1].endswith(end), group[-1])
        self.assertIn("found X.TXT attr=20 size=5", groups[-1])
        # The search used our own transfer area: the command tail is intact.
        # FreeCOM leaves the blank before ">>OUT.TXT" in the tail.
        blank = " " if FREEDOS else ""
        self.assertEqual(current, [f"tail={21 + len(blank)} [ findtail,SUB\\\\X.TXT,0{blank}\\x0D]"])


class ExecTest(ProbeCase):
    def test_exit_status_tail_and_vectors(self):
        level, out = self.probe(
            "vector exec,DOSPROBE.EXE,tail,vector,exit^c7 exec,NOPE.EXE vector swap vector swap vector")
        self.assertEqual(level, 0)
        self.assertEqual(out, [
            "vector=ours",
            "tail=19 [ tail vector exit,7\\x0D]",
            "vector=ours",
            "exec: err=0 status=0007",
            "exec: err=2 status=0000",
            "vector=ours", "vector=other", "vector=ours",
        ])

    def test_a_service_that_does_nothing_reads_as_a_failure(self):
        # The interrupt wrapper presets the carry; DOS services clear it on success.
        level, out = self.probe("nothing")
        self.assertEqual(level, 0)
        self.assertEqual(out, ["nothing=failed"])

    def test_long_tails_are_cut_to_126_characters_and_at_cr(self):
        letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ" * 6
        _, out = self.probe("execlong,DOSPROBE.EXE,125,tail,exit",
                            "execlong,DOSPROBE.EXE,126,tail,exit",
                            "execlong,DOSPROBE.EXE,200,tail,exit args",
                            "exec,DOSPROBE.EXE,tail,exit^rmore")
        words = "tail exit "
        self.assertEqual(out[0], f"tail=126 [ {words}{letters[:115]}\\x0D]")
        # 126 characters fill the child's PSP: the CR has no room left.
        self.assertEqual(out[2], f"tail=127 [ {words}{letters[:116]}]")
        self.assertEqual(out[4], f"tail=127 [ {words}{letters[:116]}]")
        self.assertEqual([out[1], out[3], out[5]], ["exec: err=0 status=0000"] * 3)
        # The parent's own state came through three EXECs.
        self.assertEqual(out[6:10], ["count=2", "[execlong,DOSPROBE.EXE,200,tail,exit]", "[args]", "[]"])
        # A CR ends the tail, as it ends every DOS command tail.
        self.assertEqual(out[10:], ["tail=10 [ tail exit\\x0D]", "exec: err=0 status=0000"])

    def test_critical_error_handler_fails_the_call(self):
        # The handler is called as DOS would for "drive not ready" (code 2);
        # DOS before 3.1 knows no "fail", so there it answers "abort".
        for version, answer in (("3.0", 2), ("3.10", 3)):
            with self.subTest(version=version):
                _, out = self.run_lines(["DOSPROBE crit >>OUT.TXT"], version=version)
                self.assertEqual(out, [f"crit: al={answer} seen=1 code=2 di=0002"])
                (self.drive / "OUT.TXT").unlink()


class ConsoleTest(ProbeCase):
    def screen(self):
        dump = (self.drive / "S.BIN").read_bytes()
        self.assertEqual(len(dump), 4000)
        return dump, dos_batch.screen_text(dump)

    def test_window_wrap_scroll_and_controls(self):
        row = "#" * 79
        self.probe(
            "win,10,5,30,8 color,1E cls text,0123456789abcdefghijKLM^r^nline2^nX^bY^r^ngo",
            "win,10,5,30,8 color,1E goto,3,2 text,G goto,0,1 goto,22,1 text,H cursor",
            "win,10,5,30,8 color,70 goto,1,4 text,^r^n^nbottom^aB dump,S.BIN cursor",
            before=["cls"] + [f"echo {row}"] * 10)
        dump, text = self.screen()
        # Inside the window (columns 10-30, rows 5-8): "0123...jK" wrapped at
        # the right edge, then three more lines scrolled the window up.
        self.assertEqual([line[9:30].rstrip() for line in text[4:8]], ["     Y", "go", "", "bottomB"])
        # Around it the screen kept its text.
        self.assertEqual([line[:79] for line in text[:4] + text[8:10]], [row] * 6)
        for line in text[4:8]:
            self.assertEqual(line[:9] + line[30:79], "#" * 58)
        attributes = dump[1::2]
        self.assertEqual([attributes[y * 80 + 9] for y in range(4, 8)], [0x1E, 0x1E, 0x70, 0x70])
        self.assertEqual({attributes[y * 80 + x] for y in range(4, 8) for x in (8, 30)}, {0x07})
        # What the console wrote went to the redirected standard output as
        # written, between the probe's own lines. GotoXY is relative to the
        # window and ignored outside it; the hardware cursor follows.
        self.assertEqual((self.drive / "OUT.TXT").read_bytes(),
                         b"0123456789abcdefghijKLM\r\nline2\nX\x08Y\r\ngo"
                         b"GHcursor=14,6\r\n"
                         b"\r\n\nbottom\x07Bcursor=17,8\r\n")

    def test_goto_and_clear_inside_the_window(self):
        # Clear paints the window in the current attribute; the window's
        # second row, third column is screen column 12, row 6.
        self.probe("win,10,5,30,8 color,1E cls goto,3,2 text,G dump,S.BIN",
                   before=["cls"])
        dump, text = self.screen()
        self.assertEqual(text[5][11], "G")
        inside = [dump[(y * 80 + x) * 2 + 1] for y in range(4, 8) for x in range(9, 30)]
        self.assertEqual(set(inside), {0x1E})

    def test_start_attribute_is_the_one_under_the_cursor(self):
        _, out = self.probe("startattr", before=["cls", "DOSPROBE color,4F cls"])
        self.assertEqual(out, ["startattr=4F attr=4F"])


class InputTest(ProbeCase):
    def test_keys_from_a_file_end_with_minus_one(self):
        # A NUL in a file is a byte like any other.
        self.put("KEYS.TXT", b"a\0b\r\n")
        _, out = self.run_lines(["DOSPROBE key,7 <KEYS.TXT >OUT.TXT"])
        self.assertEqual(out, ["key=97", "key=0", "key=98", "key=13", "key=10", "key=-1", "key=-1"])

    def test_an_extended_key_at_the_keyboard_is_one_key_0(self):
        # Shift-F6 (scan code 59h, "Y"), Alt-] (1Bh, Esc), Alt-2 (79h, "y"),
        # then "n": the scan codes must not pass for characters.
        _, out = self.run_lines(["DOSPROBE stuff,0,89 stuff,0,27 stuff,0,121 stuff,110,49 key,4 >OUT.TXT"])
        self.assertEqual(out, ["stuff=0"] * 4 + ["key=0", "key=0", "key=0", "key=110"])

    def test_lines_from_a_file(self):
        self.put("LINES.TXT", b"first\r\nsecond\nthird\rfourth\r\n\r\nabcdefghijkl\b\bZ\r\nlast")
        _, out = self.run_lines(["DOSPROBE line,8,8 <LINES.TXT >OUT.TXT"])
        # Each line is echoed, then the probe shows what it got.
        self.assertEqual(out, [
            "first", "line=5 [first]",
            "second", "line=6 [second]",
            "third", "line=5 [third]",
            "fourth", "line=6 [fourth]",
            "", "line=0 []",
            # Beyond the capacity (7 characters) input is dropped; a file's
            # BS is a character like any other.
            "abcdefg", "line=7 [abcdefg]",
            "last", "line=4 [last]",
            "line=-1 ",
        ])

    def test_a_line_at_the_keyboard(self):
        # "ab", BS, "c", F1 (an extended key), "d", Enter: BS takes back the
        # "b" on the screen too, the extended key has no place in the line.
        keys = [(97, 30), (98, 48), (8, 14), (99, 46), (0, 59), (100, 32), (13, 28)]
        stuff = " ".join(f"stuff,{ascii_},{scan}" for ascii_, scan in keys)
        _, out = self.run_lines([f"DOSPROBE {stuff} line,1,8 >OUT.TXT"])
        self.assertEqual(out, ["stuff=0"] * len(keys) + ["ab\b \bcd", "line=3 [acd]"])


if __name__ == "__main__":
    unittest.main()
