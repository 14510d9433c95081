"""What a DOS run of the end-to-end tests consists of on either engine
(dosbox.py, freedos.py): the batch files it executes in C:\\, the errorlevel
it writes to a file, the Result a run gives back, and the readers of what it
leaves (names DOS created in upper case, a screen dump)."""

import os
import pathlib

ERRORLEVEL_FILE = "_ERRLVL.TXT"
# The test's lines and the errorlevel lines after them; _RUN.BAT calls it.
TEST_BATCH = "_TEST.BAT"
RUN_BATCH = "_RUN.BAT"


def errorlevel_lines(target=ERRORLEVEL_FILE, label=None):
    """Batch lines that write the current errorlevel (0-255, in decimal) to
    Target. FreeDOS's shell knows %ERRORLEVEL%: there one line does it (the
    lines below cost it a fifth of a second each time). DOSBox's shell, like
    MS-DOS's, does not: the lines work digit by digit with "if errorlevel"
    (true at or above the number) and three environment variables that they
    remove again, so that the environment the next program gets stays as it
    was. The tests of 256 and above that the hundreds 2 and the tens 25
    would make are left out. (Label is no longer used: the lines have no
    labels.)"""
    del label
    # The variable that dos_engine.py reads; this module imports no engine.
    if os.environ.get("QUORVIX_DOS_ENGINE") == "freedos":
        return [f"echo %ERRORLEVEL%>{target}"]
    lines = ["if errorlevel 100 set _QH=1", "if errorlevel 200 set _QH=2",
             "set _QT=%_QH%0", 'if "%_QH%"=="" set _QT=']
    for digit in range(1, 10):
        guard = 'if not "%_QH%"=="2" ' if digit >= 6 else ""
        lines.append(f"{guard}if errorlevel %_QH%{digit}0 set _QT=%_QH%{digit}")
    lines += ["set _QU=%_QT%0", 'if "%_QT%"=="" set _QU=0']
    for digit in range(1, 10):
        guard = 'if not "%_QT%"=="25" ' if digit >= 6 else ""
        lines.append(f"{guard}if errorlevel %_QT%{digit} set _QU=%_QT%{digit}")
    return lines + [f"echo %_QU%>{target}", 'if not "%_QH%"=="" set _QH=',
                    'if not "%_QT%"=="" set _QT=', "set _QU="]


def write_dos_text(path, lines):
    """Writes Lines as a DOS text file (CR LF after every line)."""
    data = "".join(line + "\r\n" for line in lines)
    pathlib.Path(path).write_bytes(data.encode("cp437"))


def write_batches(drive_c, lines, run_ends_with=(), run_starts_with=()):
    """Writes _TEST.BAT (the Lines, then the errorlevel into C:\\_ERRLVL.TXT:
    the lines may change directory) and _RUN.BAT, which runs the lines
    Run_starts_with, calls it and then runs the lines Run_ends_with, into
    Drive_c."""
    drive_c = pathlib.Path(drive_c)
    (drive_c / ERRORLEVEL_FILE).unlink(missing_ok=True)
    write_dos_text(drive_c / TEST_BATCH,
                   ["@echo off"] + list(lines) + errorlevel_lines("C:\\" + ERRORLEVEL_FILE))
    write_dos_text(drive_c / RUN_BATCH, ["@echo off"] + list(run_starts_with) + ["call " + TEST_BATCH]
                   + list(run_ends_with))


def remove_batches(drive_c):
    for name in (TEST_BATCH, RUN_BATCH):
        (pathlib.Path(drive_c) / name).unlink(missing_ok=True)


def take_errorlevel(drive_c):
    """The errorlevel a run's batch left in Drive_c (None when it never got
    there), with the run's own files removed."""
    level = None
    errfile = pathlib.Path(drive_c) / ERRORLEVEL_FILE
    if errfile.exists():
        text = errfile.read_text(errors="replace").strip()
        level = int(text) if text.isdigit() else None
        errfile.unlink()
    remove_batches(drive_c)
    return level


class Result:
    def __init__(self, errorlevel, stdout, stderr, timed_out):
        self.errorlevel = errorlevel  # None when the run hung or the batch never reached its end
        self.stdout = stdout
        self.stderr = stderr
        self.timed_out = timed_out


def find_case_insensitive(directory, name):
    """The entry of Directory whose name equals Name ignoring case, or None
    (DOS creates names in upper case)."""
    directory = pathlib.Path(directory)
    if not directory.is_dir():
        return None
    for entry in directory.iterdir():
        if entry.name.lower() == name.lower():
            return entry
    return None


def screen_text(dump):
    """The 25 rows of a 4000-byte screen dump as text (characters only)."""
    rows = []
    for row in range(25):
        cells = dump[row * 160:(row + 1) * 160]
        rows.append(bytes(cells[0::2]).decode("cp437"))
    return rows
