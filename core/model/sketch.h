// Sketches: a page of a document or the construction of a custom tool. A sketch
// owns its objects, its list pool, selection, layer rings, undo chain, label
// counters, marks and motion state. Exactly one sketch is current; the current
// sketch's pool is installed in gListPool and every other sketch keeps its pool
// in its pool field. The sketch of the active document window is the front
// sketch; command states are refreshed only for it.
#pragma once

#include <cstdint>

#include "core/base/list.h"
#include "core/base/status.h"
#include "core/model/preferences.h"
#include "core/model/label_block.h"
#include "core/model/mark_slot.h"
#include "core/model/motion_state.h"
#include "core/model/motion_tick.h"
#include "core/model/object_store.h"
#include "core/model/print_layout.h"
#include "core/model/walk.h"
#include "core/model/xform_state.h"
#include "core/base/rect.h"

struct SketchObject;
struct UndoRecord;
struct LayoutEditor;
struct Document;

inline constexpr int32_t kRingCount = 11;

struct ToolGiven {
    SketchObject* object;
    int32_t kind;
};

struct Sketch {
    int32_t saveCount;
    IntRect window;
    SketchDefaults prefs;
    uint16_t pageId;
    int32_t snapPoints;
    SketchObject* firstObject;
    SketchObject* lastObject;
    SketchObject* selection;
    SketchObject* rings[kRingCount];
    SketchObject* lastSelectedInRing[kRingCount];
    // Where each ring's next late-drawn object goes (see object_list.cpp),
    // null until a link finds it again.
    SketchObject* lateAfter[kRingCount];
    IntRect dirty;
    IntRect pageRect;
    ListPool* pool;
    MarkSlot marks[kMarkSlotCount];
    uint32_t selectionCount;
    uint32_t structureCount;
    uint32_t visitCounter;
    uint32_t orderedAt;  // structureCount when the walk last numbered the objects' positions
    UndoRecord* undoNewest;
    UndoRecord* redoPoint;
    UndoRecord* undoAtSave;
    LabelCounter labelCounters[kLabelCounterCount];
    int32_t hiddenCount;
    void* viewOwner;
    IntRect traceRect;
    XformDialogState transformState;
    SketchMotion motion;
    int32_t activity;
    void* runningButtons;
    void* parent;  // the Document of a page, the tool list of a custom tool
    char* name;
    LayoutEditor* textEditor;
    PrintSettings printSettings;
    int32_t isCurrentMark;
    int32_t viewKey;
    void* toolObjects;
    ToolGiven* givens;
    char* comment;
    int32_t givenCount;
    int32_t toolObjectCount;
    ObjectStore records;  // the records of its objects
    WalkCache walk;
};

extern Sketch* gCurrentSketch;
extern void* gCurrentDocument;
extern int32_t gCurrentIsFront;
extern Sketch* gFrontSketch;
extern void* gFrontDocument;

// Null, with nothing allocated, when the record or its pool cannot be made.
// Fewer than 4 pool words give the default pool.
Sketch* SkCreate(int32_t poolWords, void* parent);
void SkFree(Sketch* sketch);
// 100 when the copy cannot be made; the name is then null.
StatusCode SkSetName(Sketch* sketch, const char* text);

void SetCurrentSketch(Sketch* sketch, Sketch** previous);
void ActivateSketch();

// Makes a sketch current for the life of the scope and restores the previous one.
class SketchScope {
public:
    explicit SketchScope(Sketch* sketch) { SetCurrentSketch(sketch, &previous); }
    ~SketchScope() { SetCurrentSketch(previous, nullptr); }
    SketchScope(const SketchScope&) = delete;
    SketchScope& operator=(const SketchScope&) = delete;

private:
    Sketch* previous = nullptr;
};

void SkInvalidateObject(const SketchObject* object);
// Null covers (-20000, -20000, 20000, 20000).
void SkInvalidateRect(const IntRect* rect);

void SkExtent(bool selectedOnly, bool useOuterBox, bool clipLargeCurves, IntRect* rect);
void SkExtentSelected(IntRect* rect, bool useOuterBox, bool clipLargeCurves);
void SkComputePageRect(bool clipLargeCurves);
int16_t SkViewPositionKey(const Sketch* sketch);
