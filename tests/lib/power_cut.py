"""A power loss in the middle of a DOS run, for the tests of what a program
leaves when it is cut off: run() runs a batch as dos_engine.run() does, on
the engine QUORVIX_DOS_ENGINE names, but kills the emulator the moment a
chosen file appears on drive C:. Whatever DOS had not yet written is lost,
as in a real power loss.

DOSBox writes through to the host directory that is drive C:, which is
watched. FreeDOS writes into a disk image, whose directories are read while
QEMU runs; each cut takes a FreeDOS that waits for its run, most often
taken up from a saved state instead of booted (freedos.started_boot).
FreeDOS, like any DOS, keeps sectors of the FAT in its buffers: after the
kill the image may hold a file whose clusters the FAT does not know yet.
The disk is then checked and mended as a user's CHKDSK /F does after a
power loss (fsck.fat -a), and copied back into the host directory as after
any FreeDOS run.

The kill follows the file by a few milliseconds, so the program may have
gone a step or two further: a test takes the disk as it finds it and tells
which state that is. It waits a moment on purpose: a file that appears by a
move between directories appears with the first of the two directory
sectors DOS writes for the move, and a kill at that very instant leaves
the file in both directories, which FAT cannot prevent and no program can
take back. A real power loss rarely hits that instant; a watch aimed at
the file would hit it every time.
"""

import os
import pathlib
import random
import shutil
import signal
import subprocess
import tempfile
import time

import core_slots
import dos_batch
import dos_engine
import dosbox
import freedos
import fat_image

POLL_SECONDS = 0.001
FSCK = shutil.which("fsck.fat") or "/usr/sbin/fsck.fat"


def run(drive_c, lines, watch, timeout=60):
    """Runs the batch Lines with Drive_c as C: and stops the emulator as soon
    as Watch ("XP/QUORVIX.OLD/ZM.EXE": a path below C:, any case) exists.
    True when it was stopped that way, False when the batch ended first, TORN
    when every attempt tore a DOS operation in two (FreeDOS only): the disk
    then shows no cut between two of the program's operations."""
    if dos_engine.engine() == "freedos":
        return _run_freedos(pathlib.Path(drive_c), lines, watch, timeout)
    return _run_dosbox(pathlib.Path(drive_c), lines, watch, timeout)


def _kill(proc):
    try:
        os.killpg(proc.pid, signal.SIGKILL)
    except ProcessLookupError:
        pass
    proc.wait()


def _watch(proc, appeared, timeout, later=1):
    """Polls until Appeared() or the end of Proc (a process, or a
    freedos.Boot whose run ends); True when it appeared. The kill follows
    by a few milliseconds, Later times as many."""
    end = time.monotonic() + timeout
    boot = proc if isinstance(proc, freedos.Boot) else None
    while not (boot.ended() if boot else proc.poll() is not None):
        if appeared():
            time.sleep(random.uniform(0.002, 0.01) * later)
            boot.stop() if boot else _kill(proc)
            return True
        if time.monotonic() > end:
            boot.stop() if boot else _kill(proc)
            return False
        time.sleep(POLL_SECONDS)
    if boot:
        boot.stop()
    return False


def _run_dosbox(drive_c, lines, watch, timeout):
    work = pathlib.Path(tempfile.mkdtemp(prefix="dosbox-cut-"))
    target = drive_c / watch.upper()
    try:
        conf = work / "dosbox.conf"
        conf.write_text(dosbox.CONF)
        dos_batch.write_batches(drive_c, lines, ["exit"])
        args = [dosbox.DOSBOX, "-conf", str(conf), "-noconsole", "-c", f"mount c \"{drive_c}\"",
                "-c", "c:", "-c", "cls", "-c", dos_batch.RUN_BATCH]
        env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy", HOME=str(work))
        with core_slots.slot():
            proc = subprocess.Popen(args, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                    stderr=subprocess.DEVNULL, cwd=work, start_new_session=True)
            stopped = _watch(proc, target.exists, timeout)
        dos_batch.take_errorlevel(drive_c)
        return stopped
    finally:
        shutil.rmtree(work, ignore_errors=True)


def _in_image(image, watch):
    """A callable: whether Watch exists in the disk image's first partition,
    read without a process of its own: the watch polls every millisecond,
    beside the emulator."""
    offset = freedos.PARTITION_SECTOR * 512

    def appeared():
        return fat_image.fat16_has(image, offset, watch)
    return appeared


def _check_disk(image, mend_torn):
    """Mends the FAT file system of the image's partition (at 1 MB) as a
    user's CHKDSK /F would; True when the kill may have torn one DOS
    operation in two: a move between directories writes two directory
    sectors, and DOS's buffers may reach the disk in either order, so a cut
    between them leaves the file in both directories (clusters that two
    entries share) or in neither (clusters no entry holds). Such a disk is
    left as it is unless Mend_torn."""
    offset = freedos.PARTITION_SECTOR * 512
    data = image.read_bytes()
    partition = image.with_suffix(".PART")
    partition.write_bytes(data[offset:])
    try:
        check = subprocess.run([FSCK, "-n", str(partition)], capture_output=True)
        torn = b"share clusters" in check.stdout or b"unused cluster" in check.stdout
        if torn and not mend_torn:
            return True
        subprocess.run([FSCK, "-a", "-w", str(partition)], capture_output=True)
        image.write_bytes(data[:offset] + partition.read_bytes())
        return torn
    finally:
        partition.unlink()


TORN = "torn"


# A cut that tears one DOS operation (see _check_disk) is not a cut between
# two of the program's operations, which is what the tests ask about: the
# run is made again from the same disk, up to this many times.
TORN_RETRIES = 5


def _run_freedos(drive_c, lines, watch, timeout):
    reason = freedos.missing_reason()
    if reason:
        raise RuntimeError(reason)
    disks, _ = freedos.layout(drive_c, None)
    names = {letter: freedos.host_names(directory) for letter, directory in disks}
    for attempt in range(TORN_RETRIES + 1):
        # A FreeDOS that waits for its run (most often taken up from a saved
        # state, not booted), ended at the cut: the host directories are
        # only read until copy_out, so each attempt starts from the same disk.
        first = freedos.first_boot_lock((False, None, len(disks)))
        with core_slots.slot():
            try:
                boot = freedos.started_boot(disks)
            finally:
                if first is not None:
                    first.release()
            if boot is None:
                raise RuntimeError("FreeDOS did not start for the power cut")
            try:
                dos_batch.write_batches(drive_c, lines, run_starts_with=boot.restore)
                boot.images(disks)
                boot.go_on()
                # A slow emulator (a loaded machine) may still be between the
                # two directory writes of the move that made the file appear:
                # each retry waits four times longer before the kill.
                stopped = _watch(boot, _in_image(boot.work / "C.IMG", watch), timeout, later=4 ** attempt)
            except BaseException:
                boot.close()
                raise
        try:
            images = [(boot.work / (letter + ".IMG"), directory, names[letter]) for letter, directory in disks]
            last = attempt == TORN_RETRIES
            torn = stopped and any([_check_disk(image, last) for image, _, _ in images])
            if torn and not last:
                continue
            for image, directory, host_names in images:
                freedos.copy_out(image, directory, host_names)
            dos_batch.take_errorlevel(drive_c)
            return TORN if torn else stopped
        finally:
            boot.close()
    raise AssertionError("unreachable")
