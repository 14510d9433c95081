"""The DOSBox engine of the DOS end-to-end tests: runs a batch in headless
DOSBox with a host directory as C:. dos_engine.run() chooses between it
and FreeDOS (freedos.py); tests call that one.

A test lays out a directory tree (it becomes drive C:), names the batch lines
to run, and gets back the errorlevel of the last program and whatever files
the run left. Every run has its own configuration and directory, so runs can
go on in parallel, one a core (core_slots.py).
"""

import os
import pathlib
import shutil
import subprocess
import tempfile

import core_slots
import dos_batch
# Names tests took from here before the engine choice moved to dos_engine.py.
from build_paths import build_dir, dos_program  # noqa: F401
from dos_batch import (ERRORLEVEL_FILE, Result, errorlevel_lines, find_case_insensitive,  # noqa: F401
                       screen_text, take_errorlevel, write_dos_text)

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

ENGINE_VARIABLE = "QUORVIX_DOS_ENGINE"


def no_logo_library():
    """The library that spares every DOSBox start its 0.6 s logo
    (dosbox_no_logo.cpp, built with the tests), or None when the build has
    none: then DOSBox starts with its logo, only slower."""
    path = build_dir() / "tests" / "dosbox_no_logo.so"
    return path if path.is_file() else None


def run(drive_c, lines, timeout=60, drives=None, extra_mounts=None, machine=None, xms=False,
        version=None):
    """Runs the batch Lines in DOSBox with Drive_c as C: (the current drive
    and directory C:\\), then records the errorlevel that the last command left.

    Drives maps further letters to host directories ({"D": path}); a value
    ("image", path) mounts a floppy image with imgmount instead. Extra_mounts
    are further DOSBox commands before the batch. Returns a
    dos_batch.Result; Result.errorlevel is None when the run hung or the
    batch never reached its end. Machine names DOSBox's video card
    ("hercules" for a monochrome adapter); the default is a colour VGA. Xms
    gives DOS an XMS driver. Version ("2.11") is the DOS version to report.

    A test that calls this directly would run DOSBox on the FreeDOS leg too:
    there it stops with the name of the call to use (dos_engine.run).
    """
    if os.environ.get(ENGINE_VARIABLE, "dosbox") not in ("", "dosbox"):
        raise RuntimeError(f"dosbox.run() runs DOSBox only, but {ENGINE_VARIABLE}="
                           f"{os.environ[ENGINE_VARIABLE]}: call dos_engine.run(), which runs "
                           "the engine that names")
    return run_dosbox(drive_c, lines, timeout, drives, extra_mounts, machine, xms, version)


def run_dosbox(drive_c, lines, timeout=60, drives=None, extra_mounts=None, machine=None, xms=False,
               version=None):
    """run() without the engine check (the engine choice calls this)."""
    drive_c = pathlib.Path(drive_c)
    work = pathlib.Path(tempfile.mkdtemp(prefix="dosbox-"))
    try:
        conf = work / "dosbox.conf"
        text = CONF.replace("machine=svga_s3", "machine=" + machine) if machine else CONF
        conf.write_text(text.replace("xms=false", "xms=true") if xms else text)
        if version:
            lines = ["ver set " + " ".join(version.split("."))] + list(lines)
        dos_batch.write_batches(drive_c, lines, ["exit"])
        args = [DOSBOX, "-conf", str(conf), "-noconsole", "-c", f"mount c \"{drive_c}\""]
        for letter, target in (drives or {}).items():
            if isinstance(target, tuple) and target[0] == "image":
                args += ["-c", f"imgmount {letter.lower()} \"{target[1]}\" -t floppy"]
            else:
                args += ["-c", f"mount {letter.lower()} \"{target}\""]
        for command in extra_mounts or []:
            args += ["-c", command]
        args += ["-c", "c:", "-c", "cls", "-c", dos_batch.RUN_BATCH]
        env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy", HOME=str(work))
        library = no_logo_library()
        if library is not None:
            env["LD_PRELOAD"] = " ".join(filter(None, [str(library), env.get("LD_PRELOAD", "")]))
        timed_out = False
        try:
            with core_slots.slot():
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


