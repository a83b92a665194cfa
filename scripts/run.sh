#!/usr/bin/env bash
# Builds the program (Release, in build-run/ of the checkout) and starts it with
# the arguments given, e.g. scripts/run.sh drawing.vrk. Arguments are taken in
# the folder run.sh was started from. Without a display it stops before building
# and says how to run under a virtual one.
set -euo pipefail

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "run.sh: there is no display (DISPLAY and WAYLAND_DISPLAY are unset)." >&2
  echo "Run it under a virtual X server instead:  xvfb-run -a $0${*:+ $*}" >&2
  exit 2
fi

root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-run
(
  cd "$root"
  source scripts/setup.sh run
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DPLANIMOND_TESTS=OFF -DPLANIMOND_BENCH=OFF </dev/null >/dev/null
  cmake --build "$build" -j "${PLANIMOND_JOBS:-$(nproc)}" --target planimond </dev/null
)
echo "run.sh: starting $build/shell/planimond" >&2
exec "$build/shell/planimond" "$@"
