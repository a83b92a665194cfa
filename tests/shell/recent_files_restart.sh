#!/usr/bin/env bash
# Starts the real program under a virtual X server on a fresh home folder with
# a document, and quits; a second start without one must list the document
# at the end of its File menu and open it when its number is typed there (its
# objects then show in the screen's picture), and both runs quit with 0.
#   recent_files_restart.sh PROGRAM SCREEN_GRAB DOCUMENT OUT_DIR
set -euo pipefail
if [ -z "${SMOKE_INNER:-}" ]; then
  exec env SMOKE_INNER=1 xvfb-run -a -s "-screen 0 1280x800x24" bash "$0" "$@"
fi
program=$1 grab=$2 document=$3 out=$4
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=xcb HOME=$work/home XDG_RUNTIME_DIR=$work/run
unset XDG_CONFIG_HOME
mkdir -p "$HOME" && mkdir -m 700 "$XDG_RUNTIME_DIR"
export LSAN_OPTIONS=suppressions=$(dirname "$0")/../smoke/lsan.supp
export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}strict_string_checks=0
name=$(basename "$document")

fail() {
  echo "$1" >&2
  cat "$work"/*.log >&2 || true
  exit 1
}

# Waits for the program's main window and prints its id.
main_window() {
  timeout 60 xdotool search --sync --onlyvisible --name Planimond | head -1
}

quit() {
  xdotool windowfocus --sync "$1" key ctrl+q
  local rc=0
  wait "$2" || rc=$?
  [ "$rc" -eq 0 ] || fail "the program exited with $rc"
}

"$program" "$document" > "$work/first.log" 2>&1 &
pid=$!
window=$(main_window)
sleep 2
quit "$window" "$pid"

"$program" > "$work/second.log" 2>&1 &
pid=$!
window=$(main_window)
sleep 2
xdotool windowfocus --sync "$window" key alt+f
sleep 1
"$grab" "$out/recent_files_menu.png" > /dev/null
xdotool key 1
sleep 2
# The grab counts the document's object pixels (brown): a new document has none.
count=$("$grab" "$out/recent_file_opened.png")
[ "$count" -ge 100 ] || fail "$name did not open from the File menu ($count object pixels)"
quit "$window" "$pid"
echo "$name opened again from the File menu"
