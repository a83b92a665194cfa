// A recording fake of the platform entries that the drawing pass and the print
// layout call, beyond the class drawing slots that fake_platform records.
#pragma once

#include <cstdint>
#include <vector>

#include "core/base/rect.h"

struct GraphicsPort;
struct SketchObject;

struct FakeDrawCall {
    enum Entry {
        kSelectionPen,
        kBeginGroup,
        kEndGroup,
        kTrace,
        kBeginPage,
        kEndPage,
        kMetricsRescale,
        kSetupMetrics,
    };
    Entry entry = kSelectionPen;
    const SketchObject* object = nullptr;  // the object, when the entry takes one
    int32_t value = 0;                     // ring of the pen, page number, resolution
    bool on = false;                       // pen selected or released
    double scale = 0;                      // metrics rescale
    IntRect box = {};                      // group box
    int32_t printMode = 0;                 // gPrintMode at the call
};

extern std::vector<FakeDrawCall> gFakeDrawCalls;

void FakeDrawReset();
