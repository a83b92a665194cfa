// The Translate, Rotate, Dilate and Reflect commands: the dialog record every
// sketch keeps between runs, the choice of the transformation row from the
// record and the marks, the checks and questions before construction, one
// image per selected object in one undo step, the live preview while a dialog
// runs and the clicks that mark parameters meanwhile. The dialog windows are
// the platform's (RunSketchDialog).
//
// The record holds pixels and radians, except while a dialog runs, when its
// distances and angles are in the sketch's units. Its marked flags follow the
// mark table through XformMarkChanged whether a dialog is open or not.
//
// A preview is an ordinary construction step; it is undone before the next
// one is built and always before the dialog ends, and the redo steps the
// sketch had are set aside meanwhile, so a cancelled dialog leaves the sketch
// and its undo log as they were.
#pragma once

#include <cstdint>

#include "core/base/list.h"
#include "core/model/pick_types.h"
#include "core/model/dialog_host.h"
#include "core/model/xform_state.h"

struct LayoutNode;
struct SketchObject;
struct UndoRecord;

enum XformTranslateMode : int32_t {
    kXformPolar = 0,
    kXformRectangular = 1,
    kXformByVector = 2,  // allowed while a vector is marked
};

enum XformKindArgument : int32_t {
    kXformTranslateKind = 0,
    kXformRotateKind = 1,
    kXformDilateKind = 2,
    kXformReflectKind = 3,
};

// Dialog kinds of RunSketchDialog.
enum : int32_t {
    kDialogTranslate = 0,
    kDialogRotate = 1,
    kDialogDilate = 2,
};

// What one construction needs: the pre-images, the parameter objects after
// them in each image's parents, and the parameter block.
struct XformBuildRequest {
    ListHandle selected;
    ListHandle parameters;
    ListHandle block;
    int32_t row;
    uint16_t parentCount;
    uint16_t blockWords;
    int32_t quiet;  // a preview: no alerts, no questions, no selection change
};

// Lives while a dialog runs.
struct XformPreviewState {
    int32_t active;
    ListHandle selection;  // as the dialog found it, oldest first
    uint16_t count;
    UndoRecord* undoMark;  // undoNewest before the preview was built
    UndoRecord* heldRedo;  // the sketch's redo steps, set aside
};

extern XformPreviewState* gXformPreview;
extern SketchObject* gXformPicked;

// Execute handler of the four commands (XformKindArgument); 0.
int32_t XformExecute(int32_t argument);
// Runs one dialog to its end; 0.
int32_t XformDialogRun(int32_t dialogKind, int32_t kind);
// The construction row; -1 when the record names none (a rotation or dilation
// by a mark whose group is not complete, or a kind outside 0 to 2).
int32_t XformDialogConstruction(const XformDialogState* record);
// toUser: into the sketch's units; otherwise back into pixels and radians.
void XformDialogUnits(int32_t kind, XformDialogState* record, bool toUser);
// Fills the request for its row. False, with the parameter and block lists
// freed, when memory runs out, a check fails, the user declines a question or
// a marked parameter has no object at all.
bool XformDialogBuild(XformDialogState* record, XformBuildRequest* request, bool quiet);
// True when the batch produced an object; the request's lists are freed.
bool XformConstructImages(XformBuildRequest* request);
// The dialog's change callback: removes the preview, and while the dialog runs
// builds the one the record asks for now.
void XformDialogPreview(ControlField* record);

// Picking callbacks; user is the record.
int32_t XformPickFilter(void* user, SketchObject* object);
PickAfterFn XformPickAccept(void* user, SketchObject* object);
int32_t XformPickAction(void* user);

// Called by the mark code on every change of a slot's state.
void XformMarkChanged(int32_t slot, int32_t state);
int32_t XformGetTranslateMode();
void XformSetTranslateMode(int32_t mode);

// The caption of a marked parameter (types 0 to 6) for the platform's
// dialogs, or of the plotted function's domain (type 7: its variable between
// two signs "less or equal"), or null; the caller frees it. The record is the
// dialog's fields; for type 7 the Plot pane's, whose field 2 holds the
// function.
LayoutNode* XformDefaultParam(int32_t type, const ControlField* record);
