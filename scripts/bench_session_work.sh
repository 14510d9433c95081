#!/usr/bin/env bash
# What batch #2 costs per received file, as the number of received files
# grows. A session is laid out as the end-to-end tests lay it out: batch #1
# receives nothing, then in batch #2 the HydraCom stand-in receives N small
# files (a third packets, a third bundles, a third other files) into HYDTEMP,
# and the bridge converts the result log and moves them into the mail and file
# inbound directories.
#
#   Host build: instructions (valgrind --tool=callgrind, total Ir) of
#     batch #2 for 10, 100, 1000 and 5000 files, minus those of a session
#     without received files, divided by the files; for the bridge alone and,
#     since it runs on the same platform layer, for the stand-in it starts.
#   DOS build: wall time of a DOSBox run of batch #2 for 1000 and 2000 files,
#     minus that of a run without received files, divided by the files; for
#     the whole batch and for the stand-in alone (started straight from the
#     DOSBox shell in a copy of the same tree), so that the difference is what
#     the bridge costs. Each time is the shortest of three runs.
#   A large session, 2000 files received and 500 sent in batch #2, on DOSBox
#     and on FreeDOS: the seconds batch #2 works after HydraCom (the hold, the
#     placement, the conversion, from the activity log's stamps) against the
#     goal (15 s on DOSBox, 60 s on FreeDOS), and the seconds from its start
#     to HydraCom's (the copies of the outgoing files into the hold). The
#     received files lie ready beside HYDTEMP and the stand-in takes them in
#     one rename, with their result lines: receiving them one by one takes
#     FreeDOS half an hour, and is not what is measured. SCALE_RECEIVED,
#     SCALE_OUTGOING and SCALE_ENGINES (empty: none) choose others.
#
# The aim is a flat figure per file: work linear in the number of files. A
# benchmark, not a test: it prints the figures and fails only when it cannot
# measure them. HOST_COUNTS and DOS_COUNTS (blank-separated) choose other
# numbers of files; an empty DOS_COUNTS leaves DOSBox out.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QUORVIX_BUILD:-$root/build}
export HOST_COUNTS=${HOST_COUNTS-10 100 1000 5000}
export DOS_COUNTS=${DOS_COUNTS-1000 2000}
export SCALE_ENGINES=${SCALE_ENGINES-dosbox freedos}

command -v valgrind >/dev/null || { echo "valgrind is needed (Debian package valgrind)" >&2; exit 1; }
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
output=$(mktemp)
trap 'rm -f "$output"' EXIT
targets="quorvix hydracom-standin"
[ -n "${DOS_COUNTS// }${SCALE_ENGINES// }" ] && targets="$targets quorvix_dos hydstand_dos"
# shellcheck disable=SC2086
cmake --build "$build" --target $targets >"$output" 2>&1 || { cat "$output"; exit 1; }

export QUORVIX_BUILD=$build QUORVIX_SOURCE=$root
python3 "$root/scripts/bench_session_work.py" "$@"
