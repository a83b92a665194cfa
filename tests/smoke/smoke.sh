#!/usr/bin/env bash
# Starts the real program under a virtual X server, once with a new document
# and once on a document with objects, takes a picture of the screen each time
# and quits through the Quit command's shortcut. Passes when both runs exit
# with 0 and the document's objects (brown) add to its picture what the new
# document's lacks (both show the program's icons).
#   smoke.sh PROGRAM SCREEN_GRAB DOCUMENT OUT_DIR
set -euo pipefail
if [ -z "${SMOKE_INNER:-}" ]; then
  exec env SMOKE_INNER=1 xvfb-run -a -s "-screen 0 1280x800x24" bash "$0" "$@"
fi
program=$1 grab=$2 document=$3 out=$4
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=xcb HOME=$work/home XDG_RUNTIME_DIR=$work/run
mkdir -p "$HOME" && mkdir -m 700 "$XDG_RUNTIME_DIR"
# The system's D-Bus library keeps a buffer to the end of the process, and
# the X keyboard library hands strndup a bound longer than its string.
export LSAN_OPTIONS=suppressions=$(dirname "$0")/lsan.supp
export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}strict_string_checks=0

# One run: start, wait for the main window, picture, Ctrl+Q; prints the count.
run() {
  local name=$1; shift
  "$program" "$@" > "$work/$name.log" 2>&1 &
  local pid=$!
  local window
  window=$(timeout 60 xdotool search --sync --onlyvisible --name Planimond | head -1)
  sleep 2  # let the first paint settle
  local count
  count=$("$grab" "$out/smoke_$name.png")
  xdotool windowfocus --sync "$window" key ctrl+q
  local rc=0
  wait "$pid" || rc=$?
  if [ "$rc" -ne 0 ]; then
    echo "$name: the program exited with $rc" >&2
    cat "$work/$name.log" >&2
    exit 1
  fi
  echo "$count"
}

empty=$(run empty)
full=$(run document "$document")
echo "object pixels: empty $empty, document $full"
# Both pictures hold the program's icons; the objects come on top of them.
if [ $((full - empty)) -lt 100 ] || [ "$empty" -gt 200 ]; then
  echo "the document's objects do not show" >&2
  exit 1
fi
