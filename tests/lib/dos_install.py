"""INSTALL.EXE run under DOS as a user runs it: INSTALL < ANSWERS.TXT >
OUT.TXT in the unpacked distribution, and the revive.bat an installation
wrote, for the DOS installer tests. A case is an install_cases.Case or one
of the same shape (name, env, cwd, answers, before)."""

import pathlib
import shutil

import dos_engine
import install_cases as cases
from build_paths import dos_program
from dos_batch import find_case_insensitive

INSTALL = dos_program("INSTALL.EXE")
SCRDUMP = dos_program("SCRDUMP.EXE")


def dos_path(relative):
    return "\\" + relative.replace("/", "\\")


def install_lines(env, cwd):
    """Batch lines that run INSTALL in C:\\Cwd with the variables Env, the
    answers from C:\\ANSWERS.TXT and the screen text into C:\\OUT.TXT."""
    return [f"set {name}={value}" for name, value in env.items()] + [
        "cd " + dos_path(cwd),
        "INSTALL < \\ANSWERS.TXT > \\OUT.TXT",
        "cd \\",  # the errorlevel file is written in the root; cd leaves the errorlevel alone
    ]


def read_output(drive_c):
    """OUT.TXT as text, None when the run wrote none."""
    out = find_case_insensitive(drive_c, "OUT.TXT")
    return out.read_bytes().decode("cp437") if out else None


class Run:
    """One case, in a drive C: of its own."""

    def __init__(self, case, root):
        self.case = case
        self.root = root
        self.skip = {case.cwd + "/INSTALL.EXE"}
        cases.lay_out(root, case.before)
        shutil.copy(INSTALL, root / case.cwd / "INSTALL.EXE")
        (root / "ANSWERS.TXT").write_bytes(case.answers)

    def install(self, extra_lines=()):
        result = dos_engine.run(self.root, install_lines(self.case.env, self.case.cwd) + list(extra_lines))
        self.output = read_output(self.root)
        self.errorlevel = result.errorlevel
        self.after = cases.snapshot(self.root, self.skip)
        return self

    def revive(self, before_lines=(), cwd="XP", script="REVIVE.BAT"):
        """Runs Script (revive.bat) in C:\\Cwd (after Before_lines there); the
        tree afterwards."""
        write_yes(self.root)
        dos_engine.run(self.root, ["cd " + dos_path(cwd)] + list(before_lines)
                   + [revive_line(script) + " > \\REVIVE.OUT", "cd \\"])
        return cases.snapshot(self.root, self.skip)


def install_onto_floppy(drive_c, floppy):
    """Installs from C:\\DIST into A:\\XP, answering "y"; the run's Result
    and the screen text."""
    cases.lay_out(drive_c, {name: data for name, data in cases.BASE_TREE.items() if name.startswith("DIST/")})
    shutil.copy(INSTALL, pathlib.Path(drive_c) / "DIST" / "INSTALL.EXE")
    (pathlib.Path(drive_c) / "ANSWERS.TXT").write_bytes(b"y")
    result = dos_engine.run(drive_c, install_lines({"XP": "a:\\xp"}, "DIST"), drives={"A": ("image", floppy.image)})
    return result, read_output(drive_c)


def floppy_tree(floppy):
    """The directories and files on the floppy, as install_cases.snapshot()
    gives them (files in the root, the filler among them, left out)."""
    return cases.snapshot(floppy.copy_out())


def revive_line(script="REVIVE.BAT"):
    """The batch line that runs Script. MS-DOS's and FreeDOS's shell ask "Are
    you sure (Y/N)?" before revive.bat empties QUORVIX.OLD; the answer comes
    from C:\\YES.TXT. (DOSBox's shell does not ask.)"""
    return f"%COMSPEC% /C {script} < C:\\YES.TXT"


def write_yes(drive_c):
    (pathlib.Path(drive_c) / "YES.TXT").write_bytes(b"Y\r\n")
