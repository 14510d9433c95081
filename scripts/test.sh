#!/usr/bin/env bash
# Builds both forms and runs every test: the unit tests, the host end-to-end
# tests and the DOS end-to-end tests in headless DOSBox.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/build.sh"
ctest --test-dir "$root/build" -j "$(nproc)" --output-on-failure --timeout 600
