#!/usr/bin/env bash
# How much conventional memory QUORVIX.EXE takes from HydraCom, side by side:
# the HydraCom stand-in reports the largest free block DOS could give it,
# started straight from the shell and started by QUORVIX.EXE in batch #1
# swapping itself to disk, to XMS, and not at all (a directory named like the
# swap file is in the way); the difference is what the bridge costs while
# HydraCom runs. All under DOSBox, then under FreeDOS (QEMU; skipped without
# its boot image). Also how deep the bridge's stack went in a whole session
# (its stack is cleared at start and read from memory after each batch) and
# what the swap costs in time (batch #1 run twenty times each way). The targets
# are at most 2 KB swapped and 40 KB not (the 11 KB stack stays in memory). A benchmark, not a test: it prints
# the figures and fails only when it cannot measure them.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QUORVIX_BUILD:-$root/build}

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
output=$(mktemp)
trap 'rm -f "$output"' EXIT
cmake --build "$build" --target quorvix_dos hydstand_dos dos_probe >"$output" 2>&1 || { cat "$output"; exit 1; }

export QUORVIX_BUILD=$build QUORVIX_SOURCE=$root
for engine in dosbox freedos; do
echo "== $engine"
status=0
QUORVIX_DOS_ENGINE=$engine python3 "$root/scripts/bench_memory.py" "$@" || status=$?
[ "$status" -eq 0 ] || [ "$status" -eq 77 ] || exit "$status"  # 77: FreeDOS not here
done
