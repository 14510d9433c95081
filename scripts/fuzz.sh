#!/usr/bin/env bash
# Builds the libFuzzer targets of tests/fuzz/ with AddressSanitizer and
# UndefinedBehaviorSanitizer and runs each for a bounded time, starting from
# the kept corpus in tests/fuzz/corpus/<target>/ (new finds go to
# build-fuzz/fuzz/corpus/, so the kept corpus only changes when someone copies them).
#   scripts/fuzz.sh [SECONDS_PER_TARGET]   (default 60)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
build="$root/build-fuzz"
command -v clang++ >/dev/null || { echo "fuzz.sh: clang++ is missing (apt-get install clang)" >&2; exit 1; }
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug \
  -DQUORVIX_DOS=OFF -DQUORVIX_FUZZ=ON -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" -j "${QUORVIX_JOBS:-$(nproc)}" >/dev/null
out="$build/fuzz"

# The targets run side by side, QUORVIX_JOBS (default: every core) at a time.
jobs=${QUORVIX_JOBS:-$(nproc)}
fuzz_one() {
  local name=$1 kept="$root/tests/fuzz/corpus/$1" found="$out/corpus/$1"
  mkdir -p "$kept" "$found"
  if ! (cd "$out" && "./$name" -max_total_time="$seconds" -max_len=4096 -timeout=10 \
          -print_final_stats=1 -artifact_prefix="$out/" "$found" "$kept" >"$out/$name.log" 2>&1); then
    return 1
  fi
}

names=()
for target in "$root"/tests/fuzz/fuzz_*.cpp; do
  names+=("$(basename "$target" .cpp)")
done
status=0
for ((first = 0; first < ${#names[@]}; first += jobs)); do
  pids=()
  for name in "${names[@]:first:jobs}"; do
    echo "== $name: $seconds s"
    fuzz_one "$name" &
    pids+=($!)
  done
  for i in "${!pids[@]}"; do
    name=${names[first + i]}
    if ! wait "${pids[$i]}"; then
      echo "$name FAILED; the report ends:"; tail -n 40 "$out/$name.log"; status=1
    else
      echo "$name: $(grep -E "stat::number_of_executed_units|stat::new_units_added" "$out/$name.log" | tr '\n' ' ')"
    fi
  done
done
exit $status
