"""Writes the distribution as one ZIP archive, the form in which FidoNet file
echoes and BBS file areas carry programs: the files in the order given,
under their DOS names, each stamped with the release date, so that every
build of the same sources gives the same archive byte for byte.

    make_archive.py ARCHIVE RELEASED FILE...

RELEASED is the release date as the programs' banner gives it, day, month
and two-digit year ("6.08.96").
"""

import pathlib
import sys
import zipfile

ARCHIVE_ATTRIBUTE = 0x20  # what DOS sets on a file it writes


def release_date(text):
    day, month, year = (int(part) for part in text.split("."))
    return (1900 + year if year >= 80 else 2000 + year, month, day, 0, 0, 0)


def write_archive(archive, released, files):
    stamp = release_date(released)
    with zipfile.ZipFile(archive, "w") as zip_file:
        for path in files:
            path = pathlib.Path(path)
            info = zipfile.ZipInfo(path.name.upper(), date_time=stamp)
            info.create_system = 0  # MS-DOS: the attribute below is a DOS one
            info.external_attr = ARCHIVE_ATTRIBUTE
            info.compress_type = zipfile.ZIP_DEFLATED
            zip_file.writestr(info, path.read_bytes(), compresslevel=9)


if __name__ == "__main__":
    write_archive(sys.argv[1], sys.argv[2], sys.argv[3:])
