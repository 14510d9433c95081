"""How much conventional memory QUORVIX.EXE takes from HydraCom on the DOS
engine that QUORVIX_DOS_ENGINE names (scripts/bench_memory.sh runs it for
DOSBox and for FreeDOS): the HydraCom stand-in reports the largest free block
DOS could give it, started straight from the shell and started by
QUORVIX.EXE in batch #1 swapping itself to disk, to XMS, and not at all; the
difference is what the bridge costs while HydraCom runs. Also how deep the
bridge's stack went in a whole session and what the swap costs in time. Each
figure is compared with the baseline in scripts/baselines/bench_memory.json,
and one that got worse is named. Ends with 77 when the engine cannot run
here (no FreeDOS boot image), 1 when it cannot measure or a figure got worse.
"""

import os
import re
import shutil
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "lib"))
sys.path.insert(0, os.path.join(ROOT, "cmake"))
sys.path.insert(0, os.path.join(ROOT, "scripts"))
import baseline  # noqa: E402
import build_paths  # noqa: E402
import check_dos_program  # noqa: E402
import dos_engine  # noqa: E402
import session  # noqa: E402

SWAPPED_TARGET_KB = 2
UNSWAPPED_TARGET_KB = 40
RUNS = 20
BRIDGE = "QUORVIX.EXE -c2 -b38400 s @BATCH1.LST > NUL"


def memory_of(exe):
    """Paragraphs DOS gives an MZ program (PSP, load image and MINALLOC), as
    the build's own check reads them from the header."""
    line = check_dos_program.memory_line(exe.read_bytes(), exe.name)
    return int(re.search(r"(\d+) paragraphs of memory", line).group(1))


def symbols(elf):
    out = subprocess.run(["nm", str(elf)], capture_output=True, text=True, check=True).stdout
    return {name: int(value, 16) for value, _, name in (line.split() for line in out.splitlines()
                                                        if len(line.split()) == 3)}


def read_text(tree, name):
    data = tree.read(name)
    if data is None:
        sys.exit(f"{name} is missing")
    return data.decode("ascii", "replace")


def free_block(tree, name):
    text = read_text(tree, name).split()
    if len(text) != 2 or not all(t.isdigit() for t in text):
        sys.exit(f"no memory report in {name}: {text!r}")
    return int(text[0]), int(text[1])


def seconds(tree, name):
    match = re.search(r"time=(\d+):(\d+):(\d+)\.(\d+)", read_text(tree, name))
    if not match:
        sys.exit(f"no time in {name}")
    h, m, s, hundredths = map(int, match.groups())
    return h * 3600 + m * 60 + s + hundredths / 100


def run(tree, lines, xms):
    result = dos_engine.run(tree.root, lines, timeout=300, xms=xms)
    if result.errorlevel is None:
        sys.exit(f"{dos_engine.engine()} did not finish the measurement")


def batch1_tree():
    tree = session.lay_out("dos")
    tree.mkdir("XP\\LOG")
    tree.write("XP\\BATCH1.LST", ["; nothing to send"])
    tree.write("XP\\HYDSCEN.TXT", ["memory C:\\_MEM.TXT"])
    shutil.copyfile(build_paths.dos_program("DOSPROBE.EXE"), tree.path("DOSPROBE.EXE"))
    return tree


def timed(label):
    """Lines that run the bridge Runs times between two time stamps."""
    return [f"C:\\DOSPROBE.EXE time > C:\\_{label}0.TXT"] + [BRIDGE] * RUNS + [
        f"C:\\DOSPROBE.EXE time > C:\\_{label}1.TXT"]


