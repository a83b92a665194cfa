// Calls from the lower floors up into the higher ones. The table is declared
// here so that the model, the object classes and the file layer can reach the
// labels, the marks, the text editor, the command layer, tools, motions and
// buttons without including them; core/data/hooks.cpp fills every slot, so no
// slot is ever empty.
#pragma once

#include <cstdint>

#include "core/base/list.h"
#include "core/base/status.h"
#include "core/model/pick_types.h"

struct GraphicsPort;
struct Sketch;
struct SketchObject;
struct StatusTipProvider;
struct TextStyle;
struct ToolList;
struct ButtonTarget;
struct IntPoint;
struct IntRect;
struct LayoutEditor;

struct CoreHooks {
    // The in-place text editor: its caret blinks, it closes (argument as the
    // editor takes it), it undoes or redoes its own step.
    void (*blinkCaret)(LayoutEditor* editor);
    void (*freeTextEditor)(LayoutEditor* editor, int32_t argument);
    StatusCode (*undoTextEditor)(LayoutEditor* editor, bool undo);
    // A polygon named by its vertices whose names all show.
    bool (*labelShownByVertices)(const SketchObject* polygon);
    // The rectangle of a shown label, measured when it is not yet; false when hidden.
    bool (*labelRect)(const SketchObject* object, IntRect* rect);
    // A new object's first name (typedText may be null) and placement.
    void (*assignDefaultLabel)(SketchObject* object, const char* typedText);
    // A shown label follows its object.
    void (*placeLabel)(SketchObject* object);
    void (*drawLabel)(GraphicsPort* port, SketchObject* object);
    // Frees the label's text and hides it, before the object is freed.
    void (*clearLabel)(SketchObject* object);
    // A name derived from the parents is made anew from their names now.
    void (*rederiveLabel)(SketchObject* object);
    // The names and texts that show the object's name follow it.
    void (*propagateRename)(SketchObject* object);
    // Shows or hides the label, placed at the point when one is given.
    void (*setLabelVisible)(SketchObject* object, bool show, const IntPoint* point, bool invalidate);
    // The mark table follows an object that leaves or rejoins the sketch.
    void (*markObjectEvent)(SketchObject* object, int32_t event);
    // After a graph edit: a polygon's kind follows its distinct vertices, and
    // so do the kinds of the polygons below an object.
    void (*updatePolygonKind)(SketchObject* polygon);
    void (*updatePolygonKindsBelow)(SketchObject* object);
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
    // Keeps the script view's comment in its tool before the tool is written.
    void (*storeScriptComment)(Sketch* tool);
    // Puts a tool's givens in their order after reading.
    void (*sortToolGivens)(Sketch* tool);
    // A mark event of a tool step in the script view; 0 when it was not taken.
    int32_t (*scriptStepCommand)(SketchObject* object, int32_t event);
    // Retitles the script view of a tool sketch.
    void (*setScriptTitle)(Sketch* sketch, const char* text);
    // One scheduler step of the current sketch's motions; non-zero while work remains.
    int32_t (*stepMotions)();
    // Stops the current sketch's motions (the flags of the motion engine).
    void (*stopAllMotions)(int32_t flags);
    // Ends every interaction mode outside the mask.
    void (*endModesExcept)(uint32_t mask);
    // The animating and paused modes follow a new front sketch.
    void (*syncMotionState)(Sketch* oldFront, Sketch* newFront);
    // Stops the motions that act on the object.
    void (*stopMotionOf)(SketchObject* object, int32_t stopOther, int32_t stopValue);
    // Before an object leaves the sketch: buttons let go of it.
    int32_t (*detachButton)(SketchObject* object);
    // A hide/show button's children follow its state.
    int32_t (*syncButtonChildren)(SketchObject* object);
    // Performs one action button; 0 when done.
    int32_t (*performButton)(SketchObject* button);
    // Steps the running presentation buttons of the current sketch.
    void (*tickPresentations)();
    // A button's option bits.
    int32_t (*buttonOptions)(const SketchObject* button);
    // A button's caption when it has none of its own; level follows the caption words.
    void (*buttonDefaultCaption)(SketchObject* button, char* buffer, int32_t capacity, int32_t* level);
    // The page a link button goes to (false for other buttons), and setting it.
    bool (*buttonLinkPage)(const SketchObject* button, int32_t* page);
    void (*setButtonLinkPage)(SketchObject* button, int32_t page);
    // The id by which a page link names a button; 0 for none.
    int32_t (*buttonId)(const SketchObject* button);
    // A button's kind (-1 for other objects), a move button's speed index, an
    // animate button's targets into the array (their count).
    int32_t (*buttonKind)(const SketchObject* button);
    int32_t (*buttonMoveSpeed)(const SketchObject* button);
    int32_t (*buttonAnimateTargets)(const SketchObject* button, ButtonTarget* targets, int32_t capacity);
    // Lays a button's face and bounds out from its caption.
    int32_t (*layoutButton)(SketchObject* button);
    // A button's creation record for class 10's creation hook (kind, options,
    // time, stored position); a MemAlloc'd block, null without memory.
    void* (*newButtonTemplate)(int32_t kind, int32_t options, int32_t time, int32_t x, int32_t y);
    // Stores an animate button's motion record for target i into the block
    // (direction mode, once only, speed, every other field 0), growing it;
    // false without memory.
    bool (*putMotionRecord)(ListHandle* block, int32_t i, int32_t mode, bool once, double speed);
    // The kind an iteration rule's parent at the index must have.
    int32_t (*iterationParentKind)(const SketchObject* rule, int32_t index);
    // The locus commands' availability is worked out again from the start.
    void (*restartLocusCheck)(uint16_t commandRecord, int32_t restart);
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
