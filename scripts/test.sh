#!/usr/bin/env bash
# Installs what is missing, checks the floors of the core, builds it with the
# sanitizers and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."

source scripts/setup.sh test

scripts/check-layers.sh

build=${PLANIMOND_BUILD_DIR:-build-test}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Debug -DPLANIMOND_SANITIZE=ON </dev/null
cmake --build "$build" -j "${PLANIMOND_JOBS:-$(nproc)}" </dev/null
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LC_ALL=C
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" </dev/null
