/*
 * Builds the preferences record in two ways: at compile time with fixed values, and at run time
 * from the same values overlaid with the platform's colours, styles and resolution. PrefDerive
 * then computes the unit factors and bounds the sample counts, so it has to run again after a
 * change to the resolution or the counts.
 */
#include "core/model/preferences.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "core/base/strings.h"

namespace {

constexpr double kInchesPerCentimetre = 0.39370078740157477;
constexpr int32_t kMinimumSamples = 12;

constexpr void SetText(char (&field)[kPrefTextSize], std::string_view text)
{
    // Stopping one short of the field's size keeps the last byte at the zero the record was
    // initialised with, so the text stays terminated.
    for (size_t i = 0; i < text.size() && i + 1 < kPrefTextSize; ++i)
        field[i] = text[i];
}

// The record as start-up leaves it on a 96 dpi screen with a white window:
// what code running before start-up (and every test) sees.
constexpr Preferences BuiltInPreferences()
{
    Preferences p{};
    p.sketch = {
        .autoLabelMeasured = 1,
        .autoLabelPoints = 0,
        .textPaletteOnEdit = 1,
        .colors = {0x0000FF, 0x800000, 0x008000, 0x00FFFF, 0x800080, 0x000080, 0xFF00FF, 0xFFFFFF, 0xC0C0C0, 0, 0,
                   0},
        .traceFading = 0,
        .autoUpdateColors = 1,
        .precisions = {2, 2, 2},
        .distanceUnit = 1,
        .angleUnit = 1,
    };
    p.slowBackground = 1;
    p.motionSpeed = 0.6;
    p.nextResolution = 96;
    for (int32_t i = 0; i < kTextCategoryCount; ++i) {
        p.textStyles[i].font = 1;
        p.textStyles[i].size = i == 4 ? 10 : 12;
    }
    p.locusSamples = 250;
    p.plotSamples = 500;
    p.maxSamples = 10000;
    p.maxIterations = 2500;
    p.exportQuality = 5;
    p.clipboardScale = 1;
    SetText(p.symbolFont, "Symbol");
    p.printArrowheads = 1;
    p.screenResolution = 96;
    p.derived = 1;
    p.unitFactors[0] = 1.0;
    // Indexed by distanceUnit: at 96 dpi a centimetre is about 37.8 pixels.
    p.unitFactors[1] = 96 * kInchesPerCentimetre;
    p.unitFactors[2] = 96;
    SetText(p.linkBase, "file:///");
    p.lineStyle = 1;
    return p;
}

}  // namespace

// constinit has the record filled before any dynamic initialiser runs, so other static objects may
// read it.
constinit Preferences gPreferences = BuiltInPreferences();

void PrefDerive(Preferences* record)
{
    const double resolution = record->screenResolution;
    record->unitFactors[0] = 1.0;
    record->unitFactors[1] = resolution * kInchesPerCentimetre;
    record->unitFactors[2] = resolution;
    // The maximum is raised first because std::clamp needs its low bound not above its high one: a
    // maximum of 5 becomes 12, and 250 locus samples then become 12.
    record->maxSamples = std::max(record->maxSamples, kMinimumSamples);
    record->locusSamples = std::clamp(record->locusSamples, kMinimumSamples, record->maxSamples);
    record->plotSamples = std::max(std::min(record->plotSamples, record->maxSamples), kMinimumSamples);
    record->derived = 1;
}

void PrefSetDefaults(Preferences* record)
{
    static constexpr Preferences kBuiltIn = BuiltInPreferences();
    std::memcpy(record, &kBuiltIn, sizeof *record);
    record->screenResolution = 100;
    ColorDefaultObjectColors(record->sketch.colors);
    for (int32_t i = 0; i < kTextCategoryCount; ++i)
        record->textStyles[i] = DefaultTextStyle(i);
    GetListString256(3, 17, record->symbolFont);
    // The resolution must be stored before PrefDerive reads it for the unit factors.
    StoreScreenResolution(record);
    PrefDerive(record);
    record->nextResolution = record->screenResolution;
}
