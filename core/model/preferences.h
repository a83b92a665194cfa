// The preferences record. Its head is the 88-byte block of per-document
// options that every new sketch copies and a page stream carries; the rest are
// application options. Its file is read and written by core/files/preferences.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/base/colors.h"
#include "core/model/styles.h"

inline constexpr int32_t kPrefColorCount = 12;
inline constexpr size_t kPrefTextSize = 256;

// Per-document options, copied into each sketch (its prefs field).
struct SketchDefaults {
    int32_t autoLabelMeasured;      // show labels as objects are measured
    int32_t autoLabelPoints;        // show labels of all new points
    int32_t textPaletteOnEdit;      // show the text palette when editing captions
    int32_t colors[kPrefColorCount];  // 0x00BBGGRR by class colour index; 6 selection, 7 background
    int32_t traceFading;            // above 0 fading on at that speed; the magnitude keeps the last speed
    int32_t autoUpdateColors;       // update objects when new colours are applied
    int32_t precisions[3];          // decimal places of distances, angles and other values
    int32_t distanceUnit;           // 0 pixels, 1 centimetres, 2 inches
    int32_t angleUnit;              // 0 radians, 1 degrees, 2 directed degrees
};
static_assert(sizeof(SketchDefaults) == 88);
static_assert(offsetof(SketchDefaults, colors) == 12 && offsetof(SketchDefaults, traceFading) == 60);
static_assert(offsetof(SketchDefaults, precisions) == 68 && offsetof(SketchDefaults, angleUnit) == 84);

// The reserved fields keep the record free of hidden padding, so two records
// with the same settings are equal byte for byte.
struct Preferences {
    SketchDefaults sketch;
    int32_t slowBackground;   // background sketches add 16 ms to their frame delay
    int32_t reserved0;
    double motionSpeed;       // normal speed in pixels per time unit
    int32_t nextResolution;   // dots per inch taking effect at the next start
    TextStyle textStyles[kTextCategoryCount];
    int16_t reserved1;
    int32_t locusSamples;
    int32_t plotSamples;
    int32_t maxSamples;       // of loci and plots
    int32_t maxIterations;    // iteration images
    int32_t exportQuality;    // locus and plot sample factor when printing and exporting
    int32_t clipboardScale;
    char symbolFont[kPrefTextSize];
    int32_t printArrowheads;
    int32_t screenResolution; // dots per inch in use
    int32_t derived;          // 1 once PrefDerive ran
    double unitFactors[3];    // pixels per unit by distance unit
    char linkBase[kPrefTextSize];
    int32_t lineStyle;        // default line style of new objects; not stored in the file
    int32_t reserved2;
};
static_assert(offsetof(Preferences, motionSpeed) == 96 && offsetof(Preferences, textStyles) == 108);
static_assert(offsetof(Preferences, locusSamples) == 220 && offsetof(Preferences, symbolFont) == 244);
static_assert(sizeof(Preferences) == 800);

extern Preferences gPreferences;

// Fills the record with the defaults, the screen resolution and the platform's
// colours and text styles, then derives.
void PrefSetDefaults(Preferences* record);
// Unit factors from the resolution in use; sample counts brought into range.
void PrefDerive(Preferences* record);

// ---- Platform services (the platform layer defines them) ----

// The custom colours and the default object colours: core/base/colors.h.
// The default style of a text category (0..4).
TextStyle DefaultTextStyle(int32_t category);
// Writes the screen's dots per inch into the resolution in use.
void StoreScreenResolution(Preferences* record);
