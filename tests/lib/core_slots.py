"""One emulator a core: every DOSBox and every QEMU of the tests runs while
it holds the slot of one core, shared by all test processes of the machine.
QEMU keeps a core busy even while DOS waits, DOSBox runs at full speed
("cycles=max"), and more emulators than cores make them all slow, boots
stall and timeouts strike. CTest runs several test scripts at once and each
starts a pool of runs: the slots bound the sum.

The slots are the cores this process may use (taskset), at most
QUORVIX_JOBS of them when that is set (scripts/test.sh JOBS sets it).

With QUORVIX_SLOT_LOG naming a file, every run appends a line to it: the
engine, the test script and the seconds it held its core
(scripts/emulator_time.py sums them by script): where the suite's time goes."""

import contextlib
import fcntl
import os
import pathlib
import sys
import tempfile
import time

SLOT_DIRECTORY = pathlib.Path(tempfile.gettempdir()) / f"quorvix-emulator-slots-{os.getuid()}"


def cores():
    """The cores whose slots this process takes, in order."""
    allowed = sorted(os.sched_getaffinity(0))
    limit = os.environ.get("QUORVIX_JOBS", "")
    if limit.isdigit() and int(limit) > 0:
        allowed = allowed[:int(limit)]
    return allowed


def count():
    """How many emulators this process lets run at once."""
    return len(cores())


def log_hold(seconds):
    path = os.environ.get("QUORVIX_SLOT_LOG")
    if path:
        engine = os.environ.get("QUORVIX_DOS_ENGINE") or "dosbox"
        with open(path, "a") as log:
            log.write(f"{engine} {pathlib.Path(sys.argv[0]).stem} {seconds:.3f}\n")


@contextlib.contextmanager
def slot():
    """Holds the slot of one core while the block runs."""
    SLOT_DIRECTORY.mkdir(exist_ok=True)
    names = [SLOT_DIRECTORY / f"core{n}.lock" for n in cores()]
    while True:
        for name in names:
            handle = open(name, "w")
            try:
                fcntl.flock(handle, fcntl.LOCK_EX | fcntl.LOCK_NB)
            except BlockingIOError:
                handle.close()
                continue
            held_from = time.monotonic()
            try:
                yield
            finally:
                handle.close()
                log_hold(time.monotonic() - held_from)
            return
        time.sleep(0.02)
