#!/usr/bin/env python3
"""The checks of a DOS program after its link (cmake/DosProgram.cmake runs
this for every one):

  check_dos_program.py --elf PROGRAM.elf --exe NAME.EXE [--nm NM] [--readelf READELF]

1. Start-up code (platform/sections.h): a program that releases its start-up
   code before it starts another may refer to that code only from its entry
   and ProgramMain, which run before the release. Every other reference from
   resident code or data into .startup would be followed after the release,
   into memory that belongs to the child by then. The relocations that the
   link keeps (--emit-relocs) show each reference; each one found is an error
   line naming the caller, the function and the rule.
2. The MZ header the linker script wrote: a "tiny" program without
   relocations whose memory is fixed (MINALLOC = MAXALLOC) and whose page
   counts match the file.

On success it prints the size of the executable and the memory DOS gives it.
On failure it removes the ELF file and the executable, so that the next build
links again, and ends with status 1.
"""

import argparse
import pathlib
import re
import subprocess
import sys



def startup_message(program, caller, target):
    """The one line that explains a reference from resident code into start-up code."""
    return (f"{program}: {caller} refers to {target}, which is STARTUP_ONLY: start-up-only code "
            "is released before the program starts another, so only code that runs before that "
            f"(ProgramMain, STARTUP_ONLY code) may use it; do without {target} here, mark {caller} "
            f"STARTUP_ONLY if it runs only at start-up, or take the mark off the declaration of "
            f"{target} so that it stays resident (platform/sections.h)")


def tool_output(*command):
    return subprocess.run(list(command), check=True, capture_output=True, text=True).stdout


def parse_symbols(nm_text):
    """{name: address} and [(start, end, name)] of the defined symbols that
    `nm -S -C --defined-only` lists."""
    addresses, extents = {}, []
    for line in nm_text.splitlines():
        match = re.match(r"^([0-9a-f]+) (?:([0-9a-f]+) )?([A-Za-z]) (.*)$", line)
        if not match:
            continue
        start = int(match.group(1), 16)
        addresses[match.group(4)] = start
        if match.group(2) and match.group(3) in "tTdDrRbB":
            extents.append((start, start + int(match.group(2), 16), match.group(4)))
    return addresses, extents


def parse_relocations(readelf_text):
    """[(offset, target address, target name)] of `readelf -rW -C`."""
    found = []
    for line in readelf_text.splitlines():
        match = re.match(r"^([0-9a-f]+) +[0-9a-f]+ +R_386_[A-Z0-9]+ +([0-9a-f]+) +(.*)$", line)
        if match:
            found.append((int(match.group(1), 16), int(match.group(2), 16), match.group(3).strip()))
    return found


def startup_errors(nm_text, readelf_text, program):
    """One line for each reference from resident code or data into start-up
    code; none for a program that keeps its start-up code."""
    addresses, extents = parse_symbols(nm_text)
    if "__release_startup" not in addresses:
        return []
    missing = [n for n in ("__startup_start", "__startup_end", "__entry_end") if n not in addresses]
    if missing:
        return [f"{program}: the link defines no {', '.join(missing)}"]
    start, end, entry_end = (addresses[n] for n in ("__startup_start", "__startup_end", "__entry_end"))
    # Code read in on demand runs only before the release, as start-up code does.
    on_demand = (addresses.get("__ondemand_start", 0), addresses.get("__ondemand_end", 0))
    errors = []
    for offset, target, target_name in parse_relocations(readelf_text):
        # The entry and ProgramMain run before the release; .startup goes with it.
        if offset < entry_end or offset >= start or not start <= target < end:
            continue
        if on_demand[0] <= offset < on_demand[1]:
            continue
        caller = next((name for low, high, name in extents if low <= offset < high), f"offset {offset:#x}")
        errors.append(startup_message(program, caller, target_name))
    return errors


def word(header, offset):
    return int.from_bytes(header[offset:offset + 2], "little")


def loaded_bytes(data, addresses):
    """The bytes of Data that DOS is to load: all but the code read in on
    demand (platform/sections.h), which the link puts behind the load image,
    from the file offset it names."""
    on_demand = addresses.get("__ondemand_bytes", 0)
    if not on_demand:
        return len(data)
    return min(addresses.get("__ondemand_file_offset", len(data)), len(data))


def mz_errors(data, name, loaded=None):
    """What is wrong with the MZ header of Data (an executable of our link),
    of which DOS is to load the first Loaded bytes (all when None)."""
    if len(data) < 32 or data[:2] != b"MZ":
        return [f"{name}: no MZ header"]
    errors = []
    last, pages = word(data, 2), word(data, 4)
    loaded = len(data) if loaded is None else loaded
    if pages != (loaded + 511) // 512 or last != loaded % 512:
        errors.append(f"{name}: the header counts {pages} pages, {last} bytes in the last, "
                      f"for a load image of {loaded} bytes")
    if word(data, 6) != 0:
        errors.append(f"{name}: the header lists relocations; a tiny program has none")
    if word(data, 8) != 2:
        errors.append(f"{name}: the header is {word(data, 8)} paragraphs long, not 2")
    if word(data, 10) != word(data, 12):
        errors.append(f"{name}: MINALLOC {word(data, 10)} and MAXALLOC {word(data, 12)} differ: "
                      "the program would not own exactly its block")
    if word(data, 14) != 0xFFF0 or word(data, 22) != 0xFFF0:
        errors.append(f"{name}: CS and SS must be FFF0h (the PSP)")
    return errors


def memory_line(data, name, loaded=None):
    """The size of the executable and the block DOS allocates for it: PSP +
    load image + MINALLOC."""
    loaded = len(data) if loaded is None else loaded
    image = (loaded - word(data, 8) * 16 + 15) // 16
    minalloc = word(data, 10)
    return (f"{name}: {len(data)} bytes, {16 + image + minalloc} paragraphs of memory "
            f"(MINALLOC = MAXALLOC = {minalloc})")


def main(argv=None):
    parser = argparse.ArgumentParser(description="Checks a linked DOS program.")
    parser.add_argument("--elf", required=True, type=pathlib.Path)
    parser.add_argument("--exe", required=True, type=pathlib.Path)
    parser.add_argument("--nm", default="nm")
    parser.add_argument("--readelf", default="readelf")
    args = parser.parse_args(argv)
    name = args.exe.name
    symbols = tool_output(args.nm, "-S", "-C", "--defined-only", str(args.elf))
    errors = startup_errors(symbols, tool_output(args.readelf, "-rW", "-C", str(args.elf)), name)
    data = args.exe.read_bytes() if args.exe.is_file() else b""
    addresses, _ = parse_symbols(symbols)
    loaded = loaded_bytes(data, addresses)
    errors += mz_errors(data, name, loaded)
    if len(data) - loaded != addresses.get("__ondemand_bytes", 0) and data[:2] == b"MZ":
        errors.append(f"{name}: {len(data) - loaded} bytes behind the load image, where the link put "
                      f"{addresses.get('__ondemand_bytes', 0)} of code read in on demand")
    if errors:
        for line in errors:
            print("error: " + line, file=sys.stderr)
        args.elf.unlink(missing_ok=True)
        args.exe.unlink(missing_ok=True)
        return 1
    print(memory_line(data, name, loaded))
    return 0


if __name__ == "__main__":
    sys.exit(main())
