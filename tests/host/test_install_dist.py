"""The distribution as the build lays it out: the programs of the DOS build
and the documents, with the names and line ends that DOS users expect, and a
manual that quotes the installer's messages as the installer writes them."""

import pathlib
import re
import subprocess
import sys
import tempfile
import unittest
import zipfile

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "lib"))
from build_paths import build_dir, source_dir  # noqa: E402
from session import RELEASED, VERSION  # noqa: E402

DIST = build_dir() / "dist"
DOS = build_dir() / "dos"
ARCHIVE = DIST / ("QVX" + VERSION.replace(".", "") + ".ZIP")
ARCHIVED = ["FILE_ID.DIZ", "QUORVIX.TXT", "HYDRACOM.SMP", "INSTALL.EXE", "QUORVIX.EXE"]


def dos_text_lines(data):
    """The lines of a CR LF text; fails on a bare CR or LF."""
    assert data.endswith(b"\r\n"), "the last line ends in CR LF"
    lines = data[:-2].split(b"\r\n")
    for line in lines:
        assert b"\r" not in line and b"\n" not in line, "a bare CR or LF in %r" % line
    return [line.decode("cp437") for line in lines]


@unittest.skipUnless(DIST.is_dir(), "the distribution is not laid out")
class Distribution(unittest.TestCase):
    def test_holds_the_programs_and_the_documents_under_8_3_names(self):
        names = {p.name for p in DIST.iterdir()}
        expected = {"FILE_ID.DIZ", "QUORVIX.TXT", "HYDRACOM.SMP"}
        if (DOS / "INSTALL.EXE").exists():
            expected |= {"INSTALL.EXE", "QUORVIX.EXE", ARCHIVE.name}
        self.assertEqual(names, expected)
        for name in names:
            self.assertRegex(name, r"^[A-Z0-9_~-]{1,8}(\.[A-Z0-9_~-]{1,3})?$")
        for program in expected & {"INSTALL.EXE", "QUORVIX.EXE"}:
            self.assertEqual((DIST / program).read_bytes(), (DOS / program).read_bytes(), program)

    @unittest.skipUnless(ARCHIVE.exists(), "the DOS build is off: no archive")
    def test_archive_holds_the_distribution_dated_as_released_and_is_the_same_on_every_build(self):
        day, month, year = (int(part) for part in RELEASED.split("."))
        with zipfile.ZipFile(ARCHIVE) as archive:
            self.assertIsNone(archive.testzip())
            self.assertEqual(archive.namelist(), ARCHIVED)
            for info in archive.infolist():
                self.assertEqual(info.date_time, (1900 + year, month, day, 0, 0, 0), info.filename)
                self.assertEqual((info.create_system, info.external_attr), (0, 0x20), info.filename)
                self.assertEqual(archive.read(info), (DIST / info.filename).read_bytes(), info.filename)
        # Made again, later, from the same files: the same bytes.
        with tempfile.TemporaryDirectory() as work:
            again = pathlib.Path(work) / ARCHIVE.name
            subprocess.run([sys.executable, str(source_dir() / "dist" / "make_archive.py"), str(again), RELEASED]
                           + [str(DIST / name) for name in ARCHIVED], check=True)
            self.assertEqual(again.read_bytes(), ARCHIVE.read_bytes())

    def test_file_id_diz_is_ten_short_ascii_lines_at_most_name_and_version_first(self):
        lines = dos_text_lines((DIST / "FILE_ID.DIZ").read_bytes())
        self.assertLessEqual(len(lines), 10)
        for line in lines:
            self.assertLessEqual(len(line), 45, line)
            self.assertRegex(line, r"^[\x20-\x7e]*$")
        self.assertRegex(lines[0], r"^Quorvix %s\b" % re.escape(VERSION))

    def test_manual_is_dos_text_and_quotes_the_installers_messages(self):
        lines = dos_text_lines((DIST / "QUORVIX.TXT").read_bytes())
        self.assertTrue(lines[1].endswith("Q U O R V I X   " + VERSION), lines[1])
        for line in lines:
            self.assertLessEqual(len(line), 79, line)
        manual = "\n".join(lines)
        for message in [
            "Path to CrossPoint:",
            "Quorvix already exists. Installation terminated.",
            "HydraCom not found in C:\\XP\\",
            "Error: xp-fm.exe not found.",
            "Error: quorvix.exe not found.",
            "Installation aborted.",
            "Activated Quorvix found ...  Quorvix successfully removed.",
            "Deactivated Quorvix found ...  Quorvix successfully removed.",
            "Installing Quorvix to C:\\XP\\ ... Continue (y/n)?",
            "Installation complete.",
            "set quorvix=c:\\protocol\\hydra",
            "Runtime error 002 at ReadConfigValue/open xpoint.cfg.",
            "Swapping to disk failed, HydraCom runs with less memory",
            "Error: no memory to load Quorvix back after HydraCom: a program that\n"
            "     HydraCom started stays resident. The received files are kept in HYDTEMP.",
            "Error: Quorvix's memory came back damaged from QVX~SWAP.$$$ or extended\n"
            "     memory. The received files are kept in HYDTEMP.",
            "Error: hydracom.exe not found.",
            "nor in C:\\HYDRA\\, which QUORVIX names.",
            "Error: the mail inbound directory C:\\XP\\MAIL\\ does not exist",
            "Received files stay in HYDTEMP, and zmtemp.log names them there",
            "Nothing was changed.",
            "Move it out of QUORVIX.OLD and run INSTALL again.",
            "Run ATTRIB -R C:\\XP\\XP-FM.EXE and then INSTALL again.",
            "Make room on the drive",
            "Error: copying quorvix.exe to C:\\XP\\ (DOS error 39).",
            "Error: moving C:\\XP\\REVIVE.$$$ to C:\\XP\\REVIVE.BAT (DOS error 5).",
            "To put it back, run in C:\\XP\\:",
            "Everything else is as it was before.",
            "DEVICE=C:\\DOS\\HIMEM.SYS",
            "SET QUORVIX=C:\\HYDRA",
            "There is no XP.EXE in C:\\NOWHERE\\: type the directory CrossPoint is in.",
            "Install it all the same (y/n)?",
            "INSTALL looks for XP-FM.EXE and QUORVIX.EXE in C:\\QVX\\, where it was started.",
            "Error: INSTALL was started in CrossPoint's directory C:\\XP\\ itself.\n"
            "  Unpack the distribution into a directory of its own, put the Hydra-capable\n"
            "  XP-FM.EXE beside INSTALL.EXE there, and run INSTALL in that directory.",
            "Error: C:\\QVX\\XP-FM.EXE is CrossPoint's plain mailer: it starts ZM.EXE,\n  never Quorvix.",
            "Error: C:\\QVX\\XP-FM.EXE does not start Quorvix: it names no QUORVIX.EXE.",
            "Only CrossPoint's Hydra-capable XP-FM.EXE starts Quorvix (QUORVIX.TXT,\n"
            "  chapter 3). Put that one beside INSTALL.EXE and run INSTALL again.",
            "Warning: C:\\QVX\\XP-FM.EXE is packed, so INSTALL cannot see whether it\n"
            "  starts Quorvix. Only CrossPoint's Hydra-capable XP-FM.EXE does; the plain one\n"
            "  starts ZM.EXE, and Quorvix would then never run.",
            "Left in HYDTEMP: BAD-XFER.001 (stale: NOTES.ZIP arrived\n         complete; it may be deleted)",
            "An installation was cut off earlier (a power loss or a reset). It is taken\n"
            "     back: C:\\XP\\ is as it was before it.",
            "QUORVIX.OLD\\ still holds files that were not put back, because a file of",
            "Nothing restored: no backup of the mailer (QUORVIX.OLD\\XP-FM.EXE) here.",
            "Quorvix removed.",
            "HydraCom takes no IRQ: for IRQ 5 load a FOSSIL driver",
            "File requests sent from qvx~req.lst",
        ]:
            self.assertIn(message, manual)
        # Every errorlevel of the bridge and the DOS errors users meet most.
        for code in ("0", "1", "13", "94", "95", "97", "98", "99"):
            self.assertRegex(manual, r"\n +%s +\S" % code)
        for error in ("2", "3", "5", "17", "39"):
            self.assertRegex(manual, r"\n +%s  [A-Z]" % error)

    def test_hydracom_sample_is_dos_text_in_hydracoms_own_words(self):
        # Every setting it shows, with its ";" taken away, is a word of
        # HydraCom 1.00's (by its first three letters, as HydraCom reads it).
        lines = dos_text_lines((DIST / "HYDRACOM.SMP").read_bytes())
        settings = [line[1:].split()[0] for line in lines if re.match(r"^;[A-Z]{3,}( |$)", line)]
        self.assertEqual(settings, ["NOCARRIER", "DROPDTR", "NOINIT", "LOG", "LEVEL"])
        for line in lines:
            self.assertLessEqual(len(line), 79, line)
            self.assertTrue(line.startswith(";"), line)
        words = {"POR", "SPE", "BAU", "LIN", "PAR", "HAN", "NOI", "DRO", "NOB", "MAI", "NOO", "HDX", "TXW", "RXW",
                 "NOC", "LOG", "LEV", "RES", "REC", "UPL", "NOR", "NOS", "OPT"}
        self.assertLessEqual({word[:3] for word in settings}, words)


if __name__ == "__main__":
    unittest.main()
