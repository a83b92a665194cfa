// The command module's own execute handlers (rows of kCmdExecHandlers): the
// construct-from-selection interpreter over the construct programs, joining
// points, intersections, points on paths, hiding and showing, selecting, the
// trace, label and line-style commands, equations, Delete and Escape. Each
// acts on the current sketch, which the host's command runner has made the
// front sketch, and answers a status. Every creation command makes its
// objects in one batch with one undo step, and makes nothing when the
// selection is not what it expects (kStatusBadArgument).
#pragma once

#include <cstdint>

#include "core/base/status.h"

// Row 0: the construct program at the offset (the argument's low 30 bits).
StatusCode CmdConstructFromSelection(int32_t programOffset);
// Row 1: segments (row 2), lines (67) or rays (68) between consecutive
// selected points; with three or more points the last joins the first.
StatusCode CmdConnectPoints(int32_t row);
// Row 2: the intersections of the first two selected objects.
StatusCode CmdIntersections(int32_t argument);
// Row 3: a point at a random place on each selected path object.
StatusCode CmdPointsOnObjects(int32_t argument);
// Row 10: hides the selection.
StatusCode CmdHideSelection(int32_t argument);
// Row 11: shows every object the user hid and selects the defined ones.
StatusCode CmdShowAllHidden(int32_t argument);
// Row 19: switches the selection's traces off when all are on, else on.
StatusCode CmdTrace(int32_t argument);
// Row 21: deletes the edited text's selection, else the selected objects.
StatusCode CmdDeleteOrClear(int32_t argument);
// Takes the selection out with its dependents as one undo step; on failure
// everything is put back.
StatusCode CmdDeleteSelection();
// Row 23: the editor's whole text, else every shown, defined, selectable
// object of the kind or below it.
StatusCode CmdSelectAll(int32_t kind);
// Row 24: argument 0 the parents, 1 the children of the selection.
StatusCode CmdSelectRelatives(int32_t children);
// Row 34: argument 1 shows, 0 hides the labels of the selection.
StatusCode CmdShowLabels(int32_t show);
// Row 38: style 0..2, | 128 to leave the default for new objects alone.
StatusCode CmdLineStyle(int32_t argument);
// Row 40: an equation of each selected line or circle.
StatusCode CmdEquations(int32_t argument);
// Row 43: shows the text palette when show is 1, hides it otherwise; the
// palette's previous visibility.
int32_t CmdToggleTextPalette(int32_t show);
// The Escape key: ends text editing, resyncs the palette, else deselects,
// else stops the motions, else redraws (erasing traces).
StatusCode CmdEscape();

// The link command's code, which it passes as the button kind.
inline constexpr int32_t kLinkCommandCode = 52;
inline constexpr StatusCode kStatusPresentationInPresentation = 148;
inline constexpr StatusCode kStatusPresentationOfAddress = 149;
// An action button of the kind (0 hide/show, 2 animation, 3 movement, 4
// scroll, 5 link, 7 presentation) over the selection, with its undo step; a
// presentation refuses a second presentation button (148) or a link to an
// address (149).
StatusCode CmdCreateButton(int32_t argument);
