// Object labels: the 40-byte label block of every object and the sketch's
// automatic-label counters. These entries stand in for the label module; with no
// label texts made yet they keep blocks and counters in their initial state.
#pragma once

#include <cstdint>

#include "core/model/rect_types.h"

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
// The label state, 0..8; 7 and above: the text was typed by the user.
int32_t LabelGetState(const SketchObject* object);
// Stores the text as the user's (state 7), invalidating the shown label first when asked. Answers 0.
int32_t LabelSetUserText(SketchObject* object, const char* text, bool invalidateFirst);
void LabelDraw(GraphicsPort* port, SketchObject* object);
