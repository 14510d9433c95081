"""The shared test library (tests/lib/) stays importable on its own: every
module imports without a build and without the FreeDOS boot image, whichever
engine is chosen, and no two of its modules import each other (directly or
round a longer circle), so that a module can be read and loaded alone."""

import ast
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile
import unittest

LIB = pathlib.Path(__file__).resolve().parents[1] / "lib"
MODULES = sorted(p.stem for p in LIB.glob("*.py"))


def imports_of(module):
    """The tests/lib modules that Module imports."""
    tree = ast.parse((LIB / (module + ".py")).read_text())
    names = set()
    for node in ast.walk(tree):
        if isinstance(node, ast.Import):
            names.update(alias.name for alias in node.names)
        elif isinstance(node, ast.ImportFrom) and node.module:
            names.add(node.module)
    return names & set(MODULES)


class TestLibrary(unittest.TestCase):
    def test_every_module_imports_without_build_or_boot_image(self):
        nowhere = tempfile.mkdtemp(prefix="no-build-")
        self.addCleanup(os.rmdir, nowhere)
        for engine in ("dosbox", "freedos"):
            env = dict(os.environ, QUORVIX_BUILD=nowhere, QUORVIX_DOS_ENGINE=engine,
                       QUORVIX_FREEDOS_IMAGE=os.path.join(nowhere, "boot.img"))
            for module in MODULES:
                with self.subTest(engine=engine, module=module):
                    proc = subprocess.run([sys.executable, "-c", f"import {module}"], cwd=LIB, env=env,
                                          capture_output=True, text=True)
                    self.assertEqual(proc.returncode, 0, proc.stderr + proc.stdout)

    def test_no_circle_of_imports(self):
        graph = {module: imports_of(module) for module in MODULES}

        def circle_from(start, here, path):
            for name in sorted(graph[here]):
                if name == start:
                    return path + [name]
                if name not in path:
                    found = circle_from(start, name, path + [name])
                    if found:
                        return found
            return None

        for module in MODULES:
            with self.subTest(module=module):
                self.assertIsNone(circle_from(module, module, [module]))


HAVE_FAT_TOOLS = bool(shutil.which("mcopy") and (shutil.which("mkfs.fat") or os.path.exists("/usr/sbin/mkfs.fat")))


@unittest.skipUnless(HAVE_FAT_TOOLS, "mtools or dosfstools missing")
class DiskWatch(unittest.TestCase):
    """The power cut's watch reads a FreeDOS disk image itself: it finds a
    file below directories of several clusters, in any case, and nothing
    that is not there or was deleted."""

    def test_finds_what_the_disk_holds(self):
        sys.path.insert(0, str(LIB))
        import fat_image
        import freedos
        tree = pathlib.Path(tempfile.mkdtemp(prefix="disk-watch-"))
        self.addCleanup(shutil.rmtree, tree, True)
        (tree / "xp" / "quorvix.old").mkdir(parents=True)
        for n in range(150):  # three clusters of directory entries
            (tree / "xp" / f"F{n:03}.DAT").write_bytes(b"x")
        (tree / "xp" / "quorvix.old" / "ZM.EXE").write_bytes(b"z")
        (tree / "xp" / "GONE.TXT").write_bytes(b"g")
        image = tree / "C.IMG"
        (tree / "c").mkdir()
        shutil.move(str(tree / "xp"), str(tree / "c" / "xp"))
        freedos.make_disk(image, tree / "c")
        fat_image.mtools("mdel", "-i", f"{image}@@1M", "::XP/GONE.TXT")
        offset = freedos.PARTITION_SECTOR * 512
        for path, there in [("XP/QUORVIX.OLD/ZM.EXE", True), ("xp/Quorvix.old/zm.exe", True),
                            ("XP/F149.DAT", True), ("XP/QUORVIX.OLD", True), ("XP/F150.DAT", False),
                            ("XP/GONE.TXT", False), ("XP/QUORVIX.OLD/ZM.SAV", False), ("XQ/ZM.EXE", False)]:
            with self.subTest(path=path):
                self.assertEqual(fat_image.fat16_has(image, offset, path), there)
        self.assertFalse(fat_image.fat16_has(tree / "NONE.IMG", offset, "XP"))


if __name__ == "__main__":
    unittest.main()
