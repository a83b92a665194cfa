#!/usr/bin/env bash
# Builds the raster queue's tests and the work pool under ThreadSanitizer on
# their own (the rest of the tests are built with AddressSanitizer, which it
# cannot be mixed with) and runs them a few times.
set -euo pipefail
compiler=$1 source=$2 out=$3
mkdir -p "$out"
"$compiler" -std=c++20 -O1 -g -fsanitize=thread -I"$source" \
  "$source"/platform/qt/raster_queue.cpp "$source"/core/base/work_pool.cpp \
  "$source"/platform/qt/raster_line.cpp "$source"/platform/qt/raster_ellipse.cpp \
  "$source"/tests/platform/raster_queue_test.cpp "$source"/tests/base/work_pool_test.cpp -lgtest -lgtest_main -pthread -o "$out"/raster_threads
for run in 1 2 3; do
  TSAN_OPTIONS=halt_on_error=1 "$out"/raster_threads --gtest_brief=1
done