def memory_and_time(xms):
    """(shell, swapped, not swapped or None) free blocks, (swapped, not swapped) seconds a run."""
    tree = batch1_tree()
    try:
        # The same command tail every time, so that all see the same
        # environment and command line; only the bridge in between differs.
        lines = [
            "cd \\XP",
            f"HYDRACOM.EXE {session.tail(send='')} > NUL",
            "copy C:\\_MEM.TXT C:\\_DIRECT.TXT > NUL",
            BRIDGE,
            "copy C:\\_MEM.TXT C:\\_SWAPPED.TXT > NUL",
        ]
        if not xms:
            lines += ["md QVX~SWAP.$$$", BRIDGE, "copy C:\\_MEM.TXT C:\\_NOSWAP.TXT > NUL",
                      "rd QVX~SWAP.$$$"]
        lines += timed("S")
        if not xms:
            lines += ["md QVX~SWAP.$$$"] + timed("N") + ["rd QVX~SWAP.$$$"]
        lines.append("cd \\")
        run(tree, lines, xms)
        direct = free_block(tree, "_DIRECT.TXT")
        swapped = free_block(tree, "_SWAPPED.TXT")
        unswapped = None if xms else free_block(tree, "_NOSWAP.TXT")
        swap_time = (seconds(tree, "_S1.TXT") - seconds(tree, "_S0.TXT")) / RUNS
        plain_time = None if xms else (seconds(tree, "_N1.TXT") - seconds(tree, "_N0.TXT")) / RUNS
        return direct, swapped, unswapped, swap_time, plain_time
    finally:
        shutil.rmtree(tree.root, ignore_errors=True)


SESSION = [
    "1:recv FIXT\\PKT1.BIN 00000001.PKT",
    "1:send",
    "1:recv FIXT\\BUNDLE1.BIN 0000FFFE.MO1",
    "1:recv FIXT\\README.BIN README.TXT",
    "2:recv FIXT\\BUNDLE2.BIN 0000FFFE.TU0",
    "2:send",
    "2:recv FIXT\\NOTES.BIN NOTES.ZIP",
    "parent C:\\_PARENT.TXT",
]


def stack_depth(stack_top, stack_bottom):
    """The deepest the bridge's stack went in batch #1 and in batch #2 of a
    session: a first run learns where DOS puts the bridge, a second reads its
    stack there after each batch (DOSPROBE is loaded below it), from
    Stack_bottom up."""
    def session_tree():
        tree = session.lay_out("dos")
        for name in ("PKT1.BIN", "BUNDLE1.BIN", "BUNDLE2.BIN", "NOTES.BIN", "README.BIN"):
            tree.copy_fixture("XP\\FIXT\\" + name, name)
        tree.copy_fixture("XP\\OUT\\00000002.MO0", "OUTMAIL.BIN")
        for directory in ("XP\\MAIL", "XP\\FILES", "XP\\LOG"):
            tree.mkdir(directory)
        tree.write("XP\\BATCH1.LST", ["C:\\XP\\OUT\\00000002.MO0"])
        tree.write("XP\\BATCH2.LST", ["C:\\XP\\FILES\\", "-fm:C:\\XP\\MAIL\\"])
        tree.write("XP\\HYDSCEN.TXT", SESSION)
        shutil.copyfile(build_paths.dos_program("DOSPROBE.EXE"), tree.path("DOSPROBE.EXE"))
        return tree

    batches = [" ".join(session.batch1()), " ".join(session.batch2())]
    tree = session_tree()
    try:
        lines = ["cd \\XP"]
        for n, args in enumerate(batches, 1):
            lines += [f"QUORVIX.EXE {args} > NUL", f"copy C:\\_PARENT.TXT C:\\_SEG{n}.TXT > NUL"]
        run(tree, lines + ["cd \\"], False)
        segments = [int(read_text(tree, f"_SEG{n}.TXT")) for n in (1, 2)]
    finally:
        shutil.rmtree(tree.root, ignore_errors=True)
    tree = session_tree()
    try:
        lines = ["cd \\XP"]
        for n, (args, segment) in enumerate(zip(batches, segments), 1):
            lines += [f"QUORVIX.EXE {args} > NUL",
                      f"C:\\DOSPROBE.EXE low,{segment},{stack_bottom},{stack_top}"
                      f" > C:\\_LOW{n}.TXT"]
        run(tree, lines + ["cd \\"], False)
        depths = []
        for n in (1, 2):
            match = re.search(r"low=(\d+)", read_text(tree, f"_LOW{n}.TXT"))
            depths.append(stack_top - int(match.group(1)))
        return depths
    finally:
        shutil.rmtree(tree.root, ignore_errors=True)


