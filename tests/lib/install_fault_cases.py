"""The installer when something stands in the way of a move into the backup
or of the last step, shared by the host tests
(tests/host/test_faults_install.py) and the DOS tests
(tests/dos/test_faults_install.py).

What DOS would certainly refuse is found before the question and before
anything changes; a refusal that comes later takes back every move made before it. Either way CrossPoint's
directory ends as it was: every case expects the whole tree unchanged.
"""

import install_cases as cases

XP = {"XP": "c:\\xp"}


class Fault:
    def __init__(self, name, setup, shown, code=0, asked=False):
        self.name = name
        self.before = cases.changed(cases.BASE_TREE, setup)
        self.answers = b"y"
        self.env = XP
        self.cwd = "DIST"
        self.after = dict(self.before)  # nothing may change
        self.code = code          # exit code
        self.shown = shown        # what the installer wrote after the path (or the question)
        self.asked = asked        # the question came first: the fault shows only after "yes"

    def exit_code(self, form):
        return self.code

    def screen(self, form):
        """The whole console text."""
        return cases.found("C:\\XP\\") + (cases.confirm("C:\\XP\\") if self.asked else "") + self.shown


def in_backup(*names):
    return {"XP/QUORVIX.OLD/": None, **{"XP/QUORVIX.OLD/" + name: b"kept from before" for name in names}}


def already_holds(name):
    return cases.refused(f"C:\\XP\\QUORVIX.OLD\\ already holds {name} from an earlier installation.",
                         "Move it out of QUORVIX.OLD and run INSTALL again.")


FAULTS = [
    # A name the backup holds already, from an earlier run: DOS would refuse
    # that move, so nothing moves at all (moving up to it would leave
    # CrossPoint's mailer in the backup).
    Fault("a switch.bat the backup already holds", dict(cases.ACTIVE_OLDER, **in_backup("SWITCH.BAT")),
          already_holds("SWITCH.BAT")),
    Fault("a what.bat the backup already holds", dict(cases.DEACTIVATED_OLDER, **in_backup("WHAT.BAT")),
          already_holds("WHAT.BAT")),
    Fault("an older zm.exe the backup already holds", dict(cases.ACTIVE_OLDER, **in_backup("ZM.EXE")),
          already_holds("ZM.EXE")),
    Fault("a parked zm.sav the backup already holds", dict(cases.DEACTIVATED_OLDER, **in_backup("ZM.SAV")),
          already_holds("ZM.SAV")),
    # A plain file in the backup directory's place.
    Fault("a plain file named quorvix.old", {"XP/QUORVIX.OLD": b"not a directory"},
          cases.refused("C:\\XP\\QUORVIX.OLD is a file, and the backup directory needs that name.",
                        "Rename or delete it and run INSTALL again.")),
    # The last step is refused (a directory has revive.bat's name): every
    # move of the older installation, CrossPoint's driver and the mailer
    # goes back, and the copies go.
    Fault("the last rename refused after an older installation moved",
          dict(cases.ACTIVE_OLDER, **{"XP/REVIVE.BAT/": None}),
          cases.COPYING + cases.text(
              "Activated Quorvix found ...  Quorvix successfully removed.", "",
              "Error: moving C:\\XP\\REVIVE.$$$ to C:\\XP\\REVIVE.BAT (DOS error 5).",
              "Nothing was changed.", "") + cases.ABORTED, code=5, asked=True),
]
