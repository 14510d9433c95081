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


# ---- A power loss ------------------------------------------------------------
#
# INSTALL cut off after any one of its changes to the disk, then INSTALL run
# again (or, on DOS, revive.bat): the directory ends as it was before or as a
# complete installation leaves it, and no file that was there before is lost
# or overwritten. The host cuts the run off after its Nth change
# (DOSPOWERCUT); the DOS engines stop the emulator when a chosen file appears.

POWER_CUT = 113  # the host's exit status of a run cut off (platform/host/host_power_cut.h)
# The revive.bat of an installation that was undone, which stays there: it
# gives way to the new one only when the installation completes.
EARLIER_SCRIPT = cases.REVIVE + b"rem of an earlier installation\r\n"


class PowerCase:
    def __init__(self, name, setup, older=(), driver_back=False, watch=()):
        self.name = name
        # The files whose appearance stops the emulator, one run each: a
        # few points of every stage of the installation.
        self.watch = ["XP/" + name for name in watch]
        self.before = cases.changed(cases.BASE_TREE, setup)
        self.complete = cases.installed(self.before, older, driver_back)
        self.env = XP
        self.cwd = "DIST"
        self.answers = b"y"

    def outcome(self, tree):
        """"before", "complete" or None for any other Tree."""
        if tree == self.before:
            return "before"
        if tree == self.complete:
            return "complete"
        return None


POWER_CASES = [
    PowerCase("a fresh installation", {},
              watch=["QVX~INST.CPY", "QUORVIX.OLD", "XP-FM.$$$", "QVX~INST.JNL", "QUORVIX.OLD/XP-FM.EXE",
                     "QUORVIX.EXE"]),
    PowerCase("over an active older installation", cases.ACTIVE_OLDER,
              ["ZM.EXE", "XP-FM.EXE", "XP-FM.SAV", "QUOROFF.EXE", "HYDRA.FLG", "SWITCH.BAT", "WHAT.BAT"],
              driver_back=True,
              watch=["QVX~INST.CPY", "QUORVIX.$$$", "QVX~INST.JNL", "QUORVIX.OLD/ZM.EXE", "QUORVIX.OLD/XP-FM.EXE",
                     "QUORVIX.OLD/XP-FM.SAV", "QUORVIX.OLD/WHAT.BAT", "QUORVIX.EXE"]),
    PowerCase("over a deactivated older installation", cases.DEACTIVATED_OLDER,
              ["ZM.SAV", "XP-FM.SAV", "QUOROFF.EXE", "SWITCH.BAT", "WHAT.BAT", "XP-FM.EXE"],
              watch=["REVIVE.$$$", "QVX~INST.JNL", "QUORVIX.OLD/ZM.SAV", "QUORVIX.OLD/SWITCH.BAT",
                     "QUORVIX.OLD/XP-FM.EXE", "QUORVIX.EXE"]),
    PowerCase("over an installation undone before", {"XP/REVIVE.BAT": EARLIER_SCRIPT},
              watch=["QVX~INST.JNL", "REVIVE.$$O", "QUORVIX.EXE"]),
]


def without_script(tree):
    """Tree without revive.bat, which revive.bat itself cannot put back."""
    return {name: data for name, data in tree.items() if name != "XP/REVIVE.BAT"}


def stage(tree):
    """Which files of an installation a Tree holds, for a test's report:
    the names the installation adds or takes away, in short."""
    return " ".join(sorted(name[3:] for name in tree if name.startswith("XP/")
                           and ("$" in name or "~INST" in name or name.startswith("XP/QUORVIX"))))


def differences(tree, expected):
    """The names whose presence or contents differ, for a failure message."""
    return sorted(name for name in set(tree) | set(expected) if tree.get(name, 0) != expected.get(name, 0))
