// The record of the Translate, Rotate and Dilate dialogs that every sketch
// keeps between runs; core/geometry/transform_dialogs.h reads and runs it.
#pragma once

#include <cstdint>

#include "core/model/dialog_host.h"

enum XformField : int32_t {
    kXformKind = 0,            // 0 translate, 1 rotate, 2 dilate
    kXformTranslateMode = 1,   // XformTranslateMode
    kXformAngleMarked = 2,     // polar angle from the marked angle
    kXformPolarAngle = 3,
    kXformDxMarked = 4,        // polar or horizontal distance from mark slot 18
    kXformDyMarked = 5,        // vertical distance from mark slot 19
    kXformDistance = 6,
    kXformVerticalDistance = 7,  // positive is up on screen
    kXformRotateMarked = 8,
    kXformRotateAngle = 9,
    kXformRatioMarked = 10,
    kXformNumerator = 11,
    kXformDenominator = 12,
    kXformRunning = 13,        // 1 while a dialog is open
    kXformFieldCount = 14,
};

struct XformDialogState {
    ControlField fields[kXformFieldCount];
};
static_assert(sizeof(XformDialogState) == sizeof(ControlField) * kXformFieldCount);

// The record of a new sketch.
void XformDialogDefaults(XformDialogState* record);
