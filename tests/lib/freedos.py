"""Runs DOS programs on FreeDOS, booted headless in QEMU, for the end-to-end
tests: the second DOS engine beside DOSBox (dos_engine.run() comes here when
QUORVIX_DOS_ENGINE=freedos).

FreeDOS cannot mount host directories, so every drive becomes a disk image
for the run: a host directory is copied onto a partitioned FAT16 hard disk
before the run and back into the directory after it, and a floppy image
("image", path) is used as the floppy in drive A:. The boot floppy sits in
drive B:, which leaves A: to the tests as under DOSBox; the BIOS starts the
C: disk, whose boot code starts the boot floppy's boot sector from drive B:.

A run is kept as close to a bare boot as the tests allow: the kernel does
not wait for F5/F8 (SWITCHES=/N), only the drives the test names are there
(A: only for a test's floppy image), every image is made once where QEMU
uses it, and the boot floppies (one for each CONFIG.SYS a test needs) are
made once a process and shared read-only by its runs.

Every run has its own directory with its own disk images, so runs can go on
in parallel, one a core (core_slots.py).
"""

import atexit
import os
import pathlib
import shutil
import subprocess
import tempfile
import threading
import time

import core_slots
import dos_batch
from build_paths import source_dir
from fat_image import MKFS, mtools

QEMU = shutil.which("qemu-system-i386") or "/usr/bin/qemu-system-i386"

# Drive C: and further hard disks: 32 MB with the partition at 1 MB, FAT16
# with 2 KB clusters (FAT16 needs at least 4085 of them).
DISK_BYTES = 32 * 1024 * 1024
PARTITION_SECTOR = 2048

# The C: disk's boot code: copy itself to 0:0600, load sector 1 of floppy
# drive 1 (B:) to 0:7C00 and start it with DL = 1; INT 18h when it cannot.
#   cli; xor ax,ax; mov ds,ax; mov es,ax; mov ss,ax; mov sp,7C00h; sti; cld
#   mov si,7C00h; mov di,0600h; mov cx,100h; rep movsw; jmp 0:061Eh
#   mov di,5
#   again: xor ax,ax; mov dl,1; int 13h
#          mov ax,0201h; mov bx,7C00h; mov cx,1; mov dx,1; int 13h; jnc loaded
#          dec di; jnz again; int 18h
#   loaded: mov dl,1; jmp 0:7C00h
BOOT_CODE = bytes.fromhex(
    "fa31c08ed88ec08ed0bc007cfbfcbe007cbf0006b90001f3a5ea1e060000bf050031c0b201cd13"
    "b80102bb007cb90100ba0100cd1373054f75e7cd18b201ea007c0000")

# Six bytes of .COM each: write AL to a port, end. QEMU's isa-debug-exit ends
# QEMU with status AL * 2 + 1 on a write to port F4h; the debug console at
# port E9h records that the batch started, so a stalled boot can be told
# from a run that hangs.
EXIT_CODE = 0x10
EXIT_STATUS = EXIT_CODE * 2 + 1
EXIT_COM = bytes([0xB0, EXIT_CODE, 0xE6, 0xF4, 0xCD, 0x20])
BOOTED_COM = bytes([0xB0, ord("B"), 0xE6, 0xE9, 0xCD, 0x20])

# Seconds a boot may take before the run is tried once more; a boot takes
# about 1 s, more when many instances run at once.
BOOT_LIMIT = 30

# The floppy's boot sector takes the BIOS drive from byte 24h of its BPB
# and passes it on to the kernel, which makes that drive the boot drive.
BPB_DRIVE = 0x24


def boot_image():
    """The FreeDOS boot floppy: QUORVIX_FREEDOS_IMAGE, or shared/freedos/boot.img
    beside the repository."""
    env = os.environ.get("QUORVIX_FREEDOS_IMAGE")
    if env:
        return pathlib.Path(env)
    return source_dir().parent / "shared" / "freedos" / "boot.img"


