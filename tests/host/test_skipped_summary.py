"""The test command's last line (scripts/skipped_tests.py): the tests CTest
skipped, counted by label with the reason they gave, so that a run that
passed without its FreeDOS leg says so."""

import pathlib
import shutil
import subprocess
import sys
import tempfile
import unittest

SCRIPT = pathlib.Path(__file__).resolve().parents[2] / "scripts" / "skipped_tests.py"

# Two FreeDOS tests skipped as dos_engine.py skips them, one skipped for
# another reason, one DOSBox test that ran.
PROJECT = """\
cmake_minimum_required(VERSION 3.20)
project(skips NONE)
enable_testing()
foreach(name a b)
  add_test(NAME freedos.${name} COMMAND sh -c "echo 'skipped: FreeDOS boot image not found at /x/boot.img'; exit 77")
  set_tests_properties(freedos.${name} PROPERTIES SKIP_RETURN_CODE 77 LABELS freedos)
endforeach()
add_test(NAME freedos.c COMMAND sh -c "echo 'skipped: qemu-system-i386 not installed'; exit 77")
set_tests_properties(freedos.c PROPERTIES SKIP_RETURN_CODE 77 LABELS freedos)
add_test(NAME dos.a COMMAND true)
set_tests_properties(dos.a PROPERTIES LABELS dos)
"""


@unittest.skipUnless(shutil.which("cmake") and shutil.which("ctest"), "needs CMake")
class SkippedSummary(unittest.TestCase):
    def summary(self, test_filter):
        work = pathlib.Path(tempfile.mkdtemp(prefix="quorvix-skips-"))
        self.addCleanup(shutil.rmtree, work, True)
        (work / "CMakeLists.txt").write_text(PROJECT)
        build = work / "build"
        subprocess.run(["cmake", "-S", str(work), "-B", str(build)], check=True, capture_output=True)
        subprocess.run(["ctest", "--test-dir", str(build), "-R", test_filter,
                        "--output-junit", str(work / "results.xml")], check=True, capture_output=True)
        proc = subprocess.run([sys.executable, str(SCRIPT), str(build), str(work / "results.xml")],
                              capture_output=True, text=True)
        self.assertEqual(proc.returncode, 0, proc.stderr)
        return proc.stdout.splitlines()

    def test_skipped_tests_counted_by_label_and_reason(self):
        self.assertEqual(self.summary("."), [
            "FreeDOS: 2 tests skipped: FreeDOS boot image not found at /x/boot.img",
            "FreeDOS: 1 test skipped: qemu-system-i386 not installed",
        ])

    def test_a_run_without_skips_says_so(self):
        self.assertEqual(self.summary("^dos"), ["No test skipped."])


if __name__ == "__main__":
    unittest.main()
