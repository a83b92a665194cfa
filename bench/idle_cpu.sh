#!/usr/bin/env bash
# The real program's CPU use while it sits idle with a document open: starts it
# under a virtual X server, waits 2 s for the start to settle, reads the
# process's CPU time from /proc over the next 10 s, prints the share of one
# core and quits through the Quit shortcut.
#   bench/idle_cpu.sh [PROGRAM] [DOCUMENT]
# PROGRAM defaults to build-release/shell/planimond, DOCUMENT to
# examples/triangle-medians.vrk.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
program=${1:-$here/build-release/shell/planimond}
document=${2:-$here/examples/triangle-medians.vrk}
if [ -z "${IDLE_INNER:-}" ]; then
  exec env IDLE_INNER=1 xvfb-run -a -s "-screen 0 1280x800x24" bash "$0" "$program" "$document"
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=xcb HOME=$work/home XDG_RUNTIME_DIR=$work/run
mkdir -p "$HOME" && mkdir -m 700 "$XDG_RUNTIME_DIR"

# User plus system time of the process, in clock ticks (fields 14 and 15;
# the name in field 2 is in parentheses and may hold spaces).
cpu_ticks() {
  local stat
  stat=$(cat "/proc/$1/stat")
  stat=${stat##*) }
  read -r -a fields <<< "$stat"
  echo $(( fields[11] + fields[12] ))
}

"$program" "$document" > "$work/log" 2>&1 &
pid=$!
window=$(timeout 60 xdotool search --sync --onlyvisible --name Planimond | head -1)
sleep 2
before=$(cpu_ticks "$pid")
start=$(date +%s.%N)
sleep 10
after=$(cpu_ticks "$pid")
end=$(date +%s.%N)
ticks=$(getconf CLK_TCK)
awk -v t=$(( after - before )) -v hz="$ticks" -v s="$start" -v e="$end" \
  'BEGIN { printf "idle CPU over %.1f s: %.2f%% of one core (%d ticks of 1/%d s)\n", e - s, 100 * t / hz / (e - s), t, hz }'
xdotool windowfocus --sync "$window" key ctrl+q
rc=0
wait "$pid" || rc=$?
if [ "$rc" -ne 0 ]; then
  echo "the program exited with $rc" >&2
  cat "$work/log" >&2
  exit 1
fi
