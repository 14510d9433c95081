#!/usr/bin/env bash
# Builds both forms and runs every test:
#   1. the host unit and end-to-end tests again under AddressSanitizer and
#      UndefinedBehaviorSanitizer (build-sanitize/),
#   2. each fuzz target for a short while from its kept corpus,
#   3. all tests of the real build: unit, host end-to-end, and the DOS
#      programs end to end in headless DOSBox and again on FreeDOS in QEMU
#      (labels unit, host, dos, freedos).
# FUZZ_SECONDS (default 15) sets the time per fuzz target. Every QEMU keeps a
# core busy: the FreeDOS runs of all tests together start at most one QEMU a
# core (tests/lib/freedos.py), however many tests CTest runs at once.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
bash "$root/scripts/build.sh"

echo "== Host tests under ASan and UBSan"
cmake -S "$root" -B "$root/build-sanitize" -G Ninja -DQUORVIX_DOS=OFF -DQUORVIX_SANITIZE=ON \
  -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build "$root/build-sanitize" -j "$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir "$root/build-sanitize" -j "$jobs" --output-on-failure --timeout 600

echo "== Fuzzing"
bash "$root/scripts/fuzz.sh" "${FUZZ_SECONDS:-15}"

echo "== All tests"
ctest --test-dir "$root/build" -j "$jobs" --output-on-failure --timeout 600
