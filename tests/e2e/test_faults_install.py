"""The installer when the operating system refuses a move, on the host build.

A refused move into the backup directory is not reported at once: the next
operation that checks for errors ends the installer with the refusal's number,
after which nothing more may change. Every case compares the whole tree
afterwards, so that no file of the user's CrossPoint or of an older
installation is lost or changed, and shows which files had already moved. The
DOS build runs the same cases under DOSBox (tests/dosbox/test_faults_install.py).
"""

import pathlib
import re
import shutil
import sys
import tempfile
import unittest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "lib"))
import install_cases as cases  # noqa: E402

XP = {"XP": "c:\\xp"}


class Fault:
    def __init__(self, name, setup, moved=(), driver_back=False, code=5, shown=""):
        self.name = name
        self.before = cases.changed(cases.BASE_TREE, setup)
        self.answers = b"y"
        self.env = XP
        self.cwd = "DIST"
        # Only what moved before the refusal has changed.
        self.after = dict(self.before)
        for older in moved:
            self.after["XP/QUORVIX.OLD/" + older] = self.after.pop("XP/" + older)
        if driver_back:
            self.after["XP/ZM.EXE"] = self.after.pop("XP/PDZM.EXE")
        self.code = code          # exit code, or {system: code} (see session.system())
        self.shown = shown        # what the installer wrote after the question

    def exit_code(self, form):
        return self.code[form] if isinstance(self.code, dict) else self.code

    def screen(self, form):
        """A pattern of the whole console text, ending in the runtime error."""
        return (re.escape(cases.found("C:\\XP\\") + cases.confirm("C:\\XP\\") + self.shown)
                + r"(\r\n)?Runtime error %03d at \S[^\r\n]*\.\r\n$" % self.exit_code(form))


def in_backup(*names):
    return {"XP/QUORVIX.OLD/": None, **{"XP/QUORVIX.OLD/" + name: b"kept from before" for name in names}}


ACTIVATED = "Activated Quorvix found ...  "
DEACTIVATED = "Deactivated Quorvix found ...  "

FAULTS = [
    # The backup already holds switch.bat of an active older installation:
    # the refusal is certain before the first move, so nothing moves at all
    # (moving up to switch.bat would leave CrossPoint's mailer in the backup).
    Fault("a switch.bat the backup already holds", dict(cases.ACTIVE_OLDER, **in_backup("SWITCH.BAT")),
          shown=ACTIVATED),
    Fault("a what.bat the backup already holds", dict(cases.DEACTIVATED_OLDER, **in_backup("WHAT.BAT")),
          shown=DEACTIVATED),
    # The first move is refused: CrossPoint's driver must not be renamed onto
    # the older program, and nothing else moves.
    Fault("an older zm.exe the backup already holds", dict(cases.ACTIVE_OLDER, **in_backup("ZM.EXE")),
          shown=ACTIVATED),
    Fault("a parked zm.sav the backup already holds", dict(cases.DEACTIVATED_OLDER, **in_backup("ZM.SAV")),
          shown=DEACTIVATED),
    # A plain file in the backup directory's place: the mailer cannot move
    # into it (path not found, as FreeDOS says; DOSBox reports every refused
    # rename as 2).
    Fault("a plain file named quorvix.old", {"XP/QUORVIX.OLD": b"not a directory"},
          code={"host": 3, "dosbox": 2, "freedos": 3}),
]


@unittest.skipUnless(cases.INSTALL.exists(), "the host installer is not built")
class HostInstallerFaults(unittest.TestCase):
    def test_refused_moves_into_the_backup(self):
        root = pathlib.Path(tempfile.mkdtemp(prefix="quorvix-install-faults-"))
        self.addCleanup(shutil.rmtree, root, True)
        for n, fault in enumerate(FAULTS):
            with self.subTest(fault.name):
                drive = root / str(n)
                cases.lay_out(drive, fault.before)
                code, output = cases.run_host(drive, fault)
                self.assertRegex(output, fault.screen("host"))
                self.assertEqual(code, fault.exit_code("host"))
                self.assertEqual(cases.readable(cases.snapshot(drive)), cases.readable(fault.after))


if __name__ == "__main__":
    unittest.main()
