"""The check after every DOS link (cmake/check_dos_program.py) on small
programs linked here as the build links ours: a program that releases its
start-up code and still refers to it from code that runs later is refused in
one line that names the caller, the function and the rule, also when the mark
sits on the declaration alone; an MZ header that does not describe a tiny
program of fixed memory is refused; a sound program gets its size line; code
read in on demand lies in the file behind what the header counts."""

import pathlib
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "lib"))
import build_paths  # noqa: E402

CHECK = build_paths.source_dir() / "cmake" / "check_dos_program.py"

PROGRAM = """
#include "sections.h"
RELEASES_STARTUP_CODE;
volatile int result;
extern "C" STARTUP_ONLY void DosRuntimeStart() {}
// Marked where it is declared, as the headers do; the definition repeats nothing.
STARTUP_ONLY int Prepare();
__attribute__((noinline)) int Prepare() { return result = 1; }
__attribute__((noinline)) int AfterTheRun() { return result = %s; }
void ProgramMain() { Prepare(); AfterTheRun(); }
"""

# Code read in on demand: stored behind the load image, and free to call
# start-up code, as it runs only before the release.
ON_DEMAND_PROGRAM = """
#include "sections.h"
RELEASES_STARTUP_CODE;
volatile int result;
extern "C" STARTUP_ONLY void DosRuntimeStart() {}
STARTUP_ONLY int Prepare();
__attribute__((noinline)) int Prepare() { return result = 1; }
ON_DEMAND int Asked();
int Asked() { return result = Prepare() + 40; }
__attribute__((noinline)) int AfterTheRun() { return result = 2; }
void ProgramMain() { Asked(); AfterTheRun(); }
"""


class DosProgramCheck(unittest.TestCase):
    def setUp(self):
        self.flags_dir = build_paths.build_dir() / "dos"
        if not (self.flags_dir / "cxx-flags.txt").is_file():
            self.skipTest("the build has no DOS programs (QUORVIX_DOS=OFF)")
        for tool in ("g++", "ld", "objcopy", "readelf", "nm"):
            if shutil.which(tool) is None:
                self.skipTest(f"{tool} is missing")
        self.work = pathlib.Path(tempfile.mkdtemp(prefix="dos-check-"))
        self.addCleanup(shutil.rmtree, self.work, True)

    def link(self, after_the_run, program=PROGRAM, stack=4096):
        """PROGRAM.elf and PROGRAM.EXE with AfterTheRun returning After_the_run."""
        source = build_paths.source_dir()
        (self.work / "program.cpp").write_text(program % after_the_run if "%s" in program else program)
        # The DOS build's own compile and link flags, as CMake wrote them down.
        flags, link_flags = ([f for f in (self.flags_dir / name).read_text().split("\n") if f]
                             for name in ("cxx-flags.txt", "ld-flags.txt"))
        flags += [f"-I{source}", f"-I{source / 'platform'}", "-c"]
        for name, path in (("program.o", self.work / "program.cpp"),
                           ("start.o", source / "platform" / "dos" / "dos_start.S")):
            subprocess.run(["g++", *flags, str(path), "-o", str(self.work / name)], check=True)
        elf, exe = self.work / "PROGRAM.elf", self.work / "PROGRAM.EXE"
        subprocess.run(["ld", "-m", "elf_i386", f"--defsym=__stack_size={stack}",
                        "-T", str(source / "platform" / "dos" / "dos_program.ld"), *link_flags,
                        str(self.work / "program.o"), str(self.work / "start.o"), "-o", str(elf)],
                       check=True)
        subprocess.run(["objcopy", "-O", "binary", str(elf), str(exe)], check=True)
        return elf, exe

    def check(self, elf, exe):
        return subprocess.run([sys.executable, str(CHECK), "--elf", str(elf), "--exe", str(exe)],
                              capture_output=True, text=True)

    def test_resident_code_must_not_refer_to_start_up_code(self):
        elf, exe = self.link("2")
        passed = self.check(elf, exe)
        self.assertEqual(passed.returncode, 0, passed.stderr)
        size = exe.stat().st_size
        self.assertRegex(passed.stdout, rf"^PROGRAM.EXE: {size} bytes, \d+ paragraphs of memory "
                                        r"\(MINALLOC = MAXALLOC = \d+\)\n$")

        elf, exe = self.link("Prepare()")
        refused = self.check(elf, exe)
        self.assertEqual(refused.returncode, 1)
        self.assertEqual(refused.stderr.count("\n"), 1, refused.stderr)
        self.assertIn("error: PROGRAM.EXE: AfterTheRun() refers to Prepare(), which is STARTUP_ONLY: "
                      "start-up-only code is released before the program starts another", refused.stderr)
        self.assertIn("(platform/sections.h)", refused.stderr)
        # Gone, so that the next build links again instead of keeping the refused program.
        self.assertFalse(elf.exists() or exe.exists())

    def test_header_of_a_tiny_program_with_fixed_memory(self):
        cases = [
            # what is changed, offset, new bytes, the complaint
            ("signature", 0, b"ZM", "no MZ header"),
            ("page count", 4, b"\x00\x00", "pages"),
            ("relocations", 6, b"\x01\x00", "relocations"),
            ("header length", 8, b"\x04\x00", "paragraphs long, not 2"),
            ("MAXALLOC", 12, b"\xff\xff", "MINALLOC"),
            ("CS", 22, b"\x00\x00", "CS and SS"),
        ]
        elf, exe = self.link("2")
        good = exe.read_bytes()
        for what, offset, patch, complaint in cases:
            with self.subTest(what=what):
                if not elf.exists():
                    elf, exe = self.link("2")
                exe.write_bytes(good[:offset] + patch + good[offset + len(patch):])
                refused = self.check(elf, exe)
                self.assertEqual(refused.returncode, 1)
                self.assertIn(complaint, refused.stderr)

    def test_code_read_in_on_demand_lies_behind_the_load_image(self):
        # It lies at the bottom of the stack, with 4 KB of stack above it.
        elf, exe = self.link(None, ON_DEMAND_PROGRAM, stack=8192)
        passed = self.check(elf, exe)
        self.assertEqual(passed.returncode, 0, passed.stderr)
        data = exe.read_bytes()
        symbols = dict((line.split()[2], int(line.split()[0], 16)) for line in subprocess.run(
            ["nm", str(elf)], capture_output=True, text=True, check=True).stdout.splitlines()
            if len(line.split()) == 3)
        on_demand = symbols["__ondemand_bytes"]
        self.assertGreater(on_demand, 0, "Asked() is read in on demand")
        # The header counts the load image alone: DOS does not load the rest.
        pages, last = int.from_bytes(data[4:6], "little"), int.from_bytes(data[2:4], "little")
        self.assertEqual(pages * 512 - (512 - last if last else 0), len(data) - on_demand)
        self.assertEqual(symbols["__ondemand_file_offset"], len(data) - on_demand)
        # Bytes behind it that the link did not put there are still refused.
        exe.write_bytes(data + bytes(16))
        refused = self.check(elf, exe)
        self.assertEqual(refused.returncode, 1)
        self.assertIn(f"{on_demand + 16} bytes behind the load image, where the link put {on_demand} of code "
                      "read in on demand", refused.stderr)


if __name__ == "__main__":
    unittest.main()
