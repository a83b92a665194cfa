// Motion records of animate buttons: one 32-byte MotionParams per target, kept
// in the button's parameter block in parent order (8 words per target), with
// its reals as packed reals. The module gives the records' defaults, applies a
// record to the controller of its target, refreshes parameter records before a
// run, exchanges a record with the Animate page's 14 fields and describes a
// target's motion in one sentence.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/base/list.h"
#include "core/base/status.h"

struct ControlField;
struct MotionController;
struct SketchObject;

struct MotionParams {
    uint32_t flags;
    uint32_t speed;     // packed real: a point's speed (3.0 medium), a value's amount
    uint32_t duration;  // packed real: seconds per amount
    uint32_t low;       // packed real: domain start, in pixels or radians by the unit bits
    uint32_t high;      // packed real: domain end
    uint32_t reserved[3];
};
static_assert(sizeof(MotionParams) == 32);
inline constexpr uint16_t kMotionParamsWords = sizeof(MotionParams) / 4;

// Flag bits.
enum : uint32_t {
    kParamsOtherSpeed = 1u << 24,
    kParamsUnitShift = 25,  // 2 bits: 1 distance, 2 angle, 0 none
    kParamsUnitMask = 3u << 25,
    kParamsDiscrete = 1u << 27,
    kParamsModeShift = 28,  // 3 bits: 0 forward, 1 backward, 2 bidirectional, 3 random
    kParamsModeMask = 7u << 28,
    kParamsOnce = 1u << 31,
};

// The Animate pane's fields.
enum : int32_t {
    kAnimRecords = 0,  // ListHandle: the copy of the button's records that the pane edits
    kAnimShown = 1,    // the target the fields show (1-based)
    kAnimTargets = 2,  // the button's parents (ListHandle)
    kAnimMask = 3,
    kAnimChooser = 4,  // the target chosen (1-based)
    kAnimMode = 5,
    kAnimSpeedIndex = 6,
    kAnimTypedSpeed = 7,
    kAnimOnce = 8,
    kAnimDiscrete = 9,
    kAnimAmount = 10,
    kAnimDuration = 11,
    kAnimLow = 12,
    kAnimHigh = 13,
    kAnimFieldCount = 14,
};

// Control mask bits of the Animate pane.
enum : uint32_t {
    kMaskOnceEnabled = 1u << 15,
    kMaskSpeed = 1u << 16,
    kMaskForwardWords = 1u << 17,
    kMaskOnce = 1u << 18,
    kMaskTypedSpeed = 1u << 20,
    kMaskDiscreteChoice = 1u << 21,
    kMaskAmountContinuous = 1u << 22,
    kMaskAmountDiscrete = 1u << 23,
    kMaskDuration = 1u << 24,
    kMaskNoteFree = 1u << 25,
    kMaskClockWords = 1u << 26,
    kMaskValueWords = 1u << 27,
    kMaskDomain = 1u << 28,
    kMaskNoDuration = 1u << 29,
    kMaskNoteUnit = 1u << 30,
    kMaskNoteDependent = 1u << 31,
};

void MotionParamsInit(MotionParams* record);
double MotionParamsSpeed(const MotionParams& record);
// 0, 1, 2 for the speeds 1.0, 3.0, 5.0; 3 for any other.
int32_t MotionParamsSpeedIndex(const MotionParams& record);
int32_t MotionParamsMode(const MotionParams& record);

// The record of target i of the button; false when the block holds none.
bool MotionParamsGet(const SketchObject* button, int32_t i, MotionParams* record);
// Stores it; false when memory runs out.
bool MotionParamsSet(SketchObject* button, int32_t i, const MotionParams& record);
// A block of one default record per parent; false when memory runs out.
bool MotionParamsMakeBlock(SketchObject* button);
// Stores record i of a block, growing it: the direction mode, once only and
// the speed, every other field 0; false when memory runs out.
bool MotionParamsPutRecord(ListHandle* block, int32_t i, int32_t mode, bool once, double speed);

// Applies each controller's record (of its moved object among the button's
// parents: the same index first, else by search).
void MotionApplyParams(MotionController* controllers, const SketchObject* button);
// Before a run: reloads the record of each parameter target whose unit kind
// changed from the parameter's own settings.
void MotionParamsRefreshValues(SketchObject* button);

uint32_t MotionParamsMask(const ControlField* pane);
void MotionParamsEnable(ControlField* pane);
// Loads the chosen target into the fields or stores the fields into its
// record of the pane's copy; true when the page must show the fields again.
bool MotionParamsApplyDialog(ControlField* pane);
// Fills the pane (holding its template) for the button, showing its first
// target: field 0 gets a copy of the button's records, one per target and
// refreshed, which the button takes only when the pane is applied. False, with
// no copy, when memory runs out.
bool MotionParamsLoadPane(ControlField* pane, SketchObject* button);
// The sentence for target index (1-based) into the buffer, cut to capacity.
void MotionParamsDescribe(const ControlField* pane, int32_t index, char* buffer, size_t capacity);
