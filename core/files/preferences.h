// The preferences record: application-wide defaults. The preferences module owns
// the record and its file; these are the fields the model reads, holding the
// built-in defaults until that module fills them.
#pragma once

#include <cstdint>

#include "core/text/styles.h"

// The head of the record, copied into every new sketch.
struct SketchDefaults {
    int32_t colors[11];  // by class colour index; entry 7 is the background
    int32_t traceFading;
    int32_t rememberColor;
    int32_t distanceUnit;
    int32_t angleUnit;
    int32_t precisions[3];
    int32_t textPaletteOnEdit;
};

struct Preferences {
    SketchDefaults sketch;
    TextStyle textStyles[8];  // by text category
    int32_t lineStyle;
    int32_t screenResolution;
    double unitFactors[3];  // pixels per unit by distance unit; entry 0 not used
    int32_t locusSamples;
    int32_t plotSamples;
    int32_t slowBackground;  // background sketches take the adaptive motion delay
};

extern Preferences gPreferences;
