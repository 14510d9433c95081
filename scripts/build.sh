#!/usr/bin/env bash
# Configures and builds both forms into build/ (build/host/, build/dos/, build/dist/).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh"
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$root/build" -j "${QUORVIX_JOBS:-$(nproc)}"
