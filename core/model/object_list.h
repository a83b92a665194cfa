// The sketch's object list and its eleven layer rings, and visibility. The list
// runs in construction order, parents before children. Every listed object is
// in exactly one circular ring chosen by ObjLayerCategory; ring 0 holds
// iteration rules and is never drawn, rings 1 to 10 are drawn in ascending
// order, each from its head along ringNext. Only objects hidden by the user
// (state 1) are counted in the sketch's hidden count.
#pragma once

#include <cstdint>

struct SketchObject;

// after: null inserts at the front, ObjUnlinked() at the end.
void ObjInsertInList(SketchObject* object, SketchObject* after);
void ObjRemoveFromList(SketchObject* object);
// An object an edit takes out keeps the handle of the one it followed, so
// that it goes back there however long it stays out: ObjReturnPlace gives
// that object, null for the head, and ObjUnlinked() (the end) when it is gone
// or out itself, or the object was not listed when noted.
void ObjNoteReturnPlace(SketchObject* object);
SketchObject* ObjReturnPlace(const SketchObject* object);

int32_t ObjLayerCategory(const SketchObject* object);
int32_t ObjLinkLayer(SketchObject* object);
int32_t ObjUnlinkLayer(SketchObject* object);
void ObjRelinkLayer(SketchObject* object);

// The state is a kVis value. The result is the button synchronisation of the
// object's hidden children.
int32_t SetObjectHidden(SketchObject* object, int32_t state, bool recordUndo);
int32_t SetObjectHiddenIfChanged(SketchObject* object, int32_t state, bool recordUndo);

// Whether the object is a given of the custom tool being edited.
bool ObjIsEditedGiven(const SketchObject* object);
