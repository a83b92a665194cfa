// The layout text editor. Every edit goes through the tree edits, after
// hiding the caret and taking the undo snapshot when one is due; afterwards
// the pen follows the root's new ascent, the change callback is called and
// the caret is shown again for an empty selection.
#include "core/text/layout_editor.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/base/memory.h"
#include "core/model/hooks.h"
#include "core/model/clipboard_platform.h"
#include "core/text/editor_platform.h"
#include "core/text/layout_edit.h"
#include "core/text/layout_row.h"
#include "core/text/layout_symbol.h"
#include "core/text/layout_text.h"
#include "core/text/markup.h"

// Turns clicks, drags, command codes and pasted data into selection changes and tree edits on one
// layout root. Mouse and arrow handling finds a character position and passes it to
// LayEditSetSelection, with anchorAtStart telling which end stays put. Runs, symbols, structures
// and pasted markup meet in LayEditInsertNode. The caret is an XOR line that goes with an empty
// selection, so it must be hidden before the selection or the geometry changes. Undo keeps one
// second tree and selection, which LayEditUndo swaps with the live ones; successive edits share a
// snapshot until a selection change reopens it.
static constexpr int32_t kBlinkMs = 500;
static constexpr int32_t kDoubleClickMs = 500;
static constexpr int32_t kDoubleClickSlop = 4;
// The distance between two hit tests of a vertical move; a larger step could jump over a flat
// line, a smaller one costs more tests.
static constexpr int32_t kVerticalStep = 2;
static constexpr int32_t kLongSegment = 400;
static constexpr int32_t kUndoBucket = 6;

static int32_t RootCount(const LayoutEditor* editor)
{
    return editor->root ? editor->root->charCount : 0;
}

static bool IsCaret(const LayoutEditor* editor)
{
    return editor->selStart == editor->selEnd;
}

// Lays the tree out and puts the pen on the first baseline.
static void UpdatePen(LayoutEditor* editor)
{
    // The ascent read below is only current after a layout, and tree edits such as LayAlignRange
    // may leave the root merely marked dirty.
    if (editor->root->dirty)
        LayNodeLayout(editor->root, &editor->ctx);
    editor->ctx.x = editor->box.left;
    editor->ctx.y = Clamp16(editor->box.top + editor->root->ascent);
}

static void Changed(LayoutEditor* editor)
{
    if (editor->change)
        editor->change(editor, editor->user);
}

static void ShowCaretIfEmpty(LayoutEditor* editor)
{
    if (IsCaret(editor))
        LayEditShowCaret(editor);
}

// On null the root still belongs to the caller. The style callback already runs in here, before
// the caller has received the editor pointer.
LayoutEditor* LayEditNew(LayoutNode* root, const LayDrawContext* ctx, const IntRect& box, int32_t selectionKind,
                         const LayEditCallbacks& callbacks)
{
    auto* editor = root ? static_cast<LayoutEditor*>(MemAlloc(sizeof(LayoutEditor), kMemZero)) : nullptr;
    if (!editor)
        return nullptr;
    *editor = LayoutEditor{};
    editor->self = editor;
    editor->ctx = *ctx;
    editor->box = box;
    editor->root = root;
    // An open undo step makes the first edit take a snapshot.
    editor->undoOpen = 1;
    editor->anchorAtStart = 1;
    editor->tick = callbacks.tick;
    editor->change = callbacks.change;
    editor->user = callbacks.user;
    editor->styleReport = callbacks.styleReport;
    editor->close = callbacks.close;
    UpdatePen(editor);
    int32_t count = RootCount(editor);
    // With 5 characters, kind 0 gives 0..0 (caret at the start), kind 1 gives 5..5 (caret at the
    // end) and other kinds give 0..5 (everything selected).
    editor->selStart = selectionKind == 1 ? count : 0;
    editor->selEnd = selectionKind == 0 ? 0 : count;
    LayEditNotifyStyle(editor);
    ShowCaretIfEmpty(editor);
    return editor;
}

void LayEditFree(LayoutEditor* editor, int32_t argument)
{
    if (!editor)
        return;
    // The callback runs while the editor and its trees are still intact. Below it only the undo
    // tree and the editor block are released; the current root is not freed here.
    if (editor->close)
        editor->close(editor, argument);
    LayNodeFree(editor->undoTree);
    MemFree(editor->self);
}

// ---- Caret

void LayEditDrawCaret(LayoutEditor* editor, int32_t useContext)
{
    // XOR makes the same call draw and erase, so caretTop and caretBottom must not change between
    // a draw and its matching erase.
    GdiCaretXorLine(&editor->ctx, editor->caretTop, editor->caretBottom, useContext);
}

