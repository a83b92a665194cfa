#!/usr/bin/env bash
# The second start of the real program on a machine without a runtime folder,
# where another user has made the folder Qt would fall back to and listens in
# the shared temporary folder under the name the socket once had there,
# answering as a running copy would. The program must
# send that user nothing, start with its window and make its socket in a folder
# of its own (mode 700); a second start of the same user must hand its file to
# the first and end without a window of its own. Needs root (to run the
# listener as another user); skipped otherwise.
#   second_start.sh PROGRAM SOCKET_PEER DOCUMENT
set -euo pipefail
if [ "$(id -u)" -ne 0 ] || ! command -v setpriv > /dev/null; then
  echo "needs root and setpriv to run a listener as another user"
  exit 77
fi
if [ -z "${SMOKE_INNER:-}" ]; then
  exec env SMOKE_INNER=1 xvfb-run -a -s "-screen 0 1280x800x24" bash "$0" "$@"
fi
program=$1 peer=$2 document=$3
work=$(mktemp -d)
listener=
first=
cleanup() {
  [ -n "$listener" ] && kill "$listener" 2> /dev/null || true
  [ -n "$first" ] && kill "$first" 2> /dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
shared=$work/tmp
mkdir -p "$shared" "$work/home"
chmod 1777 "$shared"
chmod 755 "$work"
export QT_QPA_PLATFORM=xcb HOME=$work/home TMPDIR=$shared
unset XDG_RUNTIME_DIR
export LSAN_OPTIONS=suppressions=$(dirname "$0")/lsan.supp
export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}strict_string_checks=0
cp "$document" "$work/first.vrk"
cp "$document" "$work/second.vrk"

fail() {
  echo "$1" >&2
  exit 1
}

# The other user has also taken the name of Qt's own fallback runtime folder.
setpriv --reuid=65534 --regid=65534 --clear-groups mkdir -m 700 "$shared/runtime-$(id -un)"
setpriv --reuid=65534 --regid=65534 --clear-groups "$peer" listen "$shared/planimond.socket" "$shared/heard" &
listener=$!
for _ in $(seq 50); do
  [ -e "$shared/heard.ready" ] && break
  sleep 0.1
done
[ -e "$shared/heard.ready" ] || fail "the other user's listener did not start"

"$program" "$work/first.vrk" > "$work/first.log" 2>&1 &
first=$!
if ! timeout 60 xdotool search --sync --onlyvisible --name Planimond > /dev/null; then
  cat "$work/first.log" >&2
  fail "the program showed no window"
fi
kill -0 "$first" 2> /dev/null || fail "the program ended"
kill "$listener" 2> /dev/null || true
wait "$listener" 2> /dev/null || true
listener=
[ -s "$shared/heard" ] && fail "the other user received: $(tr -c '[:print:]' '.' < "$shared/heard")"

own=$shared/planimond-$(id -u)
[ -S "$own/planimond-$(id -u).socket" ] || fail "no socket in $own"
[ "$(stat -c '%a %u' "$own")" = "700 $(id -u)" ] || fail "$own is $(stat -c '%a %u' "$own")"

# The same user's second start hands its file over and ends at once.
rc=0
timeout 30 "$program" "$work/second.vrk" > "$work/second.log" 2>&1 || rc=$?
[ "$rc" -eq 0 ] || { cat "$work/second.log" >&2; fail "the second start ended with $rc"; }
[ "$(xdotool search --onlyvisible --name Planimond | wc -l)" -eq 1 ] || fail "the second start showed a window"

window=$(xdotool search --onlyvisible --name Planimond | head -1)
xdotool windowfocus --sync "$window" key ctrl+q
rc=0
wait "$first" || rc=$?
first=
[ "$rc" -eq 0 ] || { cat "$work/first.log" >&2; fail "the program exited with $rc"; }
echo "the second start reached only the user's own copy"
