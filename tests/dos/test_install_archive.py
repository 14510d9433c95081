"""The distribution archive as a user gets it: unpacked into C:\\DIST beside
CrossPoint's Hydra-capable mailer, INSTALL run from there under DOS, and the
installed bridge started from CrossPoint's directory."""

import pathlib
import shutil
import sys
import tempfile
import unittest
import zipfile

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "lib"))
import dos_engine  # noqa: E402
import dosbox  # noqa: E402
from build_paths import build_dir  # noqa: E402
from dos_install import install_lines, read_output  # noqa: E402
import install_cases as cases  # noqa: E402
import session  # noqa: E402

ARCHIVE = build_dir() / "dist" / ("QVX" + session.VERSION.replace(".", "") + ".ZIP")


@unittest.skipUnless(ARCHIVE.exists(), "the distribution archive is not built")
class ArchiveInstall(unittest.TestCase):
    def test_unpacked_archive_installs_and_the_bridge_runs(self):
        root = pathlib.Path(tempfile.mkdtemp(prefix="quorvix-dos-archive-"))
        self.addCleanup(shutil.rmtree, root, ignore_errors=True)
        cases.lay_out(root, {name: data for name, data in cases.BASE_TREE.items() if name.startswith("XP/")})
        with zipfile.ZipFile(ARCHIVE) as archive:
            archive.extractall(root / "DIST")
            bridge = archive.read("QUORVIX.EXE")
        (root / "DIST" / "XP-FM.EXE").write_bytes(cases.DIST_MAILER)
        (root / "ANSWERS.TXT").write_bytes(b"y")
        result = dos_engine.run(root, install_lines(cases.XP, "DIST") + ["cd \\XP", "QUORVIX ? > \\BANNER.TXT", "cd \\"])
        self.assertEqual(cases.screen_lines(read_output(root)),
                         cases.screen_lines(cases.found("C:\\XP\\") + cases.confirm("C:\\XP\\") + cases.COMPLETE))
        self.assertEqual(result.errorlevel, 0)
        tree = cases.snapshot(root)
        self.assertEqual(tree["XP/QUORVIX.EXE"], bridge)
        self.assertEqual(tree["XP/XP-FM.EXE"], cases.DIST_MAILER)
        self.assertEqual(tree["XP/QUORVIX.OLD/XP-FM.EXE"], cases.CROSSPOINT_MAILER)
        self.assertEqual(tree["XP/REVIVE.BAT"], cases.REVIVE)
        banner = dosbox.find_case_insensitive(root, "BANNER.TXT").read_bytes().decode("cp437")
        self.assertIn(f"v{session.VERSION}, released {session.RELEASED}", banner)


if __name__ == "__main__":
    unittest.main()