void LayEditShowCaret(LayoutEditor* editor)
{
    if (!IsCaret(editor))
        return;
    editor->caretShown = 1;
    // Showing the caret drops the pending style of the next insertion. A caller that wants to keep
    // it must put it back afterwards, as BreakLine does.
    editor->caretStyle = {};
    LayCaretLine(editor->root, &editor->ctx, editor->selEnd, &editor->caretTop, &editor->caretBottom);
    LayEditDrawCaret(editor, 0);
    SetDeadline(&editor->blinkDeadline, kBlinkMs);
}

void LayEditHideCaret(LayoutEditor* editor)
{
    // A non-empty selection returns at once, so call this while the selection is still the old,
    // empty one; otherwise the drawn line stays on the screen.
    if (!IsCaret(editor))
        return;
    SetDeadline(&editor->blinkDeadline, 0);
    // The flag keeps a second hide, or a hide during the dark half of a blink, from drawing the
    // line instead of erasing it.
    if (editor->caretShown) {
        LayEditDrawCaret(editor, 0);
        editor->caretShown = 0;
    }
}

void LayEditBlinkCaret(LayoutEditor* editor)
{
    if (!editor || !IsCaret(editor) || !DeadlinePassed(editor->blinkDeadline))
        return;
    LayEditDrawCaret(editor, 0);
    SetDeadline(&editor->blinkDeadline, kBlinkMs);
    editor->caretShown = !editor->caretShown;
}

void LayEditDraw(LayoutEditor* editor)
{
    GdiEraseRect(&editor->ctx, editor->box);
    LayNodeDraw(editor->root, &editor->ctx);
    // The erase above also wiped the caret's pixels, so a caret in its lit phase is drawn again
    // without touching caretShown; the next blink or hide then still matches the screen.
    if (!IsCaret(editor))
        LayDrawSelection(editor->root, &editor->ctx, editor->selStart, editor->selEnd);
    else if (editor->caretShown)
        LayEditDrawCaret(editor, 0);
}

// ---- Selection and style

void LayEditStyleAtSelection(LayoutEditor* editor, TextStyle* style)
{
    int32_t start = editor->selStart, end = editor->selEnd;
    if (start == end && start == 0) {
        *style = editor->ctx.style;
    } else {
        *style = {};
        // A caret takes the style of the character before it: at position 5 the range asked for is
        // 4..5. Position 0 has none before it and uses the context's style instead.
        LayRangeStyle(&editor->root, &editor->ctx, start == end ? start - 1 : start, end, style);
    }
    if (start == end) {
        TextStyleOverride(style, editor->caretStyle);
        // The level adds up instead of being replaced: level 1 in the text with a pending level of
        // 1 reports 2.
        style->level = static_cast<int16_t>(style->level + editor->caretStyle.level);
    }
}

void LayEditNotifyStyle(LayoutEditor* editor)
{
    LayEditStyleAtSelection(editor, &editor->selStyle);
    if (editor->styleReport)
        editor->styleReport(editor, editor->selStyle);
}

void LayEditSetSelection(LayoutEditor* editor, int32_t start, int32_t end)
{
    int32_t count = RootCount(editor);
    start = std::clamp(start, 0, count);
    // Using start as the lower bound keeps start <= end: a request for 7..3 in a text of 10
    // becomes 7..7.
    end = std::clamp(end, start, count);
    if (start == editor->selStart && end == editor->selEnd)
        return;
    bool wasCaret = IsCaret(editor);
    // Must come before the new positions are stored, since hiding does nothing once the selection
    // is a range.
    if (wasCaret)
        LayEditHideCaret(editor);
    editor->selStart = start;
    editor->selEnd = end;
    if (start == end) {
        LayEditShowCaret(editor);
        // Moving a caret to another place is not reported as a change; going to or from a range
        // is.
        if (!wasCaret)
            Changed(editor);
    } else {
        Changed(editor);
    }
    LayEditNotifyStyle(editor);
    // Takes no snapshot itself; it marks the undo step open, so that the next edit starts a new
    // one.
    LayEditSaveUndo(editor, 1);
}

void LayEditSelectAll(LayoutEditor* editor)
{
    editor->anchorAtStart = 1;
    LayEditSetSelection(editor, 0, RootCount(editor));
}

