#!/usr/bin/env bash
# Builds one fuzz target with clang, libFuzzer and the sanitizers, and runs it
# on its corpus for the given number of seconds (default 600). New inputs go to
# the corpus folder; a crash input is written to tests/fuzz/corpus/<name>/ too,
# so the ordinary test run replays it.
#   scripts/fuzz.sh NAME [SECONDS] [extra libFuzzer options]
# PLANIMOND_JOBS limits the build's parallel jobs.
set -euo pipefail
cd "$(dirname "$0")/.."
name=${1:?usage: scripts/fuzz.sh NAME [SECONDS]}
seconds=${2:-600}
shift $(( $# > 1 ? 2 : 1 ))

build=${PLANIMOND_FUZZ_BUILD_DIR:-build-fuzz}
CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Debug -DPLANIMOND_SANITIZE=ON \
  -DPLANIMOND_FUZZ=ON -DPLANIMOND_BENCH=OFF </dev/null
cmake --build "$build" -j "${PLANIMOND_JOBS:-$(nproc)}" --target "fuzz_$name" </dev/null

corpus=tests/fuzz/corpus/$name
mkdir -p "$corpus" "$build/fuzz-new/$name"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LC_ALL=C
"$build/tests/fuzz/fuzz_$name" -max_total_time="$seconds" -artifact_prefix="$corpus/crash-" \
  -max_len=65536 "$@" "$build/fuzz-new/$name" "$corpus" </dev/null
# Keep only the new inputs that add coverage.
"$build/tests/fuzz/fuzz_$name" -merge=1 "$corpus" "$build/fuzz-new/$name" </dev/null
