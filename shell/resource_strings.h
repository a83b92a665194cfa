// The shell's own texts (dialog messages and captions), by resource number, in
// the core's code page; they become Qt text only where a widget shows them.
#pragma once

#include <QString>

#include <cstdint>

enum : int32_t {
    kStrNotValidNumber = 214,
    kStrSizeRange = 215,
    kStrTextPaletteTitle = 1204,
    kStrScriptViewTitle = 1206,
    kStrRangeMessage = 1360,       // "%d" twice: the lower and the upper limit
    kStrCloseRectangular = 1371,
    kStrCloseRadians = 1372,
    kStrCloseDegrees = 1373,
    kStrToolMenuPrompts = 1379,    // 1379..1382: Create, Options, Script View, a tool
    kStrEnterValidNumber = 36888,
    kStrMarkCenter = 36890,
    kStrCalcHowTo = 36904,
    kStrCalcTooComplex = 36905,
    kStrValueNeeded = 36906,
    kStrValidExpression = 36907,
    kStrValidNumber = 36908,
};

// The text of a resource number; "" for a number without one.
const char* ResourceString(int32_t id);
QString ResourceQString(int32_t id);
// Resource string 1360 with the two limits put in.
QString ResourceRangeMessage(int32_t lower, int32_t upper);
