#!/usr/bin/env bash
# A demonstration of three mail sessions. Builds everything (in build/ of the
# repository, or in $QUORVIX_BUILD): both forms of the programs, the stand-ins
# and the distribution with its archive. Then it lays out a sample CrossPoint
# directory in a temporary directory and lets the mailer stand-in start
# QUORVIX.EXE for batch #1 and batch #2 of each session in headless DOSBox, as
# CrossPoint's Fido mailer does, with a HydraCom stand-in in place of the real
# program: a good session, one whose batch #2 breaks off (what did not go out
# is held), and the next call, which delivers what was held. For each it
# shows HydraCom's command lines, zmtemp.log, what CrossPoint concludes, the
# activity log and where the files went. Needs no keyboard and no display.
#
# QUORVIX_DEMO_KEEP=1 keeps the sample directory for a look afterwards.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QUORVIX_BUILD:-$root/build}

bash "$root/scripts/install-deps.sh"
output=$(mktemp)
trap 'rm -f "$output"' EXIT
if [ ! -f "$build/CMakeCache.txt" ]; then
  echo "Configuring the build in $build ..."
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >"$output" 2>&1 || { cat "$output"; exit 1; }
fi
echo "Building the DOS and host programs, the stand-ins and the distribution in $build ..."
cmake --build "$build" >"$output" 2>&1 || { cat "$output"; exit 1; }
echo "The distribution, as a user unpacks it:" "$(cd "$build/dist" && echo *)"

export QUORVIX_BUILD=$build QUORVIX_SOURCE=$root
python3 "$root/scripts/demo.py"
