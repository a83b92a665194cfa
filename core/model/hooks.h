// Calls from the floors below core/interaction up into it. The table is
// declared here so that the model, the object classes and the file layer can
// reach the command layer, tools, motions and buttons without including them;
// core/data/hooks.cpp fills every slot, so no slot is ever empty.
#pragma once

#include <cstdint>

#include "core/base/status.h"
#include "core/model/pick_types.h"

struct Sketch;
struct SketchObject;
struct StatusTipProvider;
struct TextStyle;
struct ToolList;
struct ButtonTarget;

struct CoreHooks {
    // Marks a bucket of command states for recomputing.
    void (*markCommandsDirty)(int32_t bucket);
    // Deletes the selection with its dependents as one undo step.
    StatusCode (*deleteSelection)();
    // Brings the selection's analysis (kinds, counts, flags) up to date; its flags.
    uint32_t (*analyzeSelection)();
    // The text style the selection shares; the command layer's answer.
    int32_t (*selectionStyle)(TextStyle* style);
    // Stores a command state into its record; the item update's result, or 0.
    int32_t (*setCommandState)(uint16_t record, bool enabled, int32_t text, int32_t state, int32_t execIndex,
                               int32_t execArg);
    // Before a tool is freed: the script view lets go of it.
    void (*forgetScriptTool)(Sketch* tool);
    // Retitles the script view of a tool sketch.
    void (*setScriptTitle)(Sketch* sketch, const char* text);
    // Stops the motions that act on the object.
    void (*stopMotionOf)(SketchObject* object, int32_t stopOther, int32_t stopValue);
    // Before an object leaves the sketch: buttons let go of it.
    int32_t (*detachButton)(SketchObject* object);
    // A hide/show button's children follow its state.
    int32_t (*syncButtonChildren)(SketchObject* object);
    // Performs one action button; 0 when done.
    int32_t (*performButton)(SketchObject* button);
    // The id by which a page link names a button; 0 for none.
    int32_t (*buttonId)(const SketchObject* button);
    // A button's kind (-1 for other objects), a move button's speed index, an
    // animate button's targets into the array (their count).
    int32_t (*buttonKind)(const SketchObject* button);
    int32_t (*buttonMoveSpeed)(const SketchObject* button);
    int32_t (*buttonAnimateTargets)(const SketchObject* button, ButtonTarget* targets, int32_t capacity);
    // Lays a button's face and bounds out from its caption.
    int32_t (*layoutButton)(SketchObject* button);
    // The kind a button's parent at the index must have.
    int32_t (*buttonParentKind)(const SketchObject* button, int32_t index);
    // True when the current tool belonged to the list; it is then forgotten.
    bool (*forgetToolList)(ToolList* list);
    // A tool list moved as it grew; the current tool follows it.
    void (*toolListMoved)(const ToolList* from, ToolList* to);
    // The palette's custom-tool button shows the current tool again.
    void (*refreshCustomToolButton)();
    // The status line shows the provider's tip (at once when refreshNow).
    void (*showStatusTip)(const StatusTipProvider* provider, bool refreshNow);
    // The status line drops its tip (flag 0 also queues its refresh).
    void (*clearStatusTip)(int32_t flag);
    // A dialog starts picking objects in the sketch (missPrompt may be null).
    void (*beginPick)(void* user, PickFilterFn filter, PickAssignFn assign, PickAssignFn missPrompt);
    // Picking ends without a pick.
    void (*cancelPick)();
    // Runs the construct program at the offset over the selection as one undo step.
    StatusCode (*constructFromSelection)(int32_t programOffset);
    // Shows (1) or hides the text palette; its previous visibility.
    int32_t (*toggleTextPalette)(int32_t show);
};

extern const CoreHooks kCoreHooks;
