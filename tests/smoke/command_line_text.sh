#!/usr/bin/env bash
# The real program's --help, -h and --version with no display at all: each
# prints its text, ends with status 0 and starts nothing (no settings are
# written in the fresh home folder).
#   command_line_text.sh PROGRAM VERSION
set -euo pipefail
program=$1 version=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home"

fail() { echo "$*" >&2; exit 1; }

# One run: prints the program's output; fails on another status or on
# anything written to the error stream.
run() {
  local rc=0
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" \
    "$program" "$@" > "$work/out" 2> "$work/err" </dev/null || rc=$?
  [ "$rc" -eq 0 ] || fail "planimond $*: status $rc: $(cat "$work/err")"
  [ ! -s "$work/err" ] || fail "planimond $*: wrote to the error stream: $(cat "$work/err")"
  cat "$work/out"
}

for option in --help -h; do
  text=$(run "$option")
  [[ "$text" == "Usage: planimond [options] [document ...]"* ]] || fail "planimond $option printed: $text"
  [[ "$text" == *"pref FILE"*"--version"* ]] || fail "planimond $option lists no options: $text"
done
text=$(run --version)
[ "$text" = "Planimond $version" ] || fail "planimond --version printed \"$text\", not \"Planimond $version\""
# An option beside them changes nothing: nothing opens.
text=$(run -md --version drawing.vrk)
[ "$text" = "Planimond $version" ] || fail "planimond -md --version drawing.vrk printed \"$text\""
[ -z "$(ls -A "$work/home")" ] || fail "the program started: $(find "$work/home")"
echo "help and version: fine"