// The selection from the anchor to pos, in order.
static void ExtendTo(LayoutEditor* editor, int32_t pos)
{
    // The anchor has to be read before anchorAtStart is rewritten, as the ends may trade places.
    // With 3..7 anchored at the start, extending to 1 gives anchor 3, a selection of 1..3 and
    // anchorAtStart 0, so the next extension again pivots on 3.
    int32_t anchor = editor->anchorAtStart ? editor->selStart : editor->selEnd;
    editor->anchorAtStart = anchor <= pos;
    LayEditSetSelection(editor, std::min(anchor, pos), std::max(anchor, pos));
}

static void CaretTo(LayoutEditor* editor, int32_t pos)
{
    editor->anchorAtStart = 1;
    LayEditSetSelection(editor, pos, pos);
}

static void MoveTo(LayoutEditor* editor, int32_t pos, int32_t extend)
{
    if (extend)
        ExtendTo(editor, pos);
    else
        CaretTo(editor, pos);
}

static int32_t MovingEnd(const LayoutEditor* editor)
{
    return editor->anchorAtStart ? editor->selEnd : editor->selStart;
}

// ---- Mouse

static bool NearClick(const LayoutEditor* editor, IntPoint point)
{
    return std::abs(point.x - editor->clickPoint.x) <= kDoubleClickSlop &&
           std::abs(point.y - editor->clickPoint.y) <= kDoubleClickSlop;
}

void LayEditClick(LayoutEditor* editor, IntPoint point, int32_t extend)
{
    editor->verticalValid = 0;
    // A second click in time and close by selects the word at the caret the first click left, not
    // at the new point; clickTrailing is likewise the first click's. Once a word is selected the
    // caret test fails, so a further click places the caret normally.
    if (!DeadlinePassed(editor->clickDeadline) && NearClick(editor, point) && IsCaret(editor)) {
        SetDeadline(&editor->clickDeadline, 0);
        int32_t start = 0, end = 0;
        LayWordBounds(editor->root, &editor->ctx, editor->selEnd, &start, &end, editor->clickTrailing);
        editor->anchorAtStart = 1;
        LayEditSetSelection(editor, start, end);
        return;
    }
    int32_t pos = 0, trailing = 0;
    LayHitTest(editor->root, &editor->ctx, point, &pos, &trailing);
    MoveTo(editor, pos, extend);
    editor->clickTrailing = trailing;
    SetDeadline(&editor->clickDeadline, kDoubleClickMs);
    editor->clickPoint = point;
}

void LayEditDrag(LayoutEditor* editor, IntPoint point)
{
    SetDeadline(&editor->clickDeadline, 0);
    int32_t pos = 0, trailing = 0;
    LayHitTest(editor->root, &editor->ctx, point, &pos, &trailing);
    // Extends from the anchor that the preceding click set, so dragging back across it turns the
    // selection round.
    MoveTo(editor, pos, 1);
    if (editor->tick)
        editor->tick();
}

// ---- Commands

// The position a vertical move reaches from the moving end, or -1 for none.
static int32_t VerticalTarget(LayoutEditor* editor, bool down)
{
    IntPoint point = editor->verticalPoint;
    int32_t from = editor->verticalPos, trailing = 0;
    // The first of a run of vertical moves starts from the middle of the caret line; later ones go
    // on from the stored point, which keeps the original x even when a short line pulled the caret
    // aside.
    if (!editor->verticalValid) {
        IntPoint top{}, bottom{};
        LayCaretLine(editor->root, &editor->ctx, MovingEnd(editor), &top, &bottom);
        point = {top.x, static_cast<int16_t>((top.y + bottom.y) / 2)};
        // The start is what a hit test answers at this point, not the caret position, so that the
        // loop compares like with like.
        LayHitTest(editor->root, &editor->ctx, point, &from, &trailing);
    }
    // The pen sits on the first baseline, so these are the top and bottom of the whole tree: with
    // y 32, ascent 12 and descent 8 the probes stay within 20..40.
    int32_t low = editor->ctx.y - editor->root->ascent, high = editor->ctx.y + editor->root->descent;
    // When no probe finds another position the move ends at the start or end of the text.
    int32_t target = down ? RootCount(editor) : 0;
    for (int32_t y = point.y + (down ? kVerticalStep : -kVerticalStep); y >= low && y <= high;
         y += down ? kVerticalStep : -kVerticalStep) {
        point.y = static_cast<int16_t>(y);
        int32_t pos = 0;
        LayHitTest(editor->root, &editor->ctx, point, &pos, &trailing);
        if (pos != from) {
            target = pos;
            break;
        }
    }
    editor->verticalPoint = point;
    return target;
}

