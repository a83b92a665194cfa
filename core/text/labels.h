// Object labels: the 40-byte label block of every object and the sketch's
// automatic-label counters. These entries stand in for the label module; with no
// label texts made yet they keep blocks and counters in their initial state.
#pragma once

#include <cstdint>

#include "core/base/rect.h"

struct GraphicsPort;
struct SketchObject;

struct LabelBlock {
    uint8_t bytes[40];
};

struct LabelCounter {
    int32_t position;
    int32_t subscript;
    int32_t number;
};

inline constexpr int32_t kLabelCounterCount = 19;

void LabelCountersReset(LabelCounter* counters);
void LabelAssignDefault(SketchObject* object, const char* typedText);
// Releases the text a block holds; the block itself belongs to the caller.
void LabelTextFree(LabelBlock* block);
void LabelClear(SketchObject* object);
void LabelUpdatePosition(SketchObject* object);
// False when the label is not shown.
bool LabelGetRect(const SketchObject* object, IntRect* rect);
bool LabelIsShown(const SketchObject* object);
void LabelDraw(GraphicsPort* port, SketchObject* object);
// The label state, 0..8; 7 and above: the text was typed by the user.
int32_t LabelGetState(const SketchObject* object);
// Stores the text as the user's (state 7), invalidating the shown label first when asked. Answers 0.
int32_t LabelSetUserText(SketchObject* object, const char* text, bool invalidateFirst);
// Sets the label state (0..8).
void LabelSetState(SketchObject* object, int32_t state);
// Makes the name when the state is below the level; answers the text and its
// length (length may be null).
const char* GetObjectLabel(SketchObject* object, int32_t level, int32_t* length);
// Measures a shown, defined, visible object's label, or marks it unmeasured; answers 0.
int32_t LabelMeasure(SketchObject* object);
// Rebuilds the texts that show the object's name.
void LabelPropagateRename(SketchObject* object);
