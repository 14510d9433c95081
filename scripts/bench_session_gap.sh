#!/usr/bin/env bash
# Our share of the gap between the two Hydra batches of one call. A remote
# waits for batch 2 only so long after batch 1 has ended (ifcico gave up
# after 51 s), and everything between HydraCom's end in batch #1 and its
# start in batch #2 counts: our conversion after batch #1, the mailer's own
# work, our start-up in batch #2, the held files' offer and the swap.
#
# A whole session is driven by the mailer stand-in (its "clock" setting) on
# the DOS build, with 0, 100 and 500 files received in batch #1 and 20
# outgoing files waiting in the hold, the bridge swapping to disk and to XMS,
# under DOSBox and under FreeDOS. The stand-ins note the DOS clock (55 ms
# ticks) around each pass and each HydraCom run; the bench prints
#   - batch #1: from HydraCom's exit to the bridge's exit,
#   - batch #2: from the bridge's start to HydraCom's start,
#   - the whole gap from HydraCom's end to HydraCom's start (our two shares
#     and the stand-in mailer's own, which is next to nothing),
# each against the remote's 50 s, and says whether our share with 500 files
# stays within 2 s.
#
# DOSBox runs at a fixed 8,000 cycles (instructions per millisecond) on its
# normal core: a 386DX-33 executes some 8 to 11 million instructions a
# second on integer code, so 8,000 is that machine at its slower end, the
# kind of point a CrossPoint user still runs, and the figures do not depend
# on the host's speed. QEMU (FreeDOS) runs as fast as the host lets it. Both
# carry out DOS's file operations far faster than a 386's hard disk would
# (DOSBox at the host's speed, whatever its cycles), so a real machine adds
# its seeks to the figures; what grows with the number of files is the part
# to watch.
#
# The figures are compared with scripts/baselines/bench_session_gap.json;
# one that got worse is named and the run ends with 1 (--update-baseline
# stores the new figures). ENGINES (blank-separated: dosbox freedos) and
# COUNTS choose less.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QUORVIX_BUILD:-$root/build}
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -G Ninja >/dev/null
fi
output=$(mktemp)
trap 'rm -f "$output"' EXIT
cmake --build "$build" --target quorvix quorvix_dos hydracom-standin hydstand_dos mailer-standin mailstan_dos \
  >"$output" 2>&1 || { cat "$output"; exit 1; }

export QUORVIX_BUILD=$build QUORVIX_SOURCE=$root
python3 "$root/scripts/bench_session_gap.py" "$@"
