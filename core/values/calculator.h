// The Calculator's editing model: one expression at a time, between
// CalcEditBegin and CalcEditEnd, as a buffer of token cells with a caret or
// selection, laid out in wrapped lines inside the rectangle the dialog gives.
// Every change ends with the key groups recomputed (which keypad keys may be
// pressed) and the buffer redrawn; a null drawing context skips the drawing.
//
// The dialog window is the shell's (RunCalculator); it calls the entries below.
#pragma once

#include <cstdint>

#include "core/base/list.h"
#include "core/base/rect.h"
#include "core/values/expr.h"

struct LayDrawContext;
struct LayoutNode;
struct SketchObject;

using CalcDragFn = void (*)();

// Key groups.
enum : int32_t {
    kCalcKeyDigits = 0,
    kCalcKeyPoint = 1,
    kCalcKeyOperators = 2,
    kCalcKeyMinus = 3,
    kCalcKeyClose = 4,
    kCalcKeyOpen = 5,  // also pi, e, the variable, values and functions
    kCalcKeyUnits = 6,
    kCalcKeyDelete = 7,
    kCalcKeyOk = 8,
    kCalcKeyCount = 9,
};

// Navigation commands.
enum : int32_t {
    kCalcLeft = 2,
    kCalcRight = 3,
    kCalcUp = 4,
    kCalcDown = 5,
    kCalcDeleteBack = 6,
    kCalcDeleteForward = 7,
    kCalcSelectAll = 9,
    kCalcStart = 10,
    kCalcEnd = 11,
};

// Copies the record's tokens into the buffer with the caret at the end;
// false when memory runs out. The candidate list may grow while editing.
bool CalcEditBegin(const ExprRecord* record, ListHandle* candidates, const char* name, CalcDragFn drag);
// Frees the buffer. With a record, its kind and tokens are replaced by the
// buffer's and open parentheses closed (no tokens, count 0, when memory runs out).
void CalcEditEnd(ExprRecord* record);
// Lays out and draws the buffer; a given rectangle is remembered.
void CalcEditDraw(LayDrawContext* ctx, const IntRect* rect);
// Blinks the caret; answers whether the preview must be rebuilt.
bool CalcEditIdle(LayDrawContext* ctx);
// The compiler status of the whole buffer (6 for an empty one); answers
// whether the preview must be rebuilt.
bool CalcEditGetStatus(int32_t* status);
// The nine key groups and the menus flag; answers whether they changed since
// the last call.
bool CalcEditGetKeyStates(bool keys[kCalcKeyCount], bool* menus);
int32_t CalcEditGetKind();
void CalcEditSetKind(int32_t kind);
void CalcEditClick(IntPoint point, bool extend, LayDrawContext* ctx);
void CalcEditNavigate(int32_t command, bool extend, LayDrawContext* ctx);
void CalcEditInsertToken(ExprToken token, LayDrawContext* ctx);
// Answers whether a token was inserted; handled tells whether the character
// meant anything here.
bool CalcEditTypeChar(char c, LayDrawContext* ctx, bool* handled);
void CalcEditSelectAll(LayDrawContext* ctx);
void CalcEditMarkStale();
// Whether the snapshot of the last edit can be restored (redo clear: undo).
void CalcEditCanUndo(bool redo, bool* available);

// The buffer as it stands, for the preview, the menus and the dialog.
uint32_t CalcEditTokenCount();
ExprToken CalcEditTokenAt(uint32_t index);
void CalcEditGetSelection(uint32_t* start, uint32_t* end);
ListHandle CalcEditCandidates();
const char* CalcEditName();
// The index of the first token at which compiling fails, or the count.
uint32_t CalcEditErrorPosition();

// The preview of the definition: the laid-out expression (its longest
// prefix that compiles, closed), headed by the function's name for a
// function, with " = value unit" for a calculation that compiles and " ...?"
// while the buffer is unfinished; null when there is nothing to show or
// memory runs out. The preview's parents are then watched by CalcEditIdle.
LayoutNode* CalcEditBuildResult();

// Appends closing parentheses while the record reports an unclosed one;
// empties the record when memory runs out. False then.
bool CalcCloseParens(ExprRecord* record, ListHandle candidates);

// ---- The shell's side

// Runs the Calculator dialog modally on the model (begun by the caller) with
// the title (string list 17) and help topic (string list 21); true for OK.
bool RunCalculator(int32_t helpTopic, int32_t title);

// ---- Popup menus: Values, Functions, Units and Equation

enum : int32_t {
    kCalcMenuValues = 0,
    kCalcMenuFunctions = 1,
    kCalcMenuUnits = 2,
    kCalcMenuEquation = 3,
};

// Item codes that are no tokens: "New Parameter..." and the Equation forms.
inline constexpr uint16_t kCalcItemNewParameter = 0x8000;
inline constexpr uint16_t kCalcItemForm = 0x8000;  // + form

// Appends the owner-drawn items of the menu type, numbered from *nextId on
// (which moves past them); false, with nothing kept, when memory runs out.
bool CalcEditBuildMenu(void* menu, int32_t type, int32_t* nextId);
// The sketch object behind a Values or Functions item, or null.
SketchObject* CalcEditMenuObject(int32_t id);
// Acts on the chosen item; answers whether something changed.
bool CalcEditMenuCommand(int32_t id, LayDrawContext* ctx);
void CalcEditFreeMenu();
// The layout an item shows, or null.
LayoutNode* CalcEditMenuItemLayout(int32_t id);

// Menu flags of AppendMenuItem.
enum : int32_t {
    kMenuItemPlain = 0,
    kMenuItemSeparator = 1,
    kMenuItemChecked = 2,
};

// The platform's menu entry: appends an owner-drawn item (or a separator).
void AppendMenuItem(void* menu, int32_t id, int32_t flags);
// Appends a submenu under the title (its '&' shown as it is); the submenu,
// into which items are appended as into a menu, or null.
void* CreatePopup(void* parent, const char* title);
