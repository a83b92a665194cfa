// The Iterate dialog's model. The selected points or values become the n
// pre-images; the user fills a table that maps each of them to its first image
// under one or more maps by clicking objects in the sketch while the dialog is
// up, and every change rebuilds a preview rule so the iterated images show
// before the user confirms. OK replaces the preview by the final rule with its
// undo step; Cancel deletes it and leaves the sketch and the undo log as they
// were.
//
// The map table has rows 1 (headers) to n + 1 (one per pre-image) and columns
// 1 (pre-images), 2 (arrows), then the maps, newest first: map k stands in
// column mapCount - k + 3; with more than 4 maps column 7 stands for maps 1 to
// mapCount - 4 together. The cell array holds 8 cells per row for rows 0 to
// n + 1: row 0 keeps the column widths, column 0 the row heights.
#pragma once

#include <cstdint>

#include "core/model/dialog_host.h"
#include "core/base/list.h"
#include "core/base/rect.h"
#include "core/geometry/iteration.h"
#include "core/model/pick_types.h"

struct GraphicsPort;
struct SketchObject;

inline constexpr int32_t kIterCellsPerRow = 8;
inline constexpr int32_t kIterMaxColumns = 7;
inline constexpr int32_t kIterFieldCount = 10;
inline constexpr int32_t kIterDialogKind = 13;
inline constexpr int32_t kIterColumnGap = 10;
inline constexpr int32_t kIterRowGap = 6;

struct IterCell {
    int32_t laidOut;
    int32_t ascent;
    int32_t descent;
    int32_t width;
    int32_t mode;  // 0 normal size, 1 small size, 2 clipped
};

enum IterSelectionClass : uint16_t {
    kIterOnlyPoints = 51,
    kIterNoPoints = 52,
    kIterPointsAndOthers = 53,
};

struct IterDialogModel {
    ListHandle preImages;
    uint32_t* images;         // map k's n cells at (k - 1) * n: object handles, 0 blank
    uint32_t depthParameter;  // handle, 0 none
    uint16_t n;
    uint16_t mapCount;
    uint16_t currentRow;  // 0..n - 1
    uint16_t currentMap;  // 1-based
    int32_t pickingEnabled;
    int32_t suppressRebuild;
    int32_t dirty;
    uint16_t selectionClass;
    char prompt[256];
    uint32_t preview;  // handle of the preview rule, 0 none
    IterMade made;
    uint32_t previewSeed;
    int32_t laidOut;
    int32_t totalWidth;
    int32_t totalHeight;
    int32_t font;
    int32_t normalSize;
    int32_t smallSize;
    int32_t columnCount;
    IterCell* cells;  // (n + 2) * 8
};

enum IterField : int32_t {
    kIterFieldModel = 0,
    kIterFieldConfirm = 1,
    kIterFieldDisplay = 2,
    kIterFieldNonPoint = 3,
    kIterFieldTabulate = 4,
    kIterFieldRandom = 5,
    kIterFieldAddMap = 6,
    kIterFieldRemoveMap = 7,
    kIterFieldDepth = 8,
    kIterFieldPrompt = 9,
};

// The dialog record the host runs: field 0 holds the model.
struct IterDialog {
    ControlField fields[kIterFieldCount];
};

enum IterCommand : int32_t {
    kIterCmdAddMap = 0,
    kIterCmdRemoveMap = 1,
    kIterCmdAllImages = 2,
    kIterCmdNonPointImages = 3,
    kIterCmdTabulate = 4,
    kIterCmdSameLocation = 5,
    kIterCmdRandomLocations = 6,
    kIterCmdMoreIterations = 7,
    kIterCmdFewerIterations = 8,
    kIterCmdFullOrbit = 9,
    kIterCmdFinalOnly = 10,
    kIterCmdPreviousRow = 11,
    kIterCmdNextRow = 12,
    kIterCmdNextMap = 13,
    kIterCmdPreviousMap = 14,
    kIterCmdNextCell = 15,
    kIterCmdPreviousCell = 16,
    kIterCmdClearCell = 17,
    kIterCommandCount = 18,
};

// The Iterate command: 0 when the dialog ran (OK or Cancel), else the alert
// shown or 100 when memory ran out.
int32_t IterateCommand(bool depthFromFirstSelected);

// The model over the current selection: 0, an alert code (144, 145, 146) when
// nothing can be iterated, or 100. On success the model owns its lists and the
// culprits count how many pre-images were dropped.
int32_t IterDialogInit(IterDialog* dialog, IterDialogModel* model, bool depthFromFirstSelected, int32_t* culprits);
void IterDialogFree(IterDialogModel* model);
IterDialogModel* IterModelOf(IterDialog* dialog);

// Pre-images and candidates.
uint16_t IterClassifySelection(const IterDialogModel* model);
// Flags the pre-images and their dependents with counted flag 25; tells
// whether there are candidate image points and values.
void IterMarkCandidates(IterDialogModel* model, bool* points, bool* values);
void IterClearCandidates();

// Cells and their objects.
SketchObject* IterPreImage(const IterDialogModel* model, int32_t row);
// The object of map k's cell in the row, null for a blank cell.
SketchObject* IterImageCell(const IterDialogModel* model, int32_t map, int32_t row);
int32_t IterColumnOfMap(const IterDialogModel* model, int32_t map);
// The map of an image column, 0 for the others and the collapsed column.
int32_t IterMapOfColumn(const IterDialogModel* model, int32_t column);
bool IterCellIsImage(const IterDialogModel* model, int32_t row, int32_t column);
void IterCellDirty(IterDialogModel* model, int32_t row, int32_t column);
// The cell's layout (null when memory runs out); the caller frees it.
struct LayoutNode* IterCellLayout(const IterDialogModel* model, int32_t row, int32_t column);

// The preview (or with preview off the final rule and its undo step): the rule
// made, or null.
SketchObject* IterBuildPreview(IterDialog* dialog, bool preview);
void IterDeletePreview(IterDialogModel* model);
void IterFillIdentity(IterDialogModel* model);
// Entry of string list 17; a number fills its "%i".
void IterSetPrompt(IterDialog* dialog, int32_t entry, int32_t number);
void IterDialogSelectCurrent(const IterDialogModel* model);

// The map table the shell draws.
void IterTableMeasure(IterDialogModel* model, GraphicsPort* port, int32_t font, int32_t normalSize,
                      int32_t smallSize, int32_t* width, int32_t* height);
void IterTableDraw(IterDialogModel* model, GraphicsPort* port, int32_t left, int32_t top);
int32_t IterTableHitTest(IterDialogModel* model, IntPoint point, bool makeCurrent, int32_t left, int32_t top);

// The dialog's commands and callbacks.
void IterDialogCommand(IterDialog* dialog, int32_t command);
void IterDialogChanged(ControlField* fields);
bool IterDialogUpdateFields(IterDialog* dialog);

// Picking in the sketch while the dialog is up; user is the dialog.

int32_t IterPickFilter(void* user, SketchObject* object);
PickAfterFn IterPickAssign(void* user, SketchObject* object);
PickAfterFn IterPickMissPrompt(void* user, SketchObject* object);
int32_t IterFieldsChanged(void* user);

// Shell entries: the frame of one map-table cell, and the hook after a cell.
void DrawIterationMapItem(GraphicsPort* port, const IntRect& rect, bool image, bool clipped, bool current);
void EmptyDrawHook();
