#!/usr/bin/env bash
# Installs the build into a scratch prefix as cmake --install does and checks
# it as the desktop reads it: the desktop entry with desktop-file-validate,
# the MIME package with update-mime-database, then the document types, the
# icons and the version through installed_files_test against that prefix
# alone. The icons' sheet goes into SCREENS.
#   install_test.sh BUILD_FOLDER INSTALLED_FILES_TEST SCREENS VERSION
set -euo pipefail
build=$1 check=$2 screens=$3 version=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

fail() { echo "$*" >&2; exit 1; }
for tool in desktop-file-validate update-mime-database; do
  command -v "$tool" >/dev/null || fail "$tool is missing: scripts/setup.sh installs it"
done

cmake --install "$build" --prefix "$prefix" > "$work/install.log" || { cat "$work/install.log" >&2; fail "the install failed"; }

entry=$prefix/share/applications/planimond.desktop
# Errors fail the validation; warnings and hints are taken as faults too.
report=$(desktop-file-validate "$entry" 2>&1) || fail "desktop-file-validate: $report"
[ -z "$report" ] || fail "desktop-file-validate: $report"

# The prefix is the only place the MIME database and the icons are taken from.
mkdir -p "$work/home"
export XDG_DATA_DIRS=$prefix/share XDG_DATA_HOME=$work/home HOME=$work/home
report=$(update-mime-database "$prefix/share/mime" 2>&1) || fail "update-mime-database: $report"
[ -z "$report" ] || fail "update-mime-database: $report"
[ -f "$prefix/share/mime/application/x-planimond.xml" ] || fail "the MIME database has no application/x-planimond"

"$check" "$prefix" "$screens" "$version"
