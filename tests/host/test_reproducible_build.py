"""The same sources give the same DOS executables, byte for byte, whatever
the build directory and the CMake generator: QUORVIX.EXE and INSTALL.EXE are
built twice here, with Ninja in one directory and with Unix Makefiles in
another, deeper one, and compared. Nothing of the build's clock or paths may
reach them, and the link order must not depend on the generator."""

import pathlib
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "lib"))
import build_paths  # noqa: E402
import core_slots  # noqa: E402

PROGRAMS = ("QUORVIX.EXE", "INSTALL.EXE")
TARGETS = ("quorvix_dos", "install_dos")


class ReproducibleExecutables(unittest.TestCase):
    def setUp(self):
        for tool in ("cmake", "ninja", "make", "g++"):
            if shutil.which(tool) is None:
                self.skipTest(f"{tool} is missing")
        self.work = pathlib.Path(tempfile.mkdtemp(prefix="qvx-repro-"))
        self.addCleanup(shutil.rmtree, self.work, True)

    def build(self, generator, directory):
        jobs = str(max(1, min(4, core_slots.count())))
        for command in (
            ["cmake", "-S", str(build_paths.source_dir()), "-B", str(directory), "-G", generator,
             "-DCMAKE_BUILD_TYPE=Release"],
            ["cmake", "--build", str(directory), "-j", jobs, "--target", *TARGETS],
        ):
            done = subprocess.run(command, capture_output=True, text=True)
            self.assertEqual(done.returncode, 0, f"{' '.join(command)}:\n{done.stdout[-3000:]}{done.stderr[-3000:]}")
        return {name: (directory / "dos" / name).read_bytes() for name in PROGRAMS}

    def test_two_generators_in_two_directories_give_the_same_bytes(self):
        ninja = self.build("Ninja", self.work / "a")
        make = self.build("Unix Makefiles", self.work / "another" / "build")
        for name in PROGRAMS:
            with self.subTest(program=name):
                self.assertGreater(len(ninja[name]), 0)
                self.assertEqual(len(ninja[name]), len(make[name]), f"{name}: sizes differ")
                first = next((i for i, (x, y) in enumerate(zip(ninja[name], make[name])) if x != y), None)
                self.assertIsNone(first, f"{name}: the builds differ from byte {first}")


if __name__ == "__main__":
    unittest.main()
