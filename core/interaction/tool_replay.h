// Custom tool replay. A tool sketch numbers its objects: the givens first, in
// given order, then the steps, every parent before its children; each object
// keeps its number in givenIndex and the sketch lists them in toolObjects.
// Replaying a tool and making a tool from objects both come down to making, in
// the current sketch, the counterpart of one tool object with its parents
// replaced by their counterparts, which a ToolCtx maps by number.
//
// The current sketch's activity says what the replay is for (ToolMode); the
// object classes read it.
#pragma once

#include <cstdint>

#include "core/base/list.h"
#include "core/base/status.h"

struct Sketch;
struct SketchObject;

enum ToolMode : int32_t {
    kToolModeBuild = 3,      // building a tool sketch
    kToolModeBuildCopy = 4,  // building a tool sketch as a copy
    kToolModeUse = 5,        // using a tool
    kToolModeCopy = 6,       // pasting a copy
    kToolModeNormal = 7,
};

// Bits of an entry's flags.
enum : uint16_t {
    kToolEntryExisted = 1,  // found as a duplicate or matched
    kToolEntryShown = 2,    // a hidden object was shown
    kToolEntrySwap = 4,     // inherited swap mark of the curve intersections
};

inline constexpr uint16_t kToolLinkUnplaced = 0xFFFE;
inline constexpr uint16_t kToolLinkEnd = 0xFFFF;
inline constexpr StatusCode kStatusParentsNotDistinct = 202;

struct ToolCtxEntry {
    SketchObject* object;  // the counterpart
    uint16_t flags;
    uint16_t link;  // build order of an interactive use
};

struct ToolCtx {
    Sketch* tool;  // null for a built-in tool
    int32_t givenCount;
    int32_t objectCount;
    int32_t entryCount;
    ToolCtxEntry* entries;
    ListHandle created;  // new objects, 0 when not kept; in the current sketch's pool
};

// One row handed to ToolMakeFromObjects; the first rows are the givens.
enum : int32_t {
    kToolRoleGiven = 0,
    kToolRoleHiddenStep = 2,
    kToolRoleResult = 3,
};

struct ToolObjectRow {
    SketchObject* object;
    int32_t kind;    // declared kind
    int32_t role;
    int32_t hidden;  // the visibility the step has in the tool
    int32_t reserved;
};

// Counts from the tool sketch; extra entries for the defining points of drawn
// givens when asked. False, with the context cleared, when memory runs out.
bool ToolCtxInit(ToolCtx* ctx, Sketch* tool, bool countDrawnGivens, bool keepCreated);
// A context without a tool sketch, for a built-in tool.
bool ToolCtxFromCounts(ToolCtx* ctx, int32_t givenCount, int32_t objectCount, int32_t extra);
// Frees the entries and the created list (after making the derivatives of its
// functions when asked) and clears the context.
void ToolCtxFree(ToolCtx* ctx, bool makeDerivatives);

// The defining points a given of the kind takes when it is drawn by clicks; 0
// for a kind that cannot be drawn.
int32_t ToolDrawnPointCount(int32_t kind);

// Makes the counterpart of tool object `number` in the current sketch; *out is
// the object or null. 202 when the mapped parents are not distinct, 35 when a
// parent has no counterpart or lies outside the tool, 100 out of memory.
StatusCode ToolReplicateObject(ToolCtx* ctx, int32_t number, SketchObject** out);
// A substitute for unmatched given `index` (tool object number): a free object
// of the same class as a copy, else a free point or a new parameter.
StatusCode ToolCreateFreeGiven(ToolCtx* ctx, int32_t index, SketchObject** out, bool asCopy);
// A new tool sketch of the current sketch's objects; rows[0 .. givenCount) are
// the givens, objectCount rows in all. *tool is null on failure.
StatusCode ToolMakeFromObjects(const ToolObjectRow* rows, bool asCopy, int32_t givenCount, int32_t objectCount,
                               const char* name, Sketch** tool);
// Moves the automatically matched givens before the others (a stable sort) and
// numbers the tool objects again: the givens first, in given order.
void ToolSortGivens(Sketch* tool);
// Replaces references {n} in text by the labels of their counterparts (n <= G
// the n-th given, else tool object n - 1); the text stays within capacity
// bytes with its NUL and never above 255 characters.
void ToolSubstituteNames(const ToolCtx* ctx, char* text, int32_t capacity);

// The tool object of a number; null outside the tool.
SketchObject* ToolObjectAt(const Sketch* tool, int32_t number);
