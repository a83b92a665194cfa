// Parametric colour: an object's colour from one value (a colour of the
// spectrum or a grey level) or three values (red, green and blue, or hue,
// saturation and value). Construction 79 makes the colour-by-value image of an
// object, with the values as further parents and a five-word parameter block:
// the mode word (low four bits the repeat mode, bits 4..7 the colour model),
// then the domain's start and end as doubles. Values are folded into the
// domain before they are mapped.
#pragma once

#include <cstdint>
#include <span>

#include "core/base/status.h"
#include "core/model/dialog_host.h"

struct SketchObject;
struct TransferContext;

// Repeat modes, the mode word's low four bits.
inline constexpr int32_t kColorRepeatNone = 0;  // clamp to the domain
inline constexpr int32_t kColorRepeatCycle = 1;
inline constexpr int32_t kColorRepeatBounce = 2;

// Colour models, the mode word's bits 4..7.
inline constexpr uint32_t kColorModelSpectrum = 0x10;
inline constexpr uint32_t kColorModelGray = 0x20;
inline constexpr uint32_t kColorModelRgb = 0x30;
inline constexpr uint32_t kColorModelHsv = 0x40;

inline constexpr int32_t kParamColorRow = 79;
inline constexpr uint32_t kParamColorBlockBytes = 20;
inline constexpr int32_t kParamColorMaxValues = 3;

struct ParamColorItem {
    uint32_t mode;
    double start;
    double end;
};

// The value as a fraction in [0, 1] of the domain; a domain whose start is
// its end gives 0.
void ParamColorFold(double value, double start, double end, int32_t repeat, double* fraction);
void ParamColorSpectrum(double value, double start, double end, int32_t repeat, bool color, uint8_t rgb[3]);
// The first value gives red or hue, the second green or saturation, the third
// blue or value.
void ParamColorTriple(double first, double second, double third, double start, double end, int32_t repeat,
                      bool rgb, uint8_t out[3]);

// The parameter block as a list of five words, and back; false when the list
// is too short or memory runs out.
bool ParamColorItemToList(const ParamColorItem& item, uint32_t* list);
bool ParamColorItemFromList(uint32_t list, ParamColorItem* item);

// Compute function of construction 79 and its parameter-block stream.
int32_t ParamColorCompute(SketchObject* image, std::span<const uint32_t> parents);
StatusCode ParamColorStream(TransferContext* context);

// The values of the selection, most recently selected first (at most three).
struct ParamColorValues {
    int32_t count;
    SketchObject* values[kParamColorMaxValues];
};

// Counts the colourable objects of the selection (points and path objects)
// and collects its values; with deselect, every other object is deselected.
int32_t ParamColorCollect(ParamColorValues* values, bool deselect);

// The kept dialog settings of the one-value and three-value dialogs: field 0
// the colour choice, 1 the repeat mode, 2 and 3 the domain (shared).
struct ParamColorSettings {
    ControlField oneValue[4];
    ControlField threeValues[4];
};
extern ParamColorSettings gParamColorSettings;
void ParamColorSettingsInit(ParamColorSettings* settings);

// The Parametric Color command. Answers 0, or 100 when nothing could be made.
int32_t ParamColorCommand();
