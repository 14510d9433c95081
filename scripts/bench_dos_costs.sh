#!/usr/bin/env bash
# What the two DOS engines of the end-to-end tests charge for the parts of a
# test run: a run that does nothing, a batch line, a program started by the
# shell, a DOS call, and a write into a 4 KB page that holds code against
# one into a page without. It says where the tests' FreeDOS time goes: QEMU
# translates the guest's code per 4 KB page and, to catch code that
# rewrites itself, takes a slow path for every write into a page it has
# translated code from; DOS keeps code and data side by side (the FreeDOS
# kernel's stack for DOS calls shares a page with its entry code), so most
# of what DOS does pays it.
#
#   bash scripts/bench_dos_costs.sh [--update-baseline]   (ENGINES=freedos: one engine)
#
# Each figure is the best of three runs less an empty run; the emulators run
# as fast as the host lets them, so run it on an idle core
# (taskset -c 3 bash scripts/bench_dos_costs.sh). The figures are compared
# with scripts/baselines/bench_dos_costs.json; one that got worse is named
# and the run ends with 1.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QUORVIX_BUILD:-$root/build}
if [ -d "$build/tests" ]; then
  export QUORVIX_BUILD=$build
fi
export QUORVIX_SOURCE=$root
python3 "$root/scripts/bench_dos_costs.py" "$@"