def missing_reason():
    """None when FreeDOS runs can be made here, else a one-line reason."""
    if not boot_image().is_file():
        return f"FreeDOS boot image not found at {boot_image()} (set QUORVIX_FREEDOS_IMAGE)"
    if not os.access(QEMU, os.X_OK):
        return "qemu-system-i386 not installed"
    return None


def config_sys(xms, version=None):
    # /N: no pause for F5/F8 (interactive start-up), which costs 1.7 s a boot.
    lines = ["SWITCHES=/N", "FILES=30", "BUFFERS=20"]
    if version:
        lines.append("VERSION=" + version)
    if xms:
        # Without DOS=HIGH, FreeCOM fails to swap itself to XMS ("XMS copy
        # error") and halts.
        lines += ["DOS=HIGH", "DEVICE=B:\\FDOS\\HIMEM.EXE"]
    lines.append("SHELL=B:\\COMMAND.COM B:\\ /E:4096 /P")
    return lines


# _RUN.BAT calls the test's lines as under DOSBox, so that C:\ holds the same files.
AUTOEXEC = ["@echo off", "B:\\_BOOTED.COM", "C:", "cd \\", "call _RUN.BAT", "B:\\_EXIT.COM"]


def make_boot_floppy(path, xms, version=None):
    """A copy of the FreeDOS floppy that boots from drive B: with our
    CONFIG.SYS and AUTOEXEC.BAT."""
    shutil.copyfile(boot_image(), path)
    os.chmod(path, 0o644)
    with open(path, "r+b") as floppy:
        floppy.seek(BPB_DRIVE)
        floppy.write(bytes([1]))
    files = path.parent / "bootfiles"
    files.mkdir()
    dos_batch.write_dos_text(files / "CONFIG.SYS", config_sys(xms, version))
    dos_batch.write_dos_text(files / "AUTOEXEC.BAT", AUTOEXEC)
    (files / "_EXIT.COM").write_bytes(EXIT_COM)
    (files / "_BOOTED.COM").write_bytes(BOOTED_COM)
    mtools("mcopy", "-o", "-i", str(path), *[str(p) for p in sorted(files.iterdir())], "::")
    shutil.rmtree(files)


_floppies = {}
_floppies_lock = threading.Lock()
_floppy_directory = None


def boot_floppy(xms, version=None):
    """The boot floppy of this process for (Xms, Version), made on first
    use; QEMU opens it read-only, so that all runs share it."""
    global _floppy_directory
    with _floppies_lock:
        key = (bool(xms), version)
        if key not in _floppies:
            if _floppy_directory is None:
                _floppy_directory = pathlib.Path(tempfile.mkdtemp(prefix="freedos-boot-"))
                atexit.register(shutil.rmtree, _floppy_directory, True)
            path = _floppy_directory / f"BOOT{len(_floppies)}.IMG"
            make_boot_floppy(path, xms, version)
            _floppies[key] = path
        return _floppies[key]


def chs(lba):
    """The CHS bytes of a sector in the geometry QEMU gives a small IDE disk
    (16 heads, 63 sectors a track); the kernel warns of other values."""
    cylinder, rest = divmod(lba, 16 * 63)
    head, sector = divmod(rest, 63)
    return bytes([head, ((cylinder >> 2) & 0xC0) | (sector + 1), cylinder & 0xFF])


def partition_entry(start, count):
    # Boot flag, CHS start, type 0Eh (FAT16, LBA), CHS end, LBA start and length.
    return (b"\x80" + chs(start) + b"\x0e" + chs(start + count - 1) +
            start.to_bytes(4, "little") + count.to_bytes(4, "little"))


