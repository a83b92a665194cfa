#!/usr/bin/env bash
# Lists every include in core/ that points from a lower floor to a higher one,
# and every include of platform/ or shell/ from core/. Exits 1 when it finds
# one that is not among the listed exceptions, so a new upward include fails
# the test run. Usage: scripts/check-layers.sh [checkout folder]
set -euo pipefail
cd "${1:-$(dirname "$0")/..}"

# The floors from the ground up; folders on one line are peers.
floors="
base
model
geometry values text
files
interaction
data
"

# Upward includes that stay for now, as "file include", under the reason
# that keeps them.
exceptions="
# Graph editing reading and setting point positions and parameter blocks and
# projecting points onto paths: to become class-table slots or hooks.
core/model/graph_merge.cpp core/geometry/path.h
core/model/graph_merge.cpp core/geometry/point.h
core/model/graph_split.cpp core/geometry/point.h
"

grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"(core|platform|shell)/' core/*/*.h core/*/*.cpp |
awk -v floors="$floors" -v exceptions="$exceptions" '
BEGIN {
    n = split(floors, rows, "\n")
    level = 0
    for (i = 1; i <= n; ++i) {
        if (rows[i] == "")
            continue
        m = split(rows[i], folders, " ")
        for (j = 1; j <= m; ++j)
            floorOf[folders[j]] = level
        ++level
    }
    n = split(exceptions, rows, "\n")
    for (i = 1; i <= n; ++i) {
        if (rows[i] !~ /^#/ && split(rows[i], words, " ") == 2)
            allowed[words[1] " " words[2]] = 1
    }
    found = 0
}
{
    split($0, parts, ":")
    file = parts[1]
    line = parts[2]
    target = $0
    sub(/^[^"]*"/, "", target)
    sub(/".*$/, "", target)
    split(file, f, "/")
    split(target, t, "/")
    if (t[1] != "core") {
        printf "%s:%s: includes %s: the core never includes platform/ or shell/\n", file, line, target
        found = 1
        next
    }
    if (!(f[2] in floorOf) || !(t[2] in floorOf)) {
        printf "%s:%s: includes %s: a folder without a floor\n", file, line, target
        found = 1
        next
    }
    if (floorOf[t[2]] <= floorOf[f[2]])
        next
    if ((file " " target) in allowed) {
        used[file " " target] = 1
        next
    }
    printf "%s:%s: includes %s from a lower floor\n", file, line, target
    found = 1
}
END {
    for (entry in allowed)
        if (!(entry in used))
            printf "exception no longer needed: %s\n", entry > "/dev/stderr"
    exit found
}
'
