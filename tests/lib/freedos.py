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

A boot costs most of a short run, so a run without a floppy does not boot
afresh: it takes a FreeDOS that an earlier run of this process booted with
the same CONFIG.SYS and the same hard disks, and that waits between runs
(see Boot). Only a run that could leave a trace the next one would meet
costs the next one a new FreeDOS. Nor does that one boot: the first boot of
each CONFIG.SYS and number of disks saves the machine's state while it
waits for its first run, and a new QEMU takes that state up in a tenth of a
second (Boot.save_state), as do the power cuts (power_cut.py).
"""

import atexit
import os
import pathlib
import shutil
import socket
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

# _RESET.COM ends each run of a reused boot and waits before the next:
#   mov sp,400h; mov ah,4Ah; mov bx,40h; int 21h
#                                       keep 1 KB, so that the free memory
#                                       is the shell's, not ours
#   mov ah,0Dh; int 21h                 write every buffer to its disk
#   for DL = 3 (C:) to 6 (F:): mov ah,32h; int 21h; if AL = 0:
#     mov byte [bx+18h],0FFh            the drive's DPB "not yet accessed":
#                                       the next access reads the disk anew
#   read keys while INT 16h AH=01h has one: the key awaited below must be
#                                       the host's
#   out E9h: "[", then five words: the largest free block (AH=48h with
#     BX=FFFFh), a rotating sum of the interrupt vectors, one of the current
#     directory structures (AH=52h: LASTDRIVE entries of 58h bytes from
#     the pointer at 16h, each its path up to the NUL and its flags at 43h;
#     a SUBST changes them), the largest free and the total free extended
#     memory in KB (XMS function 08h; 0 without XMS), then the shell's
#     environment (parent PSP:2Ch) up to and with its double NUL, then "]"
#   xor ax,ax; int 16h                  wait for a key: the host sends one
#                                       when the next run's disks are in place
#   mov ax,4C00h; int 21h
RESET_COM = bytes.fromhex(
    "bc0004b44abb4000cd21b40dcd21b203521eb432cd2184c07504c64718ff1f5afec280fa0772e9b401cd"
    "16740631c0cd16ebf4b05be6e9b448bbffffcd2189d8e89e001e31f68ede31d2b90002add1c201c2e2f9"
    "1f89d0e8870006b452cd2130ed268a4f2126c4771631d256268a044630e4d1c201c284c075f25e260354"
    "4383c658e2e70789d0e85700b80043cd2f3c80751cb81043cd2f891e80008c068200b40830dbff1e8000"
    "e8360089d0eb0531c0e82d00e82a008e061600268e062c0031f6268a04e6e94684c075f626803c0075f0"
    "e6e9b05de6e931c0cd16b8004ccd21e6e986c4e6e9c3")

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


def autoexec_reused(disks):
    """A reused boot runs one _RUN.BAT after the other, each from C:\\ with
    the other hard disks of Disks (their number) at their roots too (the next
    run's disks have other directories) and a clear screen, as DOSBox starts
    one. Every batch line costs FreeCOM some milliseconds."""
    return (["@echo off", "B:\\_BOOTED.COM", ":next", "C:", "cd \\"] +
            [f"cd {chr(ord('D') + n)}:\\" for n in range(disks - 1)] +
            ["B:\\_RESET.COM", "cls", "call _RUN.BAT", "goto next"])


def make_boot_floppy(path, xms, version=None, reused=0):
    """A copy of the FreeDOS floppy that boots from drive B: with our
    CONFIG.SYS and AUTOEXEC.BAT: one run, or when Reused (a number of hard
    disks) one run after another (autoexec_reused)."""
    shutil.copyfile(boot_image(), path)
    os.chmod(path, 0o644)
    with open(path, "r+b") as floppy:
        floppy.seek(BPB_DRIVE)
        floppy.write(bytes([1]))
    files = path.parent / "bootfiles"
    files.mkdir()
    dos_batch.write_dos_text(files / "CONFIG.SYS", config_sys(xms, version))
    dos_batch.write_dos_text(files / "AUTOEXEC.BAT", autoexec_reused(reused) if reused else AUTOEXEC)
    (files / "_EXIT.COM").write_bytes(EXIT_COM)
    (files / "_RESET.COM").write_bytes(RESET_COM)
    (files / "_BOOTED.COM").write_bytes(BOOTED_COM)
    mtools("mcopy", "-o", "-i", str(path), *[str(p) for p in sorted(files.iterdir())], "::")
    shutil.rmtree(files)


_floppies = {}
_floppies_lock = threading.Lock()
_floppy_directory = None


def boot_floppy(xms, version=None, reused=0):
    """The boot floppy of this process for (Xms, Version, Reused), made on
    first use; QEMU opens it read-only, so that all runs share it."""
    global _floppy_directory
    with _floppies_lock:
        key = (bool(xms), version, int(reused))
        if key not in _floppies:
            if _floppy_directory is None:
                _floppy_directory = pathlib.Path(tempfile.mkdtemp(prefix="freedos-boot-"))
                atexit.register(shutil.rmtree, _floppy_directory, True)
            path = _floppy_directory / f"BOOT{len(_floppies)}.IMG"
            make_boot_floppy(path, xms, version, reused)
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


def qemu_args(work, disks, floppy_path, boot_path, monitor=None):
    """QEMU's command line: Floppy_path (None: no floppy in A:), the boot
    floppy Boot_path in B: and the hard disks of Disks from Work; Monitor,
    a socket path, where QEMU's monitor listens."""
    # The clock runs in local time, as DOSBox's does. A PC with PCI, not the
    # ISA machine whose BIOS starts a fifth of a second sooner: a new QEMU
    # takes up a saved state instead of booting (Boot.save_state), and QEMU
    # fails to take up the ISA machine's video card (its assertion, or a
    # text screen that reads as zeros).
    args = [QEMU, "-machine", "pc", "-display", "none", "-m", "16", "-no-reboot",
            "-boot", "c", "-rtc", "base=localtime"]
    if floppy_path is not None:
        args += ["-drive", f"file={floppy_path},if=floppy,index=0,format=raw"]
    args += ["-drive", f"file={boot_path},if=floppy,index=1,format=raw,readonly=on"]
    for index, (letter, _) in enumerate(disks):
        args += ["-drive", f"file={work / (letter + '.IMG')},if=ide,index={index},format=raw"]
    args += ["-device", "isa-debug-exit,iobase=0xf4,iosize=0x04",
             "-chardev", f"file,id=booted,path={work / 'booted.txt'}",
             "-device", "isa-debugcon,iobase=0xe9,chardev=booted",
             "-monitor", f"unix:{monitor},server=on,wait=off" if monitor else "none",
             "-serial", "none", "-parallel", "none"]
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


class State:
    """What _RESET.COM reports of a boot between runs: the memory, vectors,
    drives and extended memory that a run could leave changed, and the
    shell's environment as (name, value) pairs."""

    MACHINE = 10  # bytes before the environment

    def __init__(self, record):
        self.machine = record[:self.MACHINE]
        self.environment = []
        for entry in record[self.MACHINE:].split(b"\0"):
            if entry:
                name, _, value = entry.decode("latin-1").partition("=")
                self.environment.append((name, value))


def environment_lines(now, wanted):
    """SET lines that make the environment Now hold the pairs Wanted again;
    None when a value cannot be given on a SET line."""
    lines = []
    before = dict(wanted)
    for name, _ in now:
        if name not in before:
            lines.append(f"set {name}=")
    current = dict(now)
    for name, value in wanted:
        if current.get(name) != value:
            if any(c in value for c in '%<>|"') or not value.isprintable():
                return None
            lines.append(f"set {name}={value}")
    return lines


_saved_states = {}  # key: (file, the first record of _RESET.COM)
_states_lock = threading.Lock()
_state_directory_path = None


def _state_directory():
    global _state_directory_path
    with _states_lock:
        if _state_directory_path is None:
            _state_directory_path = pathlib.Path(tempfile.mkdtemp(prefix="freedos-states-"))
            atexit.register(shutil.rmtree, _state_directory_path, True)
        return _state_directory_path


_first_boots = {}  # key: the lock of the one thread that boots it


def first_boot_lock(key):
    """None when a saved state of Key is there; else the lock of the first
    boot of Key, held: the caller boots, saves the state and releases it.
    The runs that start at the same time then wait for that state instead
    of booting too. Taken before a core's slot, so that a waiting run holds
    none."""
    with _states_lock:
        if key in _saved_states:
            return None
        lock = _first_boots.setdefault(key, threading.Lock())
    lock.acquire()
    if key in _saved_states:
        lock.release()
        return None
    return lock


def clock_lines():
    """Lines that set DOS's clock to the host's: a saved state takes up the
    clock of the moment it was saved (the BIOS counts the time of day in its
    memory)."""
    now = time.localtime()
    return [time.strftime("time %H:%M:%S", now), time.strftime("date %m-%d-%Y", now)]


class Boot:
    """A FreeDOS booted with autoexec_reused() that runs one _RUN.BAT after
    another on the same images in its own directory: between two runs it
    waits in _RESET.COM, the host makes the images anew in place and sends a
    key. It is used again only while _RESET.COM finds the memory, vectors
    and extended memory as after the boot (a resident end, a hook, a lost
    XMS block would meet the next run); the environment a run changed is
    set back by the next run's first lines."""

    def __init__(self, key):
        self.key = key
        self.work = pathlib.Path(tempfile.mkdtemp(prefix="freedos-"))
        self.proc = None
        self.read = 0
        self.baseline = None
        self.restore = []
        self.monitor = None
        self.watcher = None

    def images(self, disks):
        make_images(self.work, disks, None)

    def start(self, disks):
        """Boots on the images made for Disks, or takes up the saved state of
        an earlier boot of this key (see save_state); False when the boot
        stalled."""
        saved = _saved_states.get(self.key)
        if saved is not None:
            if self.launch(disks, saved[0]) and self.take_up():
                self.baseline = State(saved[1])
                self.restore = clock_lines()
                return True
            # A state QEMU cannot take up: this key boots from now on.
            self.stop()
            _saved_states.pop(self.key, None)
        if not self.launch(disks, None):
            return False
        record = self.next_record(BOOT_LIMIT)
        if record is None or not self.connect():
            return False
        self.baseline = State(record)
        if self.key not in _saved_states:
            self.save_state(record)
        return True

    def launch(self, disks, state):
        """Starts QEMU on the images made for Disks, taking up the saved
        State when one is given."""
        xms, version, _ = self.key
        (self.work / "booted.txt").unlink(missing_ok=True)
        self.read = 0
        monitor = self.work / "monitor"
        monitor.unlink(missing_ok=True)
        args = qemu_args(self.work, disks, None, boot_floppy(xms, version, reused=len(disks)), monitor)
        if state is not None:
            args += ["-incoming", f"exec:cat '{state}'"]
        with open(self.work / "qemu.out", "wb") as out, open(self.work / "qemu.err", "wb") as err:
            self.proc = subprocess.Popen(args, stdin=subprocess.DEVNULL, stdout=out, stderr=err,
                                         cwd=self.work)
        # QEMU ends with this process however it ends: the watcher kills it
        # when our end of its standard input closes.
        self.watcher = subprocess.Popen(["sh", "-c", 'read _; kill "$1" 2>/dev/null', "sh",
                                         str(self.proc.pid)], stdin=subprocess.PIPE)
        return True

    def connect(self):
        """Connects to QEMU's monitor; False when QEMU ended first."""
        path = self.work / "monitor"
        limit = time.monotonic() + BOOT_LIMIT
        while not path.exists():
            if self.proc.poll() is not None or time.monotonic() > limit:
                return False
            time.sleep(0.002)
        # QEMU takes a command only from a connection it has greeted.
        self.monitor = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.monitor.settimeout(BOOT_LIMIT)
        try:
            self.monitor.connect(str(path))
        except OSError:
            return False
        return self.prompt() is not None

    def prompt(self):
        """What QEMU's monitor says up to its next prompt; None when QEMU is gone."""
        answer = b""
        try:
            while b"(qemu)" not in answer:
                data = self.monitor.recv(4096)
                if not data:
                    return None
                answer += data
        except OSError:
            return None
        return answer

    def command(self, text):
        """A monitor command; QEMU's answer as text, or None when QEMU is gone."""
        try:
            self.monitor.sendall(text.encode() + b"\n")
        except OSError:
            return None
        answer = self.prompt()
        return answer.decode("latin-1") if answer is not None else None

    def take_up(self):
        """Waits until QEMU has read the saved state and lets the machine go
        on, waiting in _RESET.COM as when the state was saved."""
        if not self.connect():
            return False
        limit = time.monotonic() + BOOT_LIMIT
        while True:
            status = self.command("info status")
            if status is None or time.monotonic() > limit:
                return False
            if "inmigrate" not in status:
                break
            time.sleep(0.005)
        return "paused" in status and self.command("cont") is not None

    def save_state(self, record):
        """Saves the state of the machine waiting in its first _RESET.COM,
        for later boots of this key: a boot costs about a second, taking up
        a saved state a tenth. The machine stops while it is saved."""
        path = _state_directory() / f"STATE{len(_saved_states)}-{threading.get_ident()}"
        saved = False
        if self.command("stop") is not None and self.command(f'migrate -d "exec:cat > \'{path}\'"') is not None:
            limit = time.monotonic() + BOOT_LIMIT
            while time.monotonic() < limit:
                status = self.command("info migrate") or "failed"
                if "completed" in status or "failed" in status:
                    saved = "completed" in status
                    break
                time.sleep(0.005)
        self.command("cont")
        if saved:
            with _states_lock:
                _saved_states.setdefault(self.key, (path, record))

    def next_record(self, timeout):
        """The next report of _RESET.COM, waiting at most Timeout seconds;
        None when none came (the run hung, or QEMU ended)."""
        path = self.work / "booted.txt"
        limit = time.monotonic() + timeout
        while time.monotonic() < limit:
            data = path.read_bytes() if path.is_file() else b""
            begin = data.find(b"[", self.read)
            environment = begin + 1 + State.MACHINE
            if begin >= 0 and len(data) >= environment:
                end = data.find(b"\0\0", environment)
                if end >= 0 and data[end + 2:end + 3] == b"]":
                    self.read = end + 3
                    return data[begin + 1:end + 2]
            if self.proc.poll() is not None:
                return None
            time.sleep(0.01)
        return None

    def ended(self):
        """Whether the run that go_on() started has ended (or QEMU has),
        without waiting."""
        if self.proc.poll() is not None:
            return True
        path = self.work / "booted.txt"
        return path.is_file() and path.stat().st_size > self.read and \
            b"\0\0]" in path.read_bytes()[self.read:]

    def go_on(self):
        """Lets the waiting _RESET.COM end: the next run starts."""
        self.command("sendkey ret")

    def after_run(self, record):
        """Whether this boot may take the next run after a run that ended
        with Record."""
        state = State(record)
        if state.machine != self.baseline.machine:
            return False
        self.restore = environment_lines(state.environment, self.baseline.environment)
        return self.restore is not None

    def output(self):
        """(standard output, standard error) of QEMU so far."""
        return tuple((self.work / name).read_bytes() if (self.work / name).is_file() else b""
                     for name in ("qemu.out", "qemu.err"))

    def stop(self):
        """Ends QEMU; the images stay."""
        if self.monitor is not None:
            self.monitor.close()
            self.monitor = None
        # The watcher first: until we reap QEMU its number is not reused.
        if self.watcher is not None:
            self.watcher.stdin.close()
            self.watcher.wait()
            self.watcher = None
        if self.proc is not None:
            self.proc.kill()
            self.proc.wait()

    def close(self):
        self.stop()
        shutil.rmtree(self.work, ignore_errors=True)


_idle_boots = []
_idle_lock = threading.Lock()


def take_boot(key):
    with _idle_lock:
        for boot in _idle_boots:
            if boot.key == key:
                _idle_boots.remove(boot)
                return boot
    return None


def keep_boot(boot):
    with _idle_lock:
        _idle_boots.append(boot)
        # Not more idle boots than runs at once: each holds a QEMU's memory.
        surplus = _idle_boots[:-2 * core_slots.count()]
        del _idle_boots[:len(surplus)]
    for old in surplus:
        old.close()


@atexit.register
def close_idle_boots():
    with _idle_lock:
        boots = list(_idle_boots)
        _idle_boots.clear()
    for boot in boots:
        boot.close()


# QUORVIX_FREEDOS_REUSE=0 boots afresh for every run, to tell a fault of a
# test from one of the reuse. A run on a reused boot meets its own disk, not
# the one before: _RESET.COM writes and drops every buffer and marks each
# hard disk's DPB "not accessed", so that the kernel reads the disk anew
# (test_engine_isolation.py lays the second disk out otherwise).
REUSE_VARIABLE = "QUORVIX_FREEDOS_REUSE"


def run_on_reused_boot(drive_c, lines, timeout, disks, xms, version):
    """A run without a floppy: on an idle Boot of the same CONFIG.SYS and
    number of hard disks, or on a new one. The images of an idle boot are
    made, and the images of every run copied out, outside the core's slot:
    a FreeDOS that waits takes no core. None when the run did not come back
    (then nothing has been copied out)."""
    key = (bool(xms), version, len(disks))
    names = {letter: host_names(directory) for letter, directory in disks}
    boot = take_boot(key)
    if boot is not None and boot.proc.poll() is not None:
        boot.close()
        boot = None
    if boot is not None:
        dos_batch.write_batches(drive_c, lines, run_starts_with=boot.restore)
        boot.images(disks)
    record = None
    first = first_boot_lock(key) if boot is None else None
    try:
        with core_slots.slot():
            if boot is None:
                boot = started_boot(disks, key)
                if first is not None:
                    first.release()
                    first = None
                if boot is not None:
                    dos_batch.write_batches(drive_c, lines, run_starts_with=boot.restore)
                    boot.images(disks)
            if boot is not None:
                boot.go_on()
                record = boot.next_record(timeout)
                if record is None:
                    # A run that hung writes no more once QEMU is gone.
                    boot.stop()
    finally:
        if first is not None:
            first.release()
    if boot is None or record is None:
        # Two boots stalled, or the run did not come back: it is made once
        # more on a boot of its own (run() does it, from the same drives:
        # nothing has been copied back), and that one counts. A run that
        # hangs by design hangs there too; one that met a stall of a boot
        # that ran others before, or of a taken-up state, does not.
        if boot is not None:
            boot.close()
        return None
    for letter, directory in disks:
        copy_out(boot.work / (letter + ".IMG"), directory, names[letter])
    out, err = boot.output()
    if boot.after_run(record):
        keep_boot(boot)
    else:
        boot.close()
    return dos_batch.Result(dos_batch.take_errorlevel(drive_c), out, err, False)


def started_boot(disks, key=None):
    """A new Boot of Key (by default the plain CONFIG.SYS) on the images
    made for Disks, waiting for its run; None when it did not start twice."""
    for attempt in range(2):
        boot = Boot(key or (False, None, len(disks)))
        boot.images(disks)
        if boot.start(disks):
            return boot
        boot.close()
    return None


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
    if floppy is None and os.environ.get(REUSE_VARIABLE) != "0":
        result = run_on_reused_boot(drive_c, lines, timeout, disks, xms, version)
        if result is not None:
            return result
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
