#!/usr/bin/env bash
# How much conventional memory QUORVIX.EXE takes from HydraCom: the HydraCom
# stand-in reports the largest free block DOS could give it, once started
# straight from the shell and once started by QUORVIX.EXE in batch #1, under
# DOSBox and under FreeDOS (QEMU; skipped without its boot image);
# the difference is what the bridge costs while HydraCom runs (its block, its
# memory control block and the copy of the environment it hands on). The
# target is at most 36 KB. A benchmark, not a test: it prints the figures and
# fails only when it cannot measure them.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QUORVIX_BUILD:-$root/build}

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
output=$(mktemp)
trap 'rm -f "$output"' EXIT
cmake --build "$build" --target quorvix_dos hydstand_dos >"$output" 2>&1 || { cat "$output"; exit 1; }

export QUORVIX_BUILD=$build QUORVIX_SOURCE=$root
for engine in dosbox freedos; do
echo "== $engine"
status=0
QUORVIX_DOS_ENGINE=$engine python3 - "$root" <<'PYTHON' || status=$?
import os
import shutil
import struct
import sys

sys.path.insert(0, os.path.join(sys.argv[1], "tests", "lib"))
import dosbox  # noqa: E402
import session  # noqa: E402

TARGET_KB = 36


def memory_of(exe):
    """Paragraphs DOS gives an MZ program: PSP, load image and MINALLOC."""
    data = exe.read_bytes()
    header_paragraphs, minalloc = struct.unpack_from("<HH", data, 8)
    image = (len(data) - header_paragraphs * 16 + 15) // 16
    return 16 + image + minalloc


def free_block(tree, name):
    text = (tree.read(name) or b"").decode("ascii", "replace").split()
    if len(text) != 2 or not all(t.isdigit() for t in text):
        sys.exit(f"no memory report in {name}: {text!r}")
    return int(text[0]), int(text[1])


def main():
    tree = session.lay_out("dos")
    try:
        tree.mkdir("XP\\LOG")
        tree.write("XP\\BATCH1.LST", ["; nothing to send"])
        tree.write("XP\\HYDSCEN.TXT", ["memory C:\\_MEM.TXT"])
        # The same command tail both times, so that both see the same environment
        # and command line; only the bridge in between differs.
        tail = session.tail(send="")
        lines = [
            "cd \\XP",
            f"HYDRACOM.EXE {tail} > NUL",
            "copy C:\\_MEM.TXT C:\\_DIRECT.TXT > NUL",
            "del C:\\_MEM.TXT",
            "QUORVIX.EXE -c2 -b38400 s @BATCH1.LST > NUL",
            "copy C:\\_MEM.TXT C:\\_BRIDGE.TXT > NUL",
            "cd \\",
        ]
        result = dosbox.run(tree.root, lines)
        if result.errorlevel is None:
            sys.exit(f"{dosbox.engine()} did not finish the measurement")
        direct = free_block(tree, "_DIRECT.TXT")
        bridged = free_block(tree, "_BRIDGE.TXT")
    finally:
        shutil.rmtree(tree.root, ignore_errors=True)

    exe = dosbox.dos_program("QUORVIX.EXE")
    cost = direct[1] - bridged[1]
    verdict = "within" if cost <= TARGET_KB * 1024 else "OVER"
    print("Largest free block the HydraCom stand-in sees")
    print(f"  started from the shell:        {direct[0]:6} paragraphs = {direct[1]:7} bytes")
    print(f"  started by QUORVIX.EXE:        {bridged[0]:6} paragraphs = {bridged[1]:7} bytes")
    print(f"  QUORVIX.EXE takes:             {direct[0] - bridged[0]:6} paragraphs = {cost:7} bytes"
          f" = {cost / 1024:.1f} KB ({verdict} the target of {TARGET_KB} KB)")
    paragraphs = memory_of(exe)
    print(f"QUORVIX.EXE: {exe.stat().st_size} bytes on disk, "
          f"{paragraphs} paragraphs = {paragraphs * 16 / 1024:.1f} KB of memory when loaded")


main()
PYTHON
[ "$status" -eq 0 ] || [ "$status" -eq 77 ] || exit "$status"  # 77: FreeDOS not here
done
