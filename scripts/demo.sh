#!/usr/bin/env bash
# A demonstration mail session. Builds the DOS programs when needed (in build/
# of the repository, or in $QUORVIX_BUILD), lays out a sample CrossPoint
# directory in a temporary directory and lets the mailer stand-in start
# QUORVIX.EXE for batch #1 and batch #2 of a session in headless DOSBox, as
# CrossPoint's Fido mailer does, with a HydraCom stand-in in place of the real
# program. Then it shows HydraCom's command lines, zmtemp.log, what CrossPoint
# concludes from the session, the activity log and where the files went.
# Needs no keyboard and no display.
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
echo "Building QUORVIX.EXE and the stand-ins of HydraCom and the mailer ..."
cmake --build "$build" --target quorvix_dos hydstand_dos mailstan_dos >"$output" 2>&1 || { cat "$output"; exit 1; }

export QUORVIX_BUILD=$build QUORVIX_SOURCE=$root
python3 "$root/scripts/demo.py"
