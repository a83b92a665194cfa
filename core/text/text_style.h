// Object text styles: every object's TextStyle styles its own text (captions,
// values, buttons, tables) or its label. Changes come as partial styles whose
// set fields override; sizes step through a fixed table; the text is re-laid
// out by the object's text category (0 label, 1 text, 2 value, 3 button,
// 4 table; 5 to 7 have no text layout).
#pragma once

#include <cstdint>

#include "core/model/styles.h"

struct SketchObject;

// The category's layout function's result, 0 without one. With invalidate the
// object's area (its label's for category 0) is invalidated before and after.
int32_t ObjRelayoutText(SketchObject* object, bool invalidate);
// Overrides the object's style with change; sizeStep > 0 steps the size up
// the size table, < 0 down.
void ObjApplyTextStyle(SketchObject* object, const TextStyle& change, int32_t sizeStep);
// The size after one step up (step > 0) or down the size table.
int16_t TextStyleStepSize(int16_t size, int32_t step);
// Applies change to every selected object that shows text; unless objectsOnly
// the categories' default styles take it too.
void SkApplyTextStyle(const TextStyle& change, int32_t sizeStep, bool objectsOnly);
// Colours the selection; unless objectsOnly the sketch's remembered colours follow.
void SelSetColor(int32_t rgb, bool objectsOnly);