static void MoveVertically(LayoutEditor* editor, bool down, int32_t extend)
{
    int32_t target = VerticalTarget(editor, down);
    MoveTo(editor, target, extend);
    editor->verticalPos = target;
    editor->verticalValid = 1;
}

static void MoveHorizontally(LayoutEditor* editor, int32_t step, int32_t extend)
{
    if (extend) {
        ExtendTo(editor, std::clamp(MovingEnd(editor) + step, 0, RootCount(editor)));
        return;
    }
    // A range collapses to the edge in the direction of the move without a further step: 3..7 goes
    // to 3 on left and to 7 on right.
    if (!IsCaret(editor)) {
        CaretTo(editor, step < 0 ? editor->selStart : editor->selEnd);
        return;
    }
    CaretTo(editor, std::clamp(editor->selEnd + step, 0, RootCount(editor)));
}

static void DeleteAtCaret(LayoutEditor* editor, bool forward)
{
    if (!IsCaret(editor)) {
        LayEditDeleteSelection(editor);
        return;
    }
    int32_t pos = editor->selEnd;
    if (forward ? pos >= RootCount(editor) : pos <= 0)
        return;
    // At position 5, backward removes 4..5 and forward removes 5..6. At the matching end of the
    // text the test above has already returned.
    LayEditDeleteRange(editor, forward ? pos : pos - 1, forward ? pos + 1 : pos);
}

static void BreakLine(LayoutEditor* editor, int32_t breakInside)
{
    if (!IsCaret(editor))
        LayEditDeleteSelection(editor);
    TextStyle aside{};
    if (editor->styleReport)
        LayEditStyleAtSelection(editor, &aside);
    // If a selection was just deleted, its snapshot is still the current one and no second is
    // taken, so one undo brings back both the selection and the unbroken line.
    LayEditSaveUndo(editor, 0);
    LayEditHideCaret(editor);
    if (LayInsertLineBreak(&editor->root, editor->selEnd, &editor->ctx, breakInside)) {
        UpdatePen(editor);
        // The break counts as one position, limited by the new length of the tree.
        editor->selStart = editor->selEnd = std::min(editor->selEnd + 1, RootCount(editor));
        Changed(editor);
    } else {
        HostBeep();
    }
    LayEditShowCaret(editor);
    // Showing the caret has just cleared the pending style. Restoring the style read before the
    // break makes typing go on in it on the new line.
    if (editor->styleReport)
        editor->caretStyle = aside;
}

static void Align(LayoutEditor* editor, int32_t alignment)
{
    // The snapshot has to come first because LayAlignRange changes the stacks in place. It is
    // therefore taken even when the alignment is then refused.
    LayEditSaveUndo(editor, 0);
    if (!LayAlignRange(editor->root, &editor->ctx, editor->selStart, editor->selEnd, alignment)) {
        HostBeep();
        return;
    }
    // The caret may be hidden this late because the stacks are only marked so far; UpdatePen is
    // what moves anything.
    LayEditHideCaret(editor);
    UpdatePen(editor);
    Changed(editor);
    ShowCaretIfEmpty(editor);
}

// Command codes 16 to 23 to the classes whose editor forms they insert.
static constexpr int32_t kStructureClasses[] = {kLayFraction,    kLayBrackets, kLayParens, kLayBraces,
                                                kLaySuperscript, kLayRadical,  kLayBars,   kLaySubscript};
// InsertStructure's class is looked up by code minus kLayEditFirstStructure. The assertion catches
// a missing entry but not a wrong order, so new codes must be added in the same order in both
// places.
static_assert(std::size(kStructureClasses) == kLayEditLastStructure - kLayEditFirstStructure + 1);

static void InsertStructure(LayoutEditor* editor, int32_t classId)
{
    const LayoutClass& cls = gLayoutClasses[classId];
    LayoutNode *caret = nullptr, *wrap = nullptr, *selection = nullptr;
    // The three slots point into the new node: where the caret goes, where the selection goes
    // after wrapping a range, and where the removed range is moved to. A class without
    // createForEditor just beeps.
    LayoutNode* node = cls.createForEditor ? cls.createForEditor(&caret, &wrap, &selection) : nullptr;
    if (!node || !LayEditInsertNode(editor, node, caret, wrap, selection))
        HostBeep();
}

static void InsertSymbol(LayoutEditor* editor, int32_t code)
{
    LayoutNode* node = LayNodeNew(kLaySymbol, nullptr, 0);
    if (node)
        LaySymbolSetCode(node, code);
    // No free on failure: LayEditInsertNode takes the node over whether it succeeds or not.
    if (!node || !LayEditInsertNode(editor, node, nullptr, nullptr, nullptr))
        HostBeep();
}