def make_disk(path, contents):
    """A hard disk image holding the tree of the host directory Contents."""
    sectors = DISK_BYTES // 512
    with open(path, "wb") as disk:
        disk.truncate(DISK_BYTES)
        mbr = bytearray(512)
        mbr[:len(BOOT_CODE)] = BOOT_CODE
        mbr[446:462] = partition_entry(PARTITION_SECTOR, sectors - PARTITION_SECTOR)
        mbr[510:512] = b"\x55\xaa"
        disk.write(mbr)
    kb = (sectors - PARTITION_SECTOR) // 2
    subprocess.run([MKFS, "-F", "16", "-s", "4", "--offset", str(PARTITION_SECTOR), str(path), str(kb)],
                   check=True, capture_output=True)
    entries = sorted(pathlib.Path(contents).iterdir())
    if entries:
        mtools("mcopy", "-s", "-m", "-i", f"{path}@@1M", *[str(e) for e in entries], "::")


def host_names(directory):
    """{lower-case relative path: relative path} of a host tree."""
    directory = pathlib.Path(directory)
    return {str(p.relative_to(directory)).lower(): p.relative_to(directory)
            for p in directory.rglob("*")}


def copy_out(disk, directory, names):
    """Makes the host Directory hold what the disk image holds, changing only
    what the run changed (several runs may share a directory they only
    read). Names that existed before keep their host spelling, new ones are
    upper case, as DOSBox leaves a mounted directory."""
    directory = pathlib.Path(directory)
    staging = pathlib.Path(str(disk) + ".out")
    staging.mkdir()
    listing = mtools("mdir", "-a", "-b", "-i", f"{disk}@@1M", "::").decode("latin-1").split()
    if listing:
        mtools("mcopy", "-s", "-m", "-n", "-i", f"{disk}@@1M", "::*", str(staging))
    on_disk = {str(p.relative_to(staging)).lower() for p in staging.rglob("*")}
    for entry in sorted(directory.rglob("*"), reverse=True):
        if str(entry.relative_to(directory)).lower() not in on_disk:
            if entry.is_dir() and not entry.is_symlink():
                shutil.rmtree(entry)
            else:
                entry.unlink()
    for source in sorted(staging.rglob("*")):
        rel = source.relative_to(staging)
        spelled = names.get(str(rel).lower())
        if spelled is None:
            parent = str(rel.parent).lower()
            spelled = (names[parent] if parent != "." else pathlib.Path(".")) / rel.name.upper()
            names[str(rel).lower()] = spelled
        target = directory / spelled
        if source.is_dir():
            target.mkdir(exist_ok=True)
        elif not (target.is_file() and target.read_bytes() == source.read_bytes()):
            shutil.copy2(source, target)
    shutil.rmtree(staging)


def layout(drive_c, drives):
    """(hard disks in drive order as (letter, host directory), floppy image or None)."""
    disks = [("C", pathlib.Path(drive_c))]
    floppy = None
    for letter, target in sorted((drives or {}).items()):
        letter = letter.upper()
        if isinstance(target, tuple) and target[0] == "image":
            if letter != "A":
                raise ValueError(f"FreeDOS runs take a floppy image as A: only, not {letter}:")
            floppy = pathlib.Path(target[1])
        elif letter < "C":
            raise ValueError(f"FreeDOS runs take no host directory as {letter}: "
                             "(A: takes a floppy image, B: holds the boot floppy)")
        else:
            disks.append((letter, pathlib.Path(target)))
    letters = [letter for letter, _ in disks]
    expected = [chr(ord("C") + n) for n in range(len(disks))]
    if letters != expected or len(disks) > 4:
        raise ValueError(f"FreeDOS runs need hard disk letters C: onwards without gaps, at most four: {letters}")
    return disks, floppy


