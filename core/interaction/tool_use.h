// The engine that runs a tool in the current sketch: a custom tool (its givens
// matched to objects of the sketch, its steps replicated on them) or one of
// the toolbox's construction tools (point, compass, straightedges), which run
// as tools of one given, the object to be drawn. Givens are matched by label
// first, then by clicks that match an existing object or make a point, a
// point on a path, an intersection or a drawn straight or circle. The given
// being placed floats with the mouse as a provisional object, with everything
// that can already be built from it. The run ends with one undo step for all
// it made.
#pragma once

#include <cstdint>

#include "core/base/rect.h"
#include "core/base/status.h"

struct Sketch;
struct SketchObject;
struct StatusTipProvider;

inline constexpr StatusCode kStatusToolComplete = 203;
inline constexpr int32_t kPromptNone = 12;

// Matching modes of the current given.
enum : int32_t {
    kUseModePoint = 0,
    kUseModeDrawStart = 1,
    kUseModeDrawMore = 2,
    kUseModeMatchOnly = 3,
};

// Target states under the mouse.
enum : int32_t {
    kTargetFresh = 0,
    kTargetObject = 1,
    kTargetOnPath = 2,
    kTargetIntersection = 3,
    kTargetFree = 4,
    kTargetIdle = 5,
};

// A row of the built-in tools' table.
struct BuiltinTool {
    int32_t toolKind;
    int32_t resultKind;
    int32_t entries;
};

// A row of the drawn givens' table, by the kind's tool code.
struct DrawnGiven {
    int32_t toolCode;
    int32_t points;
    int32_t row;
};

// The rows for tool kinds 4..8; null for another kind.
const BuiltinTool* ToolBuiltinRow(int32_t toolKind);
// The row for a tool code 0..3; null for another code.
const DrawnGiven* ToolDrawnRow(int32_t toolCode);

// 100 when memory is short; an error of the label matching ends the run.
StatusCode ToolUseStartCustom(Sketch* tool);
// The construction tool of the kind (4..8).
StatusCode ToolUseStartBuiltin(int32_t toolKind);
bool ToolUseActive();
void ToolUseTrack(IntPoint point, bool constrain);
void ToolUseClick(IntPoint point, bool extend, bool constrain);
void ToolUseRetrack();
// Ends the run: an error discards what floats, otherwise what was built stays
// as one undo step. The context's release result (1 once a run was ended).
int32_t ToolUseEnd(StatusCode error, bool resetCursor, bool resyncPalette);
// The object of entry i while that tool's run is active, else null.
SketchObject* ToolUseObjectFor(const Sketch* tool, int32_t i);
// The status-tip callback: a 512-byte MemAlloc text.
void ToolUsePromptText(char** text, const StatusTipProvider* provider);
int32_t ToolUsePromptCode();
int32_t ToolUseMode();
int32_t ToolUseTarget();

// The best namesake of the given in the current sketch, or null.
SketchObject* ToolMatchByLabel(const SketchObject* given, int32_t kind);
// The offset (dx, dy) from the last click held to a direction in steps of 15 degrees.
void ToolConstrainOffset(int32_t* dx, int32_t* dy);
