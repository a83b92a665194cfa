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
void LabelDraw(GraphicsPort* port, SketchObject* object);
