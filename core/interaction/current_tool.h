// The current tool: the tool kind every mouse event is dispatched on, switching
// tools with the side effects that go with it (modes ended, cursor, status
// tip, the Select All command's text), and the Mark commands that put selected
// objects into the sketch's mark slots.
#pragma once

#include <cstdint>

#include "core/base/status.h"

struct Sketch;

// Tool kinds.
enum : int32_t {
    kToolTranslate = 1,
    kToolRotate = 2,
    kToolDilate = 3,
    kToolPoint = 4,
    kToolCompass = 5,
    kToolSegment = 6,
    kToolRay = 7,
    kToolLine = 8,
    kToolProperties = 9,  // the view's Properties pointer
    kToolText = 10,
    kToolCustomButton = 11,
    kToolCustom = 13,
};
inline constexpr int32_t kToolKindCount = 14;

// Cursor kinds the view shows.
enum : int32_t {
    kCursorArrow = 0,
    kCursorConstruct = 9,
    kCursorText = 10,
};

extern int32_t gToolKind;
// The custom tool's sketch while the kind is kToolCustom, else null.
extern Sketch* gCurrentToolSketch;
extern int32_t gCursorKind;

// True when the tool may be used now.
bool ToolSetKind(int32_t kind);
// True when the current construction or custom tool may start in the front sketch.
bool ToolUsable();
// Makes the custom tool current, then as ToolUsable.
bool ToolActivateCustom(Sketch* toolSketch);
// The drag transform of the current arrow: 0 translate, 1 rotate, 2 dilate.
int32_t ArrowDragMode();

// What Select All offers with the tool kind: its text (string list 1) and the
// kind it selects. Kinds outside the table offer the plain form.
struct SelectAllForm {
    int32_t text;
    int32_t kind;
};
SelectAllForm ToolSelectAllForm(int32_t toolKind);
// Update handler 6: the text and kind follow the current tool; enabled while a
// front sketch exists.
bool CmdUpdateSelectAll(uint16_t record, int32_t parameter, int32_t* text, int32_t* state, int32_t* execIndex,
                        int32_t* execArg);
// Execute handler 5: the selection into the mark slots from the slot on.
StatusCode CmdMarkSelection(int32_t slot);