def qemu_args(work, disks, floppy_path, boot_path):
    """QEMU's command line: Floppy_path (None: no floppy in A:), the boot
    floppy Boot_path in B: and the hard disks of Disks from Work."""
    # The clock runs in local time, as DOSBox's does. An ISA machine: DOS
    # needs no PCI, and its BIOS starts a fifth of a second sooner.
    args = [QEMU, "-machine", "isapc", "-display", "none", "-m", "16", "-no-reboot", "-boot", "c",
            "-rtc", "base=localtime"]
    if floppy_path is not None:
        args += ["-drive", f"file={floppy_path},if=floppy,index=0,format=raw"]
    args += ["-drive", f"file={boot_path},if=floppy,index=1,format=raw,readonly=on"]
    for index, (letter, _) in enumerate(disks):
        args += ["-drive", f"file={work / (letter + '.IMG')},if=ide,index={index},format=raw"]
    args += ["-device", "isa-debug-exit,iobase=0xf4,iosize=0x04",
             "-chardev", f"file,id=booted,path={work / 'booted.txt'}",
             "-device", "isa-debugcon,iobase=0xe9,chardev=booted",
             "-monitor", "none", "-serial", "none", "-parallel", "none"]
    return args


def boot_and_run(args, work, timeout):
    """Runs QEMU until the batch ends it, for at most Timeout seconds from
    the start of the batch. Returns (finished, stalled, out, err): Stalled
    when the boot never reached the batch."""
    booted = work / "booted.txt"
    booted.unlink(missing_ok=True)
    out_path, err_path = work / "qemu.out", work / "qemu.err"
    with open(out_path, "wb") as out, open(err_path, "wb") as err:
        proc = subprocess.Popen(args, stdin=subprocess.DEVNULL, stdout=out, stderr=err, cwd=work)
        start = time.monotonic()
        started = None
        status, stalled = None, False
        while status is None:
            time.sleep(0.05)
            status = proc.poll()
            now = time.monotonic()
            if started is None and booted.is_file() and booted.stat().st_size > 0:
                started = now
            stalled = started is None and now - start > BOOT_LIMIT
            if status is None and (stalled or (started is not None and now - started > timeout)):
                proc.kill()
                proc.wait()
                break
    return status == EXIT_STATUS, stalled, out_path.read_bytes(), err_path.read_bytes()


def make_images(work, disks, floppy):
    """The run's images in Work: a hard disk for each of Disks, A.IMG from
    the floppy image Floppy when there is one."""
    for letter, directory in disks:
        make_disk(work / (letter + ".IMG"), directory)
    if floppy is not None:
        shutil.copyfile(floppy, work / "A.IMG")
    return work / "A.IMG" if floppy is not None else None


def run(drive_c, lines, timeout=60, drives=None, extra_mounts=None, machine=None, xms=False,
        version=None):
    """dosbox.run() on FreeDOS: the same drives, batch and dos_batch.Result."""
    if extra_mounts:
        raise ValueError("FreeDOS runs take no DOSBox mount commands")
    if machine not in (None, "svga_s3"):
        raise ValueError(f"QEMU has no {machine} video adapter")
    reason = missing_reason()
    if reason:
        raise RuntimeError(reason)
    drive_c = pathlib.Path(drive_c)
    disks, floppy = layout(drive_c, drives)
    work = pathlib.Path(tempfile.mkdtemp(prefix="freedos-"))
    try:
        dos_batch.write_batches(drive_c, lines)
        names = {letter: host_names(directory) for letter, directory in disks}
        boot = boot_floppy(xms, version)
        finished = False
        out = err = b""
        for attempt in range(2):
            # A retry starts from the same drives: the host directories are
            # copied back only after the last attempt.
            floppy_path = make_images(work, disks, floppy)
            with core_slots.slot():
                finished, stalled, out, err = boot_and_run(qemu_args(work, disks, floppy_path, boot),
                                                           work, timeout)
            if not stalled:
                break
        for letter, directory in disks:
            copy_out(work / (letter + ".IMG"), directory, names[letter])
        if floppy is not None:
            shutil.copyfile(work / "A.IMG", floppy)
        return dos_batch.Result(dos_batch.take_errorlevel(drive_c), out, err, not finished)
    finally:
        shutil.rmtree(work, ignore_errors=True)
