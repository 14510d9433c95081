"""The installer when the operating system refuses a move into the backup
directory, shared by the host tests (tests/e2e/test_faults_install.py) and
the DOS tests (tests/dosbox/test_faults_install.py).

A refused move into the backup directory is not reported at once: the next
operation that checks for errors ends the installer with the refusal's number,
after which nothing more may change. Every case gives the whole tree
afterwards, so that no file of the user's CrossPoint or of an older
installation is lost or changed, and shows which files had already moved.
"""

import re

import install_cases as cases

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
