// Picking objects in the sketch while a dialog is up. The dialog installs a
// filter and two callbacks; the shell forwards the mouse to PickTrack and
// PickClick while picking lasts, and the object under the mouse that the
// filter accepts shows the hover highlight (bit 0 of its flags byte). A
// separate highlight, PickSetHoverObject, shows which object a list entry
// stands for, making a hidden object and its label visible while it lasts.
// Both remember objects by handle, so an object deleted meanwhile is dropped.
#pragma once

#include <cstdint>

#include "core/base/rect.h"
#include "core/model/pick_types.h"

struct SketchObject;

// missPrompt may be null. Calls filter(user, null) once.
void PickBegin(void* user, PickFilterFn filter, PickAssignFn assign, PickAssignFn missPrompt);
// Whether a candidate is highlighted at the point; false while no picking runs.
bool PickTrack(IntPoint point);
// 1 when a callback ran; *after gets what it answered (null otherwise).
int32_t PickClick(IntPoint point, PickAfterFn* after);
// The user data of the picking that runs, which the continuation of a click
// is for; null while none runs.
void* PickUserData();
// Tells the filter, then removes the candidate's highlight.
void PickEnd();
// Removes the candidate's highlight, then tells the filter.
void PickCancel();
// Highlights the object (null: none) and answers the one highlighted before.
SketchObject* PickSetHoverObject(SketchObject* object);