// Indexed by code minus kLayEditAlignLeft; two different commands centre.
static constexpr int32_t kAlignmentOfCommand[] = {kAlignLeft, kAlignRight, kAlignCentre, kAlignCentre};

void LayEditCommand(LayoutEditor* editor, int32_t code, int32_t extend)
{
    // Vertical moves share a remembered column, which any other command gives up.
    if (code != kLayEditUp && code != kLayEditDown)
        editor->verticalValid = 0;
    // Tested before the switch because the remaining bits are a symbol code and could equal a
    // command code.
    if (code & kLayEditSymbol) {
        InsertSymbol(editor, code & ~kLayEditSymbol);
        return;
    }
    switch (code) {
    case kLayEditLeft: MoveHorizontally(editor, -1, extend); break;
    case kLayEditRight: MoveHorizontally(editor, 1, extend); break;
    case kLayEditUp: MoveVertically(editor, false, extend); break;
    case kLayEditDown: MoveVertically(editor, true, extend); break;
    case kLayEditDeleteBackward: DeleteAtCaret(editor, false); break;
    case kLayEditDeleteForward: DeleteAtCaret(editor, true); break;
    // For this command the extend argument does not concern the selection; it is passed on as
    // breakInside.
    case kLayEditLineBreak: BreakLine(editor, extend); break;
    case kLayEditSelectAllCommand: LayEditSelectAll(editor); break;
    case kLayEditStartOfText: MoveTo(editor, 0, extend); break;
    case kLayEditEndOfText: MoveTo(editor, RootCount(editor), extend); break;
    default:
        // A code outside both ranges sets the present selection again, which LayEditSetSelection
        // ends at its equality test.
        if (code >= kLayEditAlignLeft && code <= kLayEditAlignCentreToo)
            Align(editor, kAlignmentOfCommand[code - kLayEditAlignLeft]);
        else if (code >= kLayEditFirstStructure && code <= kLayEditLastStructure)
            InsertStructure(editor, kStructureClasses[code - kLayEditFirstStructure]);
        else
            LayEditSetSelection(editor, editor->selStart, editor->selEnd);
        break;
    }
}

// ---- Edits

void LayEditDeleteRange(LayoutEditor* editor, int32_t start, int32_t end)
{
    LayEditHideCaret(editor);
    LayEditSaveUndo(editor, 0);
    // Cleared here as well as by showing the caret, so that the style report below does not
    // include a pending style.
    editor->caretStyle = {};
    if (LayReplaceRange(&editor->root, &start, &end, &editor->ctx, nullptr, nullptr)) {
        UpdatePen(editor);
        // LayReplaceRange has set start to the place where the range was; on failure the selection
        // is left alone.
        editor->selStart = editor->selEnd = start;
        editor->anchorAtStart = 1;
        LayEditNotifyStyle(editor);
        Changed(editor);
    }
    ShowCaretIfEmpty(editor);
}

void LayEditDeleteSelection(LayoutEditor* editor)
{
    LayEditDeleteRange(editor, editor->selStart, editor->selEnd);
}

// The cut part takes the selection slot's place, flattened to one line when
// a structure above the slot keeps one line; the tree is laid out, not yet
// normalized. Answers the part's range.
static void PlaceCut(LayoutEditor* editor, LayoutNode* cut, LayoutNode* slot, int32_t* start, int32_t* end)
{
    // Normalizing may answer a different node, so the result has to be the one that is flattened
    // and linked.
    cut = LayNodeNormalize(cut, nullptr);
    if (LayKeepsOneLineAbove(slot))
        LayFlattenStacks(&cut);
    // The slot must be unlinked before it is freed. From here on its pointer is dead and may only
    // be compared, as WrapSelection does.
    LayReplaceChild(slot->parent, slot, cut);
    LayNodeFree(slot);
    LayNodeLayout(editor->root, &editor->ctx);
    *start = LayNodeStart(cut);
    *end = *start + cut->charCount;
}

static void RangeOf(LayoutNode* node, int32_t* start, int32_t* end)
{
    *start = LayNodeStart(node);
    *end = *start + node->charCount;
}

