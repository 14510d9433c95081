"""The choice of DOS for the DOS end-to-end tests: headless DOSBox
(dosbox.py, the default) or FreeDOS in QEMU (freedos.py), as
QUORVIX_DOS_ENGINE says. Tests run their batches through run() here, so that
each test script runs on either DOS unchanged; CTest runs every script of
tests/dos/ once with each (labels dos and freedos).

Run as a program, `dos_engine.py SCRIPT [ARGS]` runs the test script SCRIPT
on the chosen engine, or, when that engine cannot run here (no FreeDOS boot
image), prints one line saying so and ends with SKIPPED, which CTest counts
as a skipped test.
"""

import os
import runpy
import sys

import dosbox
import freedos

VARIABLE = dosbox.ENGINE_VARIABLE
ENGINES = ("dosbox", "freedos")
SKIPPED = 77


def engine():
    """The DOS the runs use: "dosbox" (the default) or "freedos"."""
    name = os.environ.get(VARIABLE, "dosbox") or "dosbox"
    if name not in ENGINES:
        raise ValueError(f"{VARIABLE}={name}: use one of {', '.join(ENGINES)}")
    return name


def missing_reason():
    """None when the chosen engine can run here, else a one-line reason."""
    return freedos.missing_reason() if engine() == "freedos" else None


def run(drive_c, lines, timeout=60, drives=None, extra_mounts=None, machine=None, xms=False,
        version=None):
    """Runs the batch Lines with Drive_c as C: (the current drive and
    directory C:\\) on the engine that engine() names and returns a
    dos_batch.Result; the arguments are those of dosbox.run() (FreeDOS
    refuses the DOSBox-only ones)."""
    if engine() == "freedos":
        return freedos.run(drive_c, lines, timeout, drives, extra_mounts, machine, xms, version)
    return dosbox.run_dosbox(drive_c, lines, timeout, drives, extra_mounts, machine, xms, version)


def main(argv):
    if len(argv) < 2:
        sys.exit(f"usage: {argv[0]} TEST_SCRIPT [ARGUMENTS]")
    reason = missing_reason()
    if reason:
        print("skipped:", reason)
        return SKIPPED
    sys.argv = argv[1:]
    runpy.run_path(argv[1], run_name="__main__")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
