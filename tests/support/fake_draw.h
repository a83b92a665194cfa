// A recording fake of the platform entries that the drawing pass and the print
// layout call: the class table's drawing slots and the pass's own entries. Every
// call is logged in order with its entry's name.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/base/rect.h"

struct GraphicsPort;
struct SketchObject;

struct FakeDrawCall {
    std::string entry;                     // the entry's name, "RenderPoint"
    const SketchObject* object = nullptr;  // the object, when the entry takes one
    int32_t value = 0;                     // ring of the pen, page number, resolution
    bool on = false;                       // pen selected or released
    double scale = 0;                      // metrics rescale
    IntRect box = {};                      // group box
    int32_t printMode = 0;                 // gPrintMode at the call
    double printScale = 0;                 // gPrintScale at the call
    IntPoint printOffset = {};             // gPrintOffset at the call
    IntRect bounds = {};                   // the object's bounds at the call
};

extern std::vector<FakeDrawCall> gFakeDrawCalls;

void FakeDrawReset();
// Logs a call, with the print state at the moment.
void FakeDrawRecord(FakeDrawCall call);
// The calls of one entry, in order.
std::vector<FakeDrawCall> FakeDrawCallsOf(const std::string& entry);