// A range is replaced by the node; the selection goes to the slot's range (the
// moved selection for the selection slot), or after the node.
static bool WrapSelection(LayoutEditor* editor, LayoutNode* node, LayoutNode* slot, LayoutNode* selectionSlot,
                          int32_t* start, int32_t* end)
{
    LayoutNode* cut = nullptr;
    // Read before the replacement, whose normalize pass may merge the node into its neighbours.
    int32_t count = node->charCount;
    // Without a selection slot there is nowhere to move the range, so no cut is asked for and the
    // removed part is freed.
    if (!LayReplaceRange(&editor->root, start, end, &editor->ctx, node, selectionSlot ? &cut : nullptr))
        return false;
    // With nothing to place, the caret goes after the node: a range at 3 replaced by a node of 2
    // characters leaves it at 5.
    if (!cut) {
        *end = *start = *start + count;
        return true;
    }
    int32_t cutStart = 0, cutEnd = 0;
    PlaceCut(editor, cut, selectionSlot, &cutStart, &cutEnd);
    if (slot == selectionSlot) {
        *start = cutStart;
        *end = cutEnd;
    } else {
        RangeOf(slot ? slot : node, start, end);
        if (!slot)
            *start = *end;
    }
    // Comes after the ranges are read, because normalizing can merge the nodes they are read from.
    // It may also replace the root.
    editor->root = LayNodeNormalize(editor->root, &editor->ctx.style);
    return true;
}

// Consumes the node on success and failure alike. At a caret the node is put in and caretSlot
// decides the new selection; a range is replaced, with wrapSlot and selectionSlot used instead.
int32_t LayEditInsertNode(LayoutEditor* editor, LayoutNode* node, LayoutNode* caretSlot, LayoutNode* wrapSlot,
                          LayoutNode* selectionSlot)
{
    bool caret = IsCaret(editor);
    // A pending caret style is applied by wrapping the node in a style node, which from then on is
    // the node inserted. The failure path returns before the caret is hidden, so there is nothing
    // to redraw.
    if (caret && !TextStyleIsEmpty(editor->caretStyle)) {
        LayoutNode* style = LayNodeNew(kLayStyle, nullptr, 0);
        if (!style) {
            LayNodeFree(node);
            return 0;
        }
        *LayPart<TextStyle>(style) = editor->caretStyle;
        LayAppendChild(style, node);
        node = style;
    }
    LayNodeLayout(node, &editor->ctx);
    // The layout above was made outside the tree; marking the nodes dirty has them laid out again
    // in their final place.
    LayMarkSubtreeDirty(node);
    LayEditHideCaret(editor);
    LayEditSaveUndo(editor, 0);
    int32_t start = editor->selStart, end = editor->selEnd;
    bool done = false;
    if (caret) {
        // The node may be merged away by the normalize pass: take what is needed first.
        int32_t offset = caretSlot ? LayNodeStart(caretSlot) : node->charCount;
        int32_t length = caretSlot ? caretSlot->charCount : 0;
        done = LayInsertNodeAt(&editor->root, start, &editor->ctx, node);
        // The offset was measured inside the unlinked node: a caret at 4 and an empty slot
        // starting at 1 select 5..5. Without a slot the offset is the node's whole length.
        start += offset;
        end = start + length;
    } else {
        done = WrapSelection(editor, node, wrapSlot, selectionSlot, &start, &end);
    }
    if (done) {
        UpdatePen(editor);
        // Normalizing may leave fewer characters than were counted, so both ends are limited, the
        // second also by the first to keep them in order.
        editor->selStart = std::clamp(start, 0, RootCount(editor));
        editor->selEnd = std::clamp(end, editor->selStart, RootCount(editor));
        editor->anchorAtStart = 1;
        Changed(editor);
    }
    ShowCaretIfEmpty(editor);
    return done;
}

int32_t LayEditInsertRun(LayoutEditor* editor, const char* text, int32_t length)
{
    LayoutNode* run = LayNodeNew(kLayText, nullptr, 0);
    if (!run || !LayTextSetChars(run, text, length)) {
        LayNodeFree(run);
        return 0;
    }
    return LayEditInsertNode(editor, run, nullptr, nullptr, nullptr);
}

static bool HasSpace(const char* from, const char* end)
{
    for (; from < end && *from; ++from)
        if (*from == ' ')
            return true;
    return false;
}

// A line break at the caret, or a space where a structure refuses it.
static bool BreakOrSpace(LayoutEditor* editor)
{
    // The caller has already hidden the caret. LayEditInsertRun hides it again, which is harmless
    // because caretShown is then 0.
    if (!LayInsertLineBreak(&editor->root, editor->selEnd, &editor->ctx, 0))
        return LayEditInsertRun(editor, " ", 1);
    UpdatePen(editor);
    editor->selStart = editor->selEnd = std::min(editor->selEnd + 1, RootCount(editor));
    Changed(editor);
    return true;
}

