"""FAT disk images for the DOS tests, made and read with dosfstools and
mtools: the 360 KB floppy that tests mount as drive A: to meet a disk that
is full or holds read-only files, and the mtools calls that the FreeDOS
engine uses for its own images too.
"""

import os
import pathlib
import re
import shutil
import subprocess

MKFS = shutil.which("mkfs.fat") or "/usr/sbin/mkfs.fat"
MTOOLS_ENV = dict(os.environ, MTOOLS_SKIP_CHECK="1")


def have_tools():
    """Whether this machine can make and fill a floppy image."""
    return bool(shutil.which("mcopy") and shutil.which("mattrib") and os.path.exists(MKFS))


def mtools(*args):
    """Runs an mtools command; its standard output as bytes."""
    return subprocess.run(list(args), check=True, capture_output=True, env=MTOOLS_ENV).stdout


class Floppy:
    """A 360 KB FAT12 image, A.IMG in Directory, for a run's drive A:.
    Staging is a host directory laid out as the image shall be; put_on()
    copies it onto the image."""

    CLUSTER = 1024  # two sectors a cluster
    FILLER = "FILLER.BIN"

    def __init__(self, directory):
        self.directory = pathlib.Path(directory)
        self.image = self.directory / "A.IMG"
        self.staging = self.directory / "a"
        self.staging.mkdir()
        subprocess.run([MKFS, "-C", "-F", "12", str(self.image), "360"], check=True, capture_output=True)

    @classmethod
    def clusters(cls, size):
        """The clusters a file of Size bytes takes."""
        return -(-size // cls.CLUSTER)

    def put_on(self):
        entries = [str(p) for p in sorted(self.staging.iterdir())]
        if entries:
            mtools("mcopy", "-s", "-i", str(self.image), *entries, "::")

    def free_bytes(self):
        last = mtools("mdir", "-i", str(self.image), "::").decode().strip().splitlines()[-1]
        return int(re.match(r"^\s*([\d ]+) bytes free", last).group(1).replace(" ", ""))

    def fill(self, keep_clusters):
        """Adds FILLER.BIN to the root so that Keep_clusters stay free."""
        size = (self.free_bytes() // self.CLUSTER - keep_clusters) * self.CLUSTER
        filler = self.directory / self.FILLER
        filler.write_bytes(b"\xf6" * size)
        mtools("mcopy", "-i", str(self.image), str(filler), "::" + self.FILLER)
        filler.unlink()

    def read_only(self, dos_path):
        mtools("mattrib", "-i", str(self.image), "+r", "::" + dos_path.replace("\\", "/"))

    def attributes(self, dos_path):
        return mtools("mattrib", "-i", str(self.image), "::" + dos_path.replace("\\", "/")).decode()

    def copy_out(self):
        """A fresh host directory holding every entry of the image, the
        filler too."""
        out = self.directory / "out"
        shutil.rmtree(out, ignore_errors=True)
        out.mkdir()
        mtools("mcopy", "-s", "-n", "-i", str(self.image), "::*", str(out))
        return out


def _short_name(name):
    """The 11 bytes of a directory entry's name for a DOS name (upper case)."""
    stem, _, extension = name.upper().partition(".")
    return (stem.ljust(8) + extension.ljust(3)).encode("latin-1")


def fat16_has(image, offset, path):
    """Whether the FAT16 file system at Offset of the image file holds Path
    ("XP/QUORVIX.OLD/ZM.EXE", any case), read from the image as it is now:
    a watch of a running DOS's disk, a few thousand times cheaper than an
    mtools call. A sector not written yet or a broken chain reads as absent."""
    try:
        with open(image, "rb") as disk:
            def read(at, size):
                disk.seek(offset + at)
                return disk.read(size)
            boot = read(0, 512)
            sector = int.from_bytes(boot[11:13], "little")
            per_cluster = boot[13]
            reserved = int.from_bytes(boot[14:16], "little")
            fats, roots = boot[16], int.from_bytes(boot[17:19], "little")
            fat_sectors = int.from_bytes(boot[22:24], "little")
            if not sector or not per_cluster:
                return False
            root = (reserved + fats * fat_sectors) * sector
            data = root + roots * 32
            cluster_bytes = per_cluster * sector

            def chain(first):
                cluster, seen = first, 0
                while 2 <= cluster < 0xFFF8 and seen < 65536:
                    yield data + (cluster - 2) * cluster_bytes
                    cluster = int.from_bytes(read(reserved * sector + 2 * cluster, 2), "little")
                    seen += 1

            extents = [(root, roots * 32)]
            parts = path.upper().split("/")
            for depth, part in enumerate(parts):
                wanted = _short_name(part)
                found = None
                for at, size in extents:
                    block = read(at, size)
                    for entry in range(0, len(block) - 31, 32):
                        record = block[entry:entry + 32]
                        if record[0] == 0:
                            break
                        if record[0] != 0xE5 and record[11] != 0x0F and record[:11] == wanted:
                            found = record
                            break
                    if found is not None or (block and record[0] == 0):
                        break
                if found is None:
                    return False
                if depth + 1 < len(parts):
                    extents = [(at, cluster_bytes) for at in chain(int.from_bytes(found[26:28], "little"))]
            return True
    except (OSError, ValueError):
        return False
