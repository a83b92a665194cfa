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
# Records of the model that hold state records of higher floors by value (mark
# slots, the transformation dialogs' state, the motion state, label counters
# and label blocks); they move down with the rework of their owners.
core/model/sketch.h core/geometry/marks.h
core/model/sketch.h core/geometry/transform_dialogs.h
core/model/sketch.h core/interaction/motion.h
core/model/sketch.h core/text/labels.h
core/model/object.h core/text/labels.h
core/model/motion_tick.h core/interaction/motion.h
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
# Calls into the motion engine, buttons, the tool engine, the text editor and
# the palette, whose modules are being reworked on other branches: to go
# through kCoreHooks once they land.
core/model/print_page.cpp core/interaction/motion.h
core/model/sketch.cpp core/interaction/motion.h
core/model/undo.cpp core/interaction/motion.h
core/text/text_edit.cpp core/interaction/motion.h
core/values/parameters.cpp core/interaction/motion.h
core/values/parameters.cpp core/interaction/drag.h
core/geometry/coord_system.cpp core/interaction/drag.h
core/geometry/coord_system.cpp core/interaction/drag_plan.h
core/model/motion_tick.cpp core/interaction/buttons.h
core/files/document_file.cpp core/interaction/buttons.h
core/text/descriptions.cpp core/interaction/buttons.h
core/text/labels.cpp core/interaction/buttons.h
core/text/name_layout.cpp core/interaction/buttons.h
core/model/motion_tick.cpp core/text/layout_editor.h
core/model/sketch.cpp core/text/layout_editor.h
core/model/undo.cpp core/text/layout_editor.h
core/model/clipboard_commands.cpp core/interaction/tool_create.h
core/model/clipboard_commands.cpp core/interaction/paste.h
core/model/clipboard_commands.cpp core/geometry/picture.h
core/model/clipboard_commands.cpp core/text/layout_editor.h
core/model/clipboard_commands.cpp core/text/text_edit.h
core/files/sketch_stream.cpp core/interaction/script_view.h
core/files/sketch_stream.cpp core/interaction/tool_replay.h
core/geometry/marks.cpp core/interaction/script_view.h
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