int32_t LayEditInsertText(LayoutEditor* editor, const char* text, int32_t length)
{
    LayEditHideCaret(editor);
    // This closes the undo step, so the edits made piece by piece below add no snapshots of their
    // own and one undo takes back the whole text.
    LayEditSaveUndo(editor, 0);
    const char* end = text + std::max(length, 0);
    bool inserted = false, failed = false;
    // Inserts one run per piece between carriage returns and stops at a zero byte. For "ab\r\ncd"
    // that is the run "ab", a break with the line feed skipped, then the run "cd".
    for (const char* at = text; at < end && *at && !failed;) {
        const char* stop = at;
        while (stop < end && *stop && *stop != '\r')
            ++stop;
        // Refuses a piece of more than 400 characters when no space follows from its 401st
        // character up to the end of the text. The search does not stop at the end of the piece.
        if (stop - at > kLongSegment && !HasSpace(at + kLongSegment, end)) {
            failed = true;
            break;
        }
        if (stop > at && !LayEditInsertRun(editor, at, static_cast<int32_t>(stop - at))) {
            failed = true;
            break;
        }
        inserted = inserted || stop > at;
        if (stop >= end || *stop != '\r')
            break;
        // Inserting the run showed the caret again, and the break is about to move it.
        LayEditHideCaret(editor);
        failed = !BreakOrSpace(editor);
        inserted = inserted || !failed;
        at = stop + 1;
        if (at < end && *at == '\n')
            ++at;
    }
    // The last insertion may have left the caret drawn; showing it a second time without this
    // would erase it.
    LayEditHideCaret(editor);
    ShowCaretIfEmpty(editor);
    // Pieces inserted before a failure stay in the tree although the answer is 0.
    return inserted && !failed;
}

void LayEditApplyStyle(LayoutEditor* editor, const TextStyle& style)
{
    if (IsCaret(editor)) {
        // At a caret the tree is not touched: the style waits in caretStyle for the next insertion
        // and is lost when the caret is next shown.
        TextStyleOverride(&editor->caretStyle, style);
        editor->caretStyle.level = static_cast<int16_t>(editor->caretStyle.level + style.level);
    } else {
        LayEditSaveUndo(editor, 0);
        LayApplyStyleRange(&editor->root, &editor->ctx, editor->selStart, editor->selEnd, style);
        UpdatePen(editor);
        Changed(editor);
    }
    LayEditNotifyStyle(editor);
}

// ---- Cut, copy and paste

// A zero-terminated block of the cut row written with the flags.
static char* WriteBlock(const LayoutNode* cut, uint16_t flags, int32_t* length)
{
    LayWriteOptions options = {.fontMap = nullptr, .nodeWriter = nullptr, .flags = flags};
    // The first pass has no buffer and only measures; the second must use the same options, or the
    // text would not fit the block.
    size_t n = LayNodeToTemplate(cut, nullptr, &options);
    auto* block = static_cast<char*>(MemAlloc(n + 1, 0));
    if (!block)
        return nullptr;
    LayNodeToTemplate(cut, block, &options);
    block[n] = '\0';
    *length = static_cast<int32_t>(n);
    return block;
}

static void ClearOutputs(char** markup, int32_t* markupLength, char** text, int32_t* textLength)
{
    *markup = *text = nullptr;
    *markupLength = *textLength = 0;
}

// Takes the range out of the tree it is given, so copying has to pass a clone. An empty range
// succeeds with null outputs. The outputs are either both set or both null, and the blocks belong
// to the caller.
int32_t LayEditExtract(LayoutNode** root, LayoutEditor* editor, int32_t start, int32_t end, char** markup,
                       int32_t* markupLength, char** text, int32_t* textLength)
{
    ClearOutputs(markup, markupLength, text, textLength);
    if (start >= end)
        return 1;
    LayNodeLayout(*root, &editor->ctx);
    *root = LayNodeNormalize(*root, &editor->ctx.style);
    LayoutNode* cut = nullptr;
    if (!LayReplaceRange(root, &start, &end, &editor->ctx, nullptr, &cut))
        return 0;
    cut = LayNodeNormalize(cut, nullptr);
    *markup = WriteBlock(cut, 0, markupLength);
    *text = *markup ? WriteBlock(cut, kLayWritePlain, textLength) : nullptr;
    LayNodeFree(cut);
    if (*text)
        return 1;
    // The plain text failed or was not tried, so the markup is given up too.
    MemFree(*markup);
    ClearOutputs(markup, markupLength, text, textLength);
    return 0;
}

