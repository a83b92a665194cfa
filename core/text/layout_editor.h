// The layout text editor: edits a layout tree in place on the sketch, with a
// blinking caret, an inverted selection, clicks and drags, keyboard commands,
// typing and pasting, cut and copy as markup and plain text, styles on the
// selection or held for the next typed text, and one level of undo.
//
// The editor knows nothing of objects. Its owner supplies the tree (which
// stays the owner's: read it back from root, since edits may replace it), the
// box and the callbacks. Positions are character positions of the tree;
// selStart <= selEnd always, equal for a caret. A caret and a non-empty
// selection are never shown at once.
#pragma once

#include <cstdint>

#include "core/base/clock.h"
#include "core/base/rect.h"
#include "core/base/status.h"
#include "core/text/layout.h"

struct LayoutEditor {
    LayDrawContext ctx;  // pen x at the box's left, y at its top plus the root's ascent
    IntRect box;
    LayoutNode* root;
    int32_t undoOpen;  // the next edit starts a new undo step
    int32_t selStart, selEnd;
    TextStyle selStyle;  // last reported to styleReport
    LayoutEditor* self;
    int32_t anchorAtStart;
    Deadline clickDeadline;
    IntPoint clickPoint;
    int32_t verticalValid;
    int32_t clickTrailing;
    int32_t caretShown;
    IntPoint caretTop, caretBottom;
    Deadline blinkDeadline;
    IntPoint verticalPoint;
    int32_t verticalPos;
    void (*tick)();
    void (*change)(LayoutEditor* editor, void* user);
    void* user;
    void (*styleReport)(LayoutEditor* editor, const TextStyle& style);
    void (*close)(LayoutEditor* editor, int32_t argument);
    LayoutNode* undoTree;
    int32_t undoIsBefore;  // 1: undoTree is the state before the last edits
    int32_t undoSelStart, undoSelEnd;
    TextStyle caretStyle;  // for text typed at the caret
};

struct LayEditCallbacks {
    void (*tick)();
    void (*change)(LayoutEditor* editor, void* user);
    void* user;
    void (*styleReport)(LayoutEditor* editor, const TextStyle& style);
    void (*close)(LayoutEditor* editor, int32_t argument);
};

// Commands of LayEditCommand; symbols are kLayEditSymbol + the symbol code.
enum : int32_t {
    kLayEditLeft = 2,
    kLayEditRight = 3,
    kLayEditUp = 4,
    kLayEditDown = 5,
    kLayEditDeleteBackward = 6,
    kLayEditDeleteForward = 7,
    kLayEditLineBreak = 8,
    kLayEditSelectAllCommand = 9,
    kLayEditStartOfText = 10,
    kLayEditEndOfText = 11,
    kLayEditAlignLeft = 12,
    kLayEditAlignRight = 13,
    kLayEditAlignCentre = 14,
    kLayEditAlignCentreToo = 15,
    kLayEditFirstStructure = 16,  // fraction, brackets, parentheses, braces,
    kLayEditLastStructure = 23,   // superscript, radical, bars, subscript
    kLayEditSymbol = 0x800,
};

// selectionKind 0: caret at 0, 1: caret at the end, 2: everything selected.
// Null when memory runs out.
LayoutEditor* LayEditNew(LayoutNode* root, const LayDrawContext* ctx, const IntRect& box, int32_t selectionKind,
                         const LayEditCallbacks& callbacks);
// Calls close (editor, argument) and frees the editor; the tree is the owner's.
void LayEditFree(LayoutEditor* editor, int32_t argument);
void LayEditDraw(LayoutEditor* editor);
// A press at the point: a caret there (or the selection extended to it), or
// the word when it follows a press nearby within the double-click time.
void LayEditClick(LayoutEditor* editor, IntPoint point, int32_t extend);
// The button moved to the point while still down since the press.
void LayEditDrag(LayoutEditor* editor, IntPoint point);
void LayEditSetSelection(LayoutEditor* editor, int32_t start, int32_t end);
void LayEditCommand(LayoutEditor* editor, int32_t code, int32_t extend);
int32_t LayEditInsertText(LayoutEditor* editor, const char* text, int32_t length);
int32_t LayEditInsertRun(LayoutEditor* editor, const char* text, int32_t length);
// Takes the node over; the slots are nodes inside it or null.
int32_t LayEditInsertNode(LayoutEditor* editor, LayoutNode* node, LayoutNode* caretSlot, LayoutNode* wrapSlot,
                          LayoutNode* selectionSlot);
void LayEditDeleteRange(LayoutEditor* editor, int32_t start, int32_t end);
void LayEditDeleteSelection(LayoutEditor* editor);
void LayEditApplyStyle(LayoutEditor* editor, const TextStyle& style);
// The selection as zero-terminated markup and plain-text blocks from MemAlloc,
// owned by the caller; null and 0 for an empty selection.
void LayEditCut(LayoutEditor* editor, char** markup, int32_t* markupLength, char** text, int32_t* textLength);
void LayEditCopy(LayoutEditor* editor, char** markup, int32_t* markupLength, char** text, int32_t* textLength);
int32_t LayEditExtract(LayoutNode** root, LayoutEditor* editor, int32_t start, int32_t end, char** markup,
                       int32_t* markupLength, char** text, int32_t* textLength);
void LayEditPaste(LayoutEditor* editor, const char* data, int32_t length, int32_t isMarkup);
// undo true undoes, false redoes; without a snapshot nothing changes.
StatusCode LayEditUndo(LayoutEditor* editor, bool undo);
int32_t LayEditCanUndo(const LayoutEditor* editor, int32_t redo);
void LayEditSelectAll(LayoutEditor* editor);
void LayEditStyleAtSelection(LayoutEditor* editor, TextStyle* style);
void LayEditNotifyStyle(LayoutEditor* editor);
void LayEditShowCaret(LayoutEditor* editor);
void LayEditHideCaret(LayoutEditor* editor);
// On an empty selection whose blink deadline has passed, shows or removes the caret.
void LayEditBlinkCaret(LayoutEditor* editor);
void LayEditDrawCaret(LayoutEditor* editor, int32_t useContext);
void LayEditSaveUndo(LayoutEditor* editor, int32_t keepOpen);
