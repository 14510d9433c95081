#!/usr/bin/env bash
# Builds both forms and runs every test:
#   1. the host unit and end-to-end tests again under AddressSanitizer and
#      UndefinedBehaviorSanitizer (build-sanitize/),
#   2. each fuzz target for a short while from its kept corpus,
#   3. all tests of the real build: unit, host end-to-end, and the DOS
#      programs end to end in headless DOSBox and again on FreeDOS in QEMU
#      (labels unit, host, dos, freedos).
#
#   bash scripts/test.sh [JOBS]
#
# JOBS (default: every core this shell may use) is how many tests, builds and
# emulators run at once: CTest and the builds run JOBS at a time, and all
# DOSBox and QEMU instances of all tests together at most JOBS
# (tests/lib/core_slots.py). On a machine shared with others, or to see what
# two cores take: `taskset -c 0,1 bash scripts/test.sh`.
# FUZZ_SECONDS (default 15) sets the time per fuzz target.
# The last line counts the tests that CTest skipped, by label, and says why
# (the FreeDOS tests without a boot image, say): a run that passed with a
# leg missing must not read as a whole one.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=${1:-$(nproc)}
if ! [[ "$jobs" =~ ^[1-9][0-9]*$ ]]; then
  echo "usage: bash scripts/test.sh [JOBS]  (JOBS: a number of parallel jobs, default $(nproc))" >&2
  exit 2
fi
export QUORVIX_JOBS=$jobs CMAKE_BUILD_PARALLEL_LEVEL=$jobs

started=$SECONDS
stage_started=$SECONDS
stage() {
  if [ -n "${stage_name:-}" ]; then
    printf '== %s took %d s\n' "$stage_name" $((SECONDS - stage_started))
  fi
  stage_name=$1
  stage_started=$SECONDS
  if [ -n "$stage_name" ]; then
    echo "== $stage_name"
  fi
}

stage "Build"
bash "$root/scripts/build.sh"

stage "Host tests under ASan and UBSan"
cmake -S "$root" -B "$root/build-sanitize" -G Ninja -DQUORVIX_DOS=OFF -DQUORVIX_SANITIZE=ON \
  -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build "$root/build-sanitize" -j "$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir "$root/build-sanitize" -j "$jobs" --output-on-failure --timeout 600

stage "Fuzzing"
bash "$root/scripts/fuzz.sh" "${FUZZ_SECONDS:-15}"

stage "All tests"
status=0
ctest --test-dir "$root/build" -j "$jobs" --output-on-failure --timeout 600 \
  --output-junit "$root/build/Testing/results.xml" || status=$?

stage ""
printf '== All stages took %d min %d s with %d jobs\n' $(((SECONDS - started) / 60)) \
  $(((SECONDS - started) % 60)) "$jobs"
python3 "$root/scripts/skipped_tests.py" "$root/build" "$root/build/Testing/results.xml"
exit "$status"
