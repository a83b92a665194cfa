#!/usr/bin/env bash
# Builds the program (Release, in build-run/) and starts it with the arguments
# given, e.g. scripts/run.sh drawing.vrk
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh

build=build-run
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DPLANIMOND_TESTS=OFF -DPLANIMOND_BENCH=OFF </dev/null >/dev/null
cmake --build "$build" -j "${PLANIMOND_JOBS:-$(nproc)}" --target planimond </dev/null
exec "$build/shell/planimond" "$@"
