"""The shared test library (tests/lib/) stays importable on its own: every
module imports without a build and without the FreeDOS boot image, whichever
engine is chosen, and no two of its modules import each other (directly or
round a longer circle), so that a module can be read and loaded alone."""

import ast
import os
import pathlib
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


if __name__ == "__main__":
    unittest.main()
