// Action buttons. Stands in for the button module: with no buttons presenting
// or following visibility, detaching and synchronising change nothing.
#pragma once

#include <cstdint>

#include "core/base/rect.h"

struct SketchObject;

int32_t ButtonDetach(SketchObject* object);
int32_t ButtonSyncHideShowChildren(SketchObject* object);
// From a motion frame of the current sketch: continues each presenting button
// whose pause has elapsed.
void ButtonTickPresentations();
// Performs one action button; 0 when done.
int32_t ButtonPerform(SketchObject* button);
// The id by which a page link names a button of its target page; 0 for none.
int32_t ButtonGetId(const SketchObject* button);
// A link button's target page: its page id in memory, a page index in a file.
// False for any object that is not a link to a page; there are none yet.
bool ButtonGetLinkPage(const SketchObject* object, int32_t* page);
void ButtonSetLinkPage(SketchObject* object, int32_t page);
// The button's default caption into the buffer of the capacity; it may change
// the label level the caller stores. Empty while buttons have no captions of
// their own.
// True while the button's action runs (its run count is above 0); no button
// runs while buttons have no run count.
bool ButtonIsRunning(const SketchObject* button);
// A button's option bits; 0 while buttons have none.
int32_t ButtonGetOptions(const SketchObject* button);
void ButtonDefaultCaption(SketchObject* button, char* buffer, int32_t capacity, int32_t* level);
// Whether the point lies on the button's face; no button has a face yet.
bool ButtonHitFace(const SketchObject* button, IntPoint point);
