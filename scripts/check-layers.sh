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
# Graph editing, undo and the object lists asking object classes to merge,
# split, relabel or take mark events: to become class-table slots.
core/model/graph_merge.cpp core/geometry/curves.h
core/model/graph_merge.cpp core/geometry/marks.h
core/model/graph_merge.cpp core/geometry/path.h
core/model/graph_merge.cpp core/geometry/point.h
core/model/graph_merge.cpp core/geometry/polygon.h
core/model/graph_split.cpp core/geometry/curves.h
core/model/graph_split.cpp core/geometry/point.h
core/model/graph_split.cpp core/geometry/polygon.h
core/model/graph_split.cpp core/text/labels.h
core/model/object.cpp core/geometry/marks.h
core/model/object_list.cpp core/geometry/curves.h
core/model/object_list.cpp core/geometry/marks.h
core/model/object_parents.cpp core/geometry/transform.h
core/model/kinds.cpp core/geometry/iteration.h
core/model/undo.cpp core/geometry/marks.h
core/model/undo.cpp core/text/labels.h
core/model/undo.cpp core/text/text_objects.h
core/model/sketch.cpp core/geometry/loci.h
core/model/graph_split.cpp core/geometry/marks.h
# Objects make, place and free their labels, and a new sketch starts its label
# counters and transformation record, through the label and transformation
# modules: to become class-table slots with the labels' rework.
core/model/object.cpp core/text/labels.h
core/model/object_list.cpp core/text/labels.h
core/model/walk.cpp core/text/labels.h
core/model/sketch.cpp core/text/labels.h
core/model/sketch.cpp core/geometry/transform_dialogs.h
# The drawing pass asking for labels and listeners, and text styles asking the
# text classes to lay out again: to become class-table or hook slots.
core/model/draw.cpp core/geometry/sketch_listeners.h
core/model/draw.cpp core/text/labels.h
core/model/text_style.cpp core/text/editor_platform.h
core/model/text_style.cpp core/text/labels.h
core/model/text_style.cpp core/text/layout_edit.h
core/model/text_style.cpp core/text/tables.h
core/model/text_style.cpp core/text/text_objects.h
core/model/text_style.cpp core/values/measurements.h
# The coordinate grid's undo recomputes what hangs on its unit point in the
# order the drag planner gives.
core/geometry/coord_system.cpp core/interaction/drag.h
core/geometry/coord_system.cpp core/interaction/drag_plan.h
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
