#!/usr/bin/env bash
# Starts the real program under a virtual X server on a fresh home folder,
# changes the distance unit and its precision for new sketches in Edit >
# Preferences with the keyboard, and quits; the preferences file must then be
# in the configuration folder with the change. A second start must read it
# back (its Quit writes the same values again), and a start over a damaged
# file must run, leave it alone until Quit and then write a good one.
#   prefs_restart.sh PROGRAM SCREEN_GRAB OUT_DIR
set -euo pipefail
if [ -z "${SMOKE_INNER:-}" ]; then
  exec env SMOKE_INNER=1 xvfb-run -a -s "-screen 0 1280x800x24" bash "$0" "$@"
fi
program=$1 grab=$2 out=$3
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=xcb HOME=$work/home XDG_RUNTIME_DIR=$work/run
unset XDG_CONFIG_HOME
mkdir -p "$HOME" && mkdir -m 700 "$XDG_RUNTIME_DIR"
export LSAN_OPTIONS=suppressions=$(dirname "$0")/lsan.supp
export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}strict_string_checks=0
file="$HOME/.config/Brennowick/Planimond/Planimond Preferences.dat"

fail() {
  echo "$1" >&2
  exit 1
}

# The u16 at the start of the body of each record with the id, one a line;
# empty when the file does not start with the empty record 20001.
values_of() {
  local id=$1
  local -a b
  read -r -a b <<< "$(od -An -tu1 -v "$file" | tr -s ' \n' '  ')"
  local n=${#b[@]} at=0
  [ "$n" -ge 8 ] || return 0
  local u32='b[at] + 256 * (b[at+1] + 256 * (b[at+2] + 256 * b[at+3]))'
  [ $(( b[4] + 256 * b[5] )) -eq 20001 ] || return 0
  while [ $((at + 8)) -le "$n" ]; do
    local length=$(( u32 )) record
    at=$((at + 4)); record=$(( u32 )); at=$((at + 4))
    if [ "$record" -eq "$id" ]; then
      echo $(( b[at] + 256 * b[at+1] ))
    fi
    at=$((at + length))
  done
}

# Waits up to 30 s for the program to end by itself; it must end with 0.
finish() {
  local pid=$1 name=$2
  for _ in $(seq 60); do
    kill -0 "$pid" 2> /dev/null || break
    sleep 0.5
  done
  if kill -0 "$pid" 2> /dev/null; then
    kill "$pid"
    fail "$name: the program did not end after Quit"
  fi
  local rc=0
  wait "$pid" || rc=$?
  if [ "$rc" -ne 0 ]; then
    cat "$work/$name.log" >&2
    fail "$name: the program exited with $rc"
  fi
}

# Until the Preferences sheet shows (up), or no longer shows (down).
sheet() {
  for _ in $(seq 60); do
    if xdotool search --onlyvisible --name '^Preferences$' > /dev/null 2>&1; then
      [ "$1" = up ] && return 0
    else
      [ "$1" = down ] && return 0
    fi
    sleep 0.5
  done
  fail "the Preferences sheet did not go $1"
}

# Starts the program, waits for its window, runs the keys given (xdotool key
# words; "up" and "down" wait for the sheet), takes the picture and quits
# with Ctrl+Q.
run() {
  local name=$1; shift
  "$program" > "$work/$name.log" 2>&1 &
  local pid=$!
  local window
  window=$(timeout 60 xdotool search --sync --onlyvisible --name Planimond | head -1)
  sleep 2
  xdotool windowfocus --sync "$window"
  for key in "$@"; do
    case $key in
      up | down) sheet "$key" ;;
      *) xdotool key "$key"; sleep 0.3 ;;
    esac
  done
  "$grab" "$out/prefs_$name.png" > /dev/null
  xdotool key Escape
  sheet down
  xdotool windowfocus --sync "$window" key ctrl+q
  finish "$pid" "$name"
}

# Edit > Preferences is the menu's last item; the sheet opens with the focus
# before its buttons. Tabs 6 and 7 reach the distance unit and its precision,
# tab 10 "New Sketches" and one back "This Sketch", which is cleared so that
# the open sketch stays as it is and Quit asks nothing; Return is OK.
open_sheet=(alt+e Up Return up)
change=("${open_sheet[@]}" Tab Tab Tab Tab Tab Tab Down Tab Down Tab Tab Tab space shift+Tab space)

run changed "${change[@]}" Return down
[ -f "$file" ] || fail "no preferences file in the configuration folder after Quit"
[ "$(values_of 10041)" = 2 ] || fail "the distance unit was not kept as inches: $(values_of 10041)"
# 10040: precision index in the high byte, places in the low one; distance first.
[ "$(values_of 10040 | head -1)" = 3 ] || fail "the distance precision was not kept: $(values_of 10040 | head -1)"

run restarted "${open_sheet[@]}"
[ "$(values_of 10041)" = 2 ] || fail "the second start did not read the distance unit back"

head -c 700 /dev/zero | tr '\0' '\251' > "$file"
cp "$file" "$work/damaged"
"$program" > "$work/damaged.log" 2>&1 &
pid=$!
window=$(timeout 60 xdotool search --sync --onlyvisible --name Planimond | head -1)
sleep 2
cmp -s "$file" "$work/damaged" || fail "the damaged file changed while the program ran"
"$grab" "$out/prefs_damaged.png" > /dev/null
xdotool windowfocus --sync "$window" key ctrl+q
finish "$pid" damaged
[ "$(values_of 10041)" = 1 ] || fail "Quit did not write a good file of the defaults over the damaged one"
echo "preferences kept across restarts"