void LayEditCut(LayoutEditor* editor, char** markup, int32_t* markupLength, char** text, int32_t* textLength)
{
    ClearOutputs(markup, markupLength, text, textLength);
    if (IsCaret(editor))
        return;
    // No caret needs hiding here, since a non-empty selection shows none.
    LayEditSaveUndo(editor, 0);
    int32_t start = editor->selStart;
    if (LayEditExtract(&editor->root, editor, start, editor->selEnd, markup, markupLength, text, textLength)) {
        UpdatePen(editor);
        editor->selStart = editor->selEnd = std::min(start, RootCount(editor));
        editor->anchorAtStart = 1;
    } else {
        // The extraction may have normalized or shortened the tree before it failed, so the pen is
        // set again here too.
        UpdatePen(editor);
        HostBeep();
    }
    LayEditNotifyStyle(editor);
    Changed(editor);
    ShowCaretIfEmpty(editor);
}

void LayEditCopy(LayoutEditor* editor, char** markup, int32_t* markupLength, char** text, int32_t* textLength)
{
    ClearOutputs(markup, markupLength, text, textLength);
    if (IsCaret(editor))
        return;
    // Extraction removes the range from its tree, so it works on a clone; the live tree, selection
    // and undo state stay as they are. What is left of the clone is freed at the end.
    LayoutNode* clone = LayNodeCopy(editor->root);
    if (!clone || !LayEditExtract(&clone, editor, editor->selStart, editor->selEnd, markup, markupLength, text,
                                  textLength))
        HostBeep();
    LayNodeFree(clone);
}

void LayEditPaste(LayoutEditor* editor, const char* data, int32_t length, int32_t isMarkup)
{
    bool done = false;
    if (data && length > 0 && !isMarkup) {
        done = LayEditInsertText(editor, data, length);
    } else if (data && length > 0) {
        LayoutNode* node = nullptr;
        // Markup is laid out and normalized by itself before insertion, which then takes over the
        // node. After a failed parse, whatever was built is freed here.
        if (LayParseTemplateN(&node, data, static_cast<size_t>(length), nullptr) == kLayParseOk) {
            LayNodeLayout(node, &editor->ctx);
            node = LayNodeNormalize(node, nullptr);
            done = LayEditInsertNode(editor, node, nullptr, nullptr, nullptr);
        } else {
            LayNodeFree(node);
        }
    }
    if (!done)
        HostBeep();
}

// ---- Undo

void LayEditSaveUndo(LayoutEditor* editor, int32_t keepOpen)
{
    // Uses undoOpen as the previous call left it, so it must precede the next line. A first edit
    // copies the tree and a second in a row does not; a selection change or an undo in between
    // makes a copy due again. After an undo the new copy replaces the redo state.
    bool due = !keepOpen && (editor->undoOpen || !editor->undoIsBefore || !editor->undoTree);
    editor->undoOpen = keepOpen;
    if (!due)
        return;
    LayoutNode* clone = LayNodeCopy(editor->root);
    // Without memory the earlier snapshot stays and the edit goes ahead.
    if (!clone)
        return;
    LayNodeLayout(clone, &editor->ctx);
    LayNodeFree(editor->undoTree);
    editor->undoTree = clone;
    editor->undoSelStart = editor->selStart;
    editor->undoSelEnd = editor->selEnd;
    editor->undoIsBefore = 1;
    kCoreHooks.markCommandsDirty(kUndoBucket);
}

int32_t LayEditCanUndo(const LayoutEditor* editor, int32_t redo)
{
    if (!editor || !editor->undoTree)
        return 0;
    // The one stored tree serves both directions: undoIsBefore says whether it holds the state
    // before the edits (undo) or the one after them (redo).
    return redo ? !editor->undoIsBefore : editor->undoIsBefore;
}

StatusCode LayEditUndo(LayoutEditor* editor, bool undo)
{
    if (!LayEditCanUndo(editor, !undo))
        return kStatusOk;
    // Must precede the swaps, because hiding tests the current selection and erases the line drawn
    // for it.
    LayEditHideCaret(editor);
    // Swapping instead of copying leaves the replaced state in undoTree, ready for the opposite
    // command once undoIsBefore is turned round.
    std::swap(editor->root, editor->undoTree);
    std::swap(editor->selStart, editor->undoSelStart);
    std::swap(editor->selEnd, editor->undoSelEnd);
    editor->undoIsBefore = !undo;
    editor->anchorAtStart = 1;
    UpdatePen(editor);
    Changed(editor);
    ShowCaretIfEmpty(editor);
    kCoreHooks.markCommandsDirty(kUndoBucket);
    LayEditNotifyStyle(editor);
    return kStatusOk;
}
