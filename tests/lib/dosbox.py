"""Runs DOS programs for the end-to-end tests, in headless DOSBox or, when
QUORVIX_DOS_ENGINE=freedos, on FreeDOS in QEMU (freedos.py).

A test lays out a directory tree (it becomes drive C:), names the batch lines
to run, and gets back the errorlevel of the last program and whatever files
the run left. Every run has its own configuration and directory, so runs can
go on in parallel.
"""

import os
import pathlib
import shutil
import subprocess
import tempfile

from build_paths import build_dir  # noqa: F401 (tests import it from here too)

DOSBOX = shutil.which("dosbox") or "/usr/bin/dosbox"

CONF = """\
[sdl]
nosound=true
[dosbox]
machine=svga_s3
memsize=16
[cpu]
core=auto
cycles=max
[mixer]
nosound=true
[sblaster]
sbtype=none
[gus]
gus=false
[speaker]
pcspeaker=false
tandy=off
disney=false
[midi]
mpu401=none
mididevice=none
[dos]
xms=false
ems=false
umb=false
[serial]
serial1=disabled
serial2=disabled
serial3=disabled
serial4=disabled
[autoexec]
"""

ERRORLEVEL_FILE = "_ERRLVL.TXT"

ENGINES = ("dosbox", "freedos")



def dos_program(name):
    """Path of a DOS executable of the build, e.g. dos_program("QUORVIX.EXE")."""
    return build_dir() / "dos" / name


def errorlevel_lines(target=ERRORLEVEL_FILE, label="_el"):
    """Batch lines that write the current errorlevel (0-255) to Target, with
    labels of their own (Label + number, at most 8 characters) so that several
    can stand in one batch file."""
    lines = [f"if errorlevel {n} goto {label}{n}" for n in range(255, -1, -1)]
    for n in range(255, -1, -1):
        lines += [f":{label}{n}", f"echo {n}>{target}", f"goto {label}x"]
    lines.append(f":{label}x")
    return lines


def take_errorlevel(drive_c):
    """The errorlevel a run's batch left in Drive_c (None when it never got
    there), with the run's own files removed."""
    level = None
    errfile = pathlib.Path(drive_c) / ERRORLEVEL_FILE
    if errfile.exists():
        text = errfile.read_text(errors="replace").strip()
        level = int(text) if text.isdigit() else None
        errfile.unlink()
    for name in ("_TEST.BAT", "_RUN.BAT"):
        (pathlib.Path(drive_c) / name).unlink(missing_ok=True)
    return level


def write_dos_text(path, lines):
    """Writes Lines as a DOS text file (CR LF after every line)."""
    data = "".join(line + "\r\n" for line in lines)
    pathlib.Path(path).write_bytes(data.encode("cp437"))


class Result:
    def __init__(self, errorlevel, stdout, stderr, timed_out):
        self.errorlevel = errorlevel
        self.stdout = stdout
        self.stderr = stderr
        self.timed_out = timed_out


def engine():
    """The DOS the runs use: "dosbox" (the default) or "freedos"
    (QUORVIX_DOS_ENGINE)."""
    name = os.environ.get("QUORVIX_DOS_ENGINE", "dosbox") or "dosbox"
    if name not in ENGINES:
        raise ValueError(f"QUORVIX_DOS_ENGINE={name}: use one of {', '.join(ENGINES)}")
    return name


def run(drive_c, lines, timeout=60, drives=None, extra_mounts=None, machine=None, xms=False,
        version=None):
    """Runs the batch Lines with Drive_c as C: (the current drive and
    directory C:\\) on the engine that engine() names; see run_dosbox()
    and freedos.run()."""
    if engine() == "freedos":
        import freedos

        return freedos.run(drive_c, lines, timeout, drives, extra_mounts, machine, xms, version)
    return run_dosbox(drive_c, lines, timeout, drives, extra_mounts, machine, xms, version)


def run_dosbox(drive_c, lines, timeout=60, drives=None, extra_mounts=None, machine=None, xms=False,
               version=None):
    """Runs the batch Lines with Drive_c as C: (the current drive and
    directory C:\\), then records the errorlevel that the last command left.

    Drives maps further letters to host directories ({"D": path}); a value
    ("image", path) mounts a floppy image with imgmount instead. Returns a
    Result; Result.errorlevel is None when the run hung or the batch never
    reached its end. Machine names DOSBox's video card ("hercules" for a
    monochrome adapter); the default is a colour VGA. Xms gives DOS an
    XMS driver. Version ("2.11") is the DOS version to report.
    """
    drive_c = pathlib.Path(drive_c)
    work = pathlib.Path(tempfile.mkdtemp(prefix="dosbox-"))
    try:
        conf = work / "dosbox.conf"
        text = CONF.replace("machine=svga_s3", "machine=" + machine) if machine else CONF
        conf.write_text(text.replace("xms=false", "xms=true") if xms else text)
        errfile = drive_c / ERRORLEVEL_FILE
        if errfile.exists():
            errfile.unlink()
        if version:
            lines = ["ver set " + " ".join(version.split("."))] + list(lines)
        # The lines may change directory: the errorlevel goes to C:\ all the same.
        write_dos_text(drive_c / "_TEST.BAT",
                       ["@echo off"] + list(lines) + errorlevel_lines("C:\\" + ERRORLEVEL_FILE))
        write_dos_text(drive_c / "_RUN.BAT", ["@echo off", "call _TEST.BAT", "exit"])
        args = [DOSBOX, "-conf", str(conf), "-noconsole", "-c", f"mount c \"{drive_c}\""]
        for letter, target in (drives or {}).items():
            if isinstance(target, tuple) and target[0] == "image":
                args += ["-c", f"imgmount {letter.lower()} \"{target[1]}\" -t floppy"]
            else:
                args += ["-c", f"mount {letter.lower()} \"{target}\""]
        for command in extra_mounts or []:
            args += ["-c", command]
        args += ["-c", "c:", "-c", "cls", "-c", "_RUN.BAT"]
        env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy", HOME=str(work))
        timed_out = False
        try:
            proc = subprocess.run(["timeout", "-k", "2", str(timeout)] + args, env=env,
                                  stdin=subprocess.DEVNULL, capture_output=True, cwd=work,
                                  timeout=timeout + 10)
            out, err = proc.stdout, proc.stderr
            timed_out = proc.returncode in (124, 137)
        except subprocess.TimeoutExpired as exc:
            out, err, timed_out = exc.stdout or b"", exc.stderr or b"", True
        return Result(take_errorlevel(drive_c), out, err, timed_out)
    finally:
        shutil.rmtree(work, ignore_errors=True)


def find_case_insensitive(directory, name):
    """The entry of Directory whose name equals Name ignoring case, or None
    (DOSBox creates names in upper case)."""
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


# Without the FreeDOS boot image the FreeDOS leg cannot run: say so in one
# line and let CTest count the script as skipped.
SKIPPED = 77
if engine() == "freedos":
    import sys

    import freedos

    if freedos.missing_reason():
        print("skipped:", freedos.missing_reason())
        sys.exit(SKIPPED)