def main():
    direct, disk, unswapped, disk_time, plain_time = memory_and_time(xms=False)
    direct_xms, xms, _, xms_time, _ = memory_and_time(xms=True)
    found = symbols(build_paths.build_dir() / "quorvix_dos.elf")
    # The swap stub keeps the vector table (1 KB) at the bottom of the stack
    # while HydraCom runs: the calls' depth is read above it.
    depths = stack_depth(found["__stack_top"], found["__stack_bottom"] + 1024)

    def line(label, block, target=None):
        cost = direct[1] - block[1]
        text = (f"  {label:34}{block[0]:6} paragraphs = {block[1]:7} bytes; "
                f"QUORVIX.EXE takes {cost:6} bytes = {cost / 1024:4.1f} KB")
        if target is not None:
            text += f" ({'within' if cost <= target * 1024 else 'OVER'} the target of {target} KB)"
        print(text)

    print("Largest free block the HydraCom stand-in sees")
    print(f"  {'started from the shell:':34}{direct[0]:6} paragraphs = {direct[1]:7} bytes")
    if direct_xms != direct:
        print(f"  {'... with an XMS driver:':34}{direct_xms[0]:6} paragraphs = {direct_xms[1]:7} bytes")
    line("started by QUORVIX.EXE, to disk:", disk, SWAPPED_TARGET_KB)
    # Against the shell of its own run, should the XMS driver take memory.
    line("started by QUORVIX.EXE, to XMS:", (xms[0] + direct[0] - direct_xms[0],
                                             xms[1] + direct[1] - direct_xms[1]), SWAPPED_TARGET_KB)
    line("started by QUORVIX.EXE, no swap:", unswapped, UNSWAPPED_TARGET_KB)
    print(f"Stack of QUORVIX.EXE: {found['__stack_size']} bytes, the deepest "
          f"{depths[0]} bytes in batch #1, {depths[1]} in batch #2")
    print(f"Time of a batch #1 run ({RUNS} runs each, {dos_engine.engine()} clock): "
          f"{plain_time * 1000:.0f} ms without swapping, "
          f"{disk_time * 1000:.0f} ms to disk (+{(disk_time - plain_time) * 1000:.0f} ms), "
          f"{xms_time * 1000:.0f} ms to XMS (+{(xms_time - plain_time) * 1000:.0f} ms)")
    exe = build_paths.dos_program("QUORVIX.EXE")
    paragraphs = memory_of(exe)
    print(f"QUORVIX.EXE: {exe.stat().st_size} bytes on disk, "
          f"{paragraphs} paragraphs = {paragraphs * 16 / 1024:.1f} KB of memory when loaded")

    # Bytes must not grow at all; times vary from run to run by a tenth or so.
    worse = baseline.compare("bench_memory", dos_engine.engine(), {
        "bytes taken, swapped to disk": (direct[1] - disk[1], "bytes", 0),
        "bytes taken, swapped to XMS": (direct_xms[1] - xms[1], "bytes", 0),
        "bytes taken, not swapped": (direct[1] - unswapped[1], "bytes", 0),
        "stack depth, batch #1": (depths[0], "bytes", 0),
        "stack depth, batch #2": (depths[1], "bytes", 0),
        "QUORVIX.EXE on disk": (exe.stat().st_size, "bytes", 0),
        "QUORVIX.EXE loaded": (paragraphs, "paragraphs", 0),
        "batch #1, not swapped": (round(plain_time * 1000), "ms", 0.25),
        "batch #1, swapped to disk": (round(disk_time * 1000), "ms", 0.25),
        "batch #1, swapped to XMS": (round(xms_time * 1000), "ms", 0.25),
    })
    return 1 if worse else 0


if __name__ == "__main__":
    reason = dos_engine.missing_reason()
    if reason:
        print("skipped:", reason)
        sys.exit(dos_engine.SKIPPED)
    sys.exit(main())
