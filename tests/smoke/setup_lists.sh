#!/usr/bin/env bash
# What the scripts ask the package manager for on a machine that has nothing:
# scripts/run.sh only the packages that building and running the program
# need, scripts/test.sh those and the test and benchmark packages. The
# package tools and cmake are stand-ins that record what they are asked.
#   setup_lists.sh CHECKOUT
set -euo pipefail
root=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"
cat > "$work/bin/dpkg-query" <<'TOOL'
#!/bin/sh
exit 1
TOOL
cat > "$work/bin/apt-get" <<'TOOL'
#!/bin/sh
[ "$1" = install ] && echo "$@" >> "$PLANIMOND_APT_LOG"
exit 0
TOOL
# The build stops at once: only the packages asked for matter here.
cat > "$work/bin/cmake" <<'TOOL'
#!/bin/sh
exit 3
TOOL
chmod +x "$work/bin/"*

fail() { echo "$*" >&2; exit 1; }
asked() {
  local script=$1
  export PLANIMOND_APT_LOG=$work/$script.log
  : > "$PLANIMOND_APT_LOG"
  PATH=$work/bin:$PATH DISPLAY=:99 bash "$root/scripts/$script.sh" >/dev/null 2>&1 || true
  cat "$PLANIMOND_APT_LOG"
}

run=$(asked run)
test=$(asked test)
for p in cmake g++ qt6-base-dev qt6-svg-dev fonts-dejavu-core; do
  [[ " $run " == *" $p "* ]] || fail "run.sh does not ask for $p: $run"
  [[ " $test " == *" $p "* ]] || fail "test.sh does not ask for $p: $test"
done
for p in googletest libgtest-dev libbenchmark-dev xvfb xdotool poppler-utils desktop-file-utils shared-mime-info; do
  [[ " $run " != *" $p "* ]] || fail "run.sh asks for $p, which only the tests need: $run"
  [[ " $test " == *" $p "* ]] || fail "test.sh does not ask for $p: $test"
done
echo "run asks for: $run"
