// Custom tool creation from the selection, the copy of the selection as a
// small tool document for the clipboard, and the current custom tool: the
// {ToolList, index} pair that the tool menu, the toolbox and the script view
// refer to.
#pragma once

#include <cstdint>

#include "core/base/status.h"

struct Sketch;
struct SketchObject;
struct ToolList;
struct ToolObjectRow;

inline constexpr StatusCode kStatusNoTool = 200;
inline constexpr StatusCode kStatusAskUndefined = 201;
inline constexpr StatusCode kStatusToolFileMissing = 204;
inline constexpr StatusCode kStatusToolNameInUse = 205;
inline constexpr int32_t kKindNoFit = 82;

// The current custom tool; list null when none is current.
struct CurrentTool {
    ToolList* list;
    int32_t index;
};

// Start-up hook of the custom tools; always 1.
int32_t ToolInit();

// A new tool sketch of the selection of the current sketch: the selected objects
// constructed from other selected objects are its results, the selected
// objects they need its givens. 200 when the selection defines no tool, 100
// out of memory; *tool is null on failure. The results that are defined and
// shown end up selected.
StatusCode ToolCreateFromSelection(Sketch** tool);
// "Create New Tool...": the tool of the selection is added to the current
// document's list and becomes the current tool. Failures are reported.
void ToolCreateCommand();
// The selection with the ancestors it needs (all of them with wholeSelection,
// else the undefined ones) written as a tool record stream into a MemAlloc
// block handed to the caller. The scratch sketch, when given, is freed.
StatusCode ToolCopySelectionAsDocument(bool wholeSelection, uint8_t** data, uint32_t* length, Sketch* scratch);

// Narrows declared kind a by kind b (see the given-kind inference); object is
// the tool object whose generalised kind replaces a kind that fits nothing.
int32_t ToolNarrowKind(int32_t a, int32_t b, const SketchObject* object);
// Narrows the declared kinds of the rows, steps from last to first; every row's
// object holds its row number in its visit stamp.
void ToolInferGivenKinds(ToolObjectRow* rows, int32_t count);

// True when entry i became the current tool (shown in the script view); on
// failure alert 100 or 204 is reported and false returned.
bool ToolSelect(ToolList* list, int32_t index);
bool ToolGetCurrent(CurrentTool* current);
// Releases and forgets the current tool.
void ToolReleaseCurrent();
bool ToolNameIsUnused(const ToolList* list, const char* name);
// The list moved as it grew: the current tool follows it.
void ToolListMoved(const ToolList* from, ToolList* to);
// True when the current tool belonged to the list; it is then forgotten.
bool ToolForgetList(ToolList* list);
// The first name "Tool #n" that no entry of the list bears.
void ToolDefaultName(const ToolList* list, char* buffer, int32_t capacity);
