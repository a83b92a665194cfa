// The Calculator model. Cells keep their token, a layout built on first
// display and their place in the wrapped lines; selection indices count
// tokens (a caret when both ends are equal). Only a drawn buffer has places,
// so clicks and vertical moves need a draw first.
#include "core/model/kind_table.h"
#include "core/values/calculator.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "core/base/chunk_array.h"
#include "core/base/clock.h"
#include "core/base/memory.h"
#include "core/base/strings.h"
#include "core/model/hooks.h"
#include "core/model/handles.h"
#include "core/model/kinds.h"
#include "core/model/object.h"
#include "core/model/sketch.h"
#include "core/text/expr_layout.h"
#include "core/text/editor_platform.h"
#include "core/text/labels.h"
#include "core/text/layout.h"
#include "core/text/markup.h"
#include "core/text/name_layout.h"
#include "core/text/value_format.h"
#include "core/values/calc_commands.h"
#include "core/values/expr_record.h"

namespace {

// One token of the buffer with its cached drawing. The cell owns its layout, which stays null
// until LayoutCells builds it. x is a display coordinate, while y counts from the top of the first
// wrapped line and takes no account of scrolling.
struct CalcTokenCell {
    ExprToken token;
    LayoutNode* layout;
    int32_t line;
    int32_t x;
    int32_t y;
};

// The state of the one open editor. CalcEditBegin fills it and CalcEditEnd zeroes it, so a field
// added here needs a zero value that means unset.
struct CalcEditor {
    bool active;
    int32_t kind;
    // Points at the caller's list handle and is not freed here. The index part of a value or call
    // token is a position in this list, so reordering the list would change what existing tokens
    // refer to.
    ListHandle* candidates;
    char name[256];
    CalcDragFn drag;
    CalcTokenCell* cells;
    uint32_t count;
    uint32_t capacity;
    // SetSelection keeps selStart <= selEnd <= count; code that sets the two directly, as
    // inserting and deleting do, has to keep that too.
    uint32_t selStart;
    uint32_t selEnd;
    bool startMoves;  // Shift moves the start rather than the end
    IntRect display;
    int32_t lineHeight;
    int32_t ascent;
    int32_t firstLine;
    int32_t visibleLines;
    bool laidOut;
    bool caretShown;
    Deadline caretDeadline;
    IntRect caretRect;
    // Zero means no first click is waiting for a second one.
    Deadline clickDeadline;
    IntPoint clickPoint;
    // While held, goal keeps the x from which a run of Up and Down moves began, so passing through
    // a short line does not pull the caret sideways for good.
    bool goalHeld;
    IntPoint goal;
    char letters[21];
    int32_t letterCount;
    int32_t status;
    // Index of the first token drawn as faulty. It equals count when the buffer compiles, so no
    // cell is then marked.
    uint32_t errorPosition;
    bool keys[kCalcKeyCount];
    bool keysChanged;
    bool menus;
    bool rebuildWanted;
    ExprToken* snapshot;
    uint32_t snapshotCount;
    uint32_t snapshotStart;
    uint32_t snapshotEnd;
    bool snapshotState;
    bool lastWasSelection;
};

CalcEditor gCalc = {};

constexpr uint32_t kGrowCells = 20;
constexpr int32_t kStartLineHeight = 12;
constexpr int32_t kBlinkMs = 500;
constexpr int32_t kDoubleClickMs = 500;
constexpr int32_t kDragWaitMs = 250;
constexpr int32_t kMargin = 2;
constexpr uint16_t kEntryCharacters = 26;  // "0123456789.()pe"
constexpr uint16_t kEntryOperators = 29;   // "+-*/^-"
constexpr uint16_t kEntryVariableKeys = 30;  // "xytr"
constexpr uint16_t kUnitCm = 3;
constexpr int32_t kLabelLevelName = 6;
constexpr uint32_t kUndoMenuBucket = 6;

// True for tokens that need a closing parenthesis. Functions and calls carry their own opening
// one, so they count exactly as a bare parenthesis does in OpenBalance.
bool Opens(ExprToken t)
{
    return t == kExprOpen || ExprTokenClass(t) == kExprFunction || ExprTokenClass(t) == kExprCall;
}

// Openings minus closings over the whole buffer.
int32_t OpenBalance()
{
    // The order of parentheses plays no part: ")(" gives 0 just as "()" does. Whether the order is
    // right is left to ExprCompile.
    int32_t balance = 0;
    for (uint32_t i = 0; i < gCalc.count; ++i)
        balance += Opens(gCalc.cells[i].token) ? 1 : gCalc.cells[i].token == kExprClose ? -1 : 0;
    return balance;
}

bool HasCaret()
{
    return gCalc.selStart == gCalc.selEnd;
}

// The end that Shift moves and that scrolling and the caret follow. With selection 2 to 5 and
// startMoves set it is 2, and FixedEnd is 5.
uint32_t MovingEnd()
{
    return gCalc.startMoves ? gCalc.selStart : gCalc.selEnd;
}

uint32_t FixedEnd()
{
    return gCalc.startMoves ? gCalc.selEnd : gCalc.selStart;
}

// Resolves a value or call token through the candidate list. Gives null when the editor has no
// list, so callers test the result where they need an object.
SketchObject* Candidate(ExprToken token)
{
    return gCalc.candidates ? ObjFromHandle(ListGet(*gCalc.candidates, ExprTokenIndex(token))) : nullptr;
}

// ---- Compiling the buffer

// The first n tokens followed by the probe, when given, compiled in check mode.
int32_t CheckPrefix(uint32_t n, const ExprToken* probe, uint32_t* errorPosition)
{
    // One slot more than n holds the probe and also keeps the request above zero bytes when the
    // buffer is empty.
    auto* tokens = static_cast<ExprToken*>(MemAlloc((n + 1) * sizeof(ExprToken), 0));
    if (!tokens)
        return kExprNoMemory;
    for (uint32_t i = 0; i < n; ++i)
        tokens[i] = gCalc.cells[i].token;
    if (probe)
        tokens[n] = *probe;
    ExprRecord record = {.kind = gCalc.kind, .tokenCount = n + (probe ? 1 : 0), .tokens = tokens};
    const ListHandle candidates = gCalc.candidates ? *gCalc.candidates : 0;
    const int32_t status = ExprCompile(&record, candidates, nullptr, nullptr, nullptr, errorPosition);
    MemFree(tokens);
    return status;
}

// Judges a token by compiling what stands before the selection with the token added. Cells after
// the caret are ignored. Unclosed and incomplete results pass because more can follow: after "2"
// the probe "+" makes "2+", which is unfinished but can still become valid.
bool ProbeFits(ExprToken probe)
{
    const int32_t status = CheckPrefix(gCalc.selStart, &probe, nullptr);
    return status == kExprOk || status == kExprUnclosed || status == kExprIncomplete;
}

// keysChanged is only raised here, not lowered, so a change is kept through several refreshes
// until CalcEditGetKeyStates reads it.
void SetKey(int32_t group, bool on)
{
    if (gCalc.keys[group] != on)
        gCalc.keysChanged = true;
    gCalc.keys[group] = on;
}

void SetMenus(bool on)
{
    if (gCalc.menus != on)
        gCalc.keysChanged = true;
    gCalc.menus = on;
}

// Recompiles the buffer to get status and errorPosition, then tries one sample token per key group
// at the caret. It has to run after each change to the tokens, the caret or the kind, since
// typing, the key states and the error colour all read its results.
void RefreshKeys()
{
    uint32_t error = gCalc.count;
    gCalc.status = gCalc.count == 0 ? kExprEmpty : CheckPrefix(gCalc.count, nullptr, &error);
    // A compile that reports no position leaves error at count, and the minimum keeps the index
    // within the buffer.
    gCalc.errorPosition = gCalc.status == kExprOk ? gCalc.count : std::min(error, gCalc.count);
    SetKey(kCalcKeyOk, gCalc.status == kExprOk || gCalc.status == kExprUnclosed);
    SetKey(kCalcKeyDelete, gCalc.selStart > 0);
    // With an error already standing before the caret, the probes would report that old error
    // rather than judge the new token. The groups are then all turned on so that typing is not
    // blocked.
    const bool errorBefore = (gCalc.status == kExprUnopened || gCalc.status == kExprOutOfPlace) &&
                             gCalc.errorPosition < gCalc.selStart;
    // The two cases share this loop with opposite results: errorBefore turns the groups on, while
    // a failed allocation gives no verdict and turns them off.
    if (errorBefore || gCalc.status == kExprNoMemory) {
        for (int32_t g = kCalcKeyDigits; g <= kCalcKeyUnits; ++g)
            SetKey(g, errorBefore);
        SetMenus(errorBefore);
        if (gCalc.status == kExprNoMemory)
            SetKey(kCalcKeyOk, false);
        return;
    }
    // Indexed by the key group itself, so the samples must stay in the order of the kCalcKey
    // constants. Pi stands for anything that can start an operand, and 0 is the digit zero.
    static constexpr ExprToken kProbes[] = {0, kExprPoint, kExprPlus, kExprMinus, kExprClose, kExprPi, kExprAngleUnit};
    for (int32_t g = kCalcKeyDigits; g <= kCalcKeyUnits; ++g) {
        // Minus also fits where a binary operator does, so no second compile is needed. This reads
        // the operators key of the present pass, which means that group must be handled before
        // minus.
        if (g == kCalcKeyMinus && gCalc.keys[kCalcKeyOperators]) {
            SetKey(g, true);
            continue;
        }
        SetKey(g, ProbeFits(kProbes[g]));
    }
    // The menus offer operands and functions, so they follow the group tested with pi.
    SetMenus(gCalc.keys[kCalcKeyOpen]);
}

// ---- Undo snapshot

void TakeSnapshot()
{
    const bool wanted = gCalc.lastWasSelection || !gCalc.snapshotState;
    gCalc.lastWasSelection = false;
    if (!wanted)
        return;
    // The extra byte keeps the request non-zero for an empty buffer. The old snapshot is released
    // only once the copy exists, so a failed allocation leaves it in place.
    auto* copy = static_cast<ExprToken*>(MemAlloc(gCalc.count * sizeof(ExprToken) + 1, 0));
    if (!copy)
        return;
    for (uint32_t i = 0; i < gCalc.count; ++i)
        copy[i] = gCalc.cells[i].token;
    MemFree(gCalc.snapshot);
    gCalc.snapshot = copy;
    gCalc.snapshotCount = gCalc.count;
    gCalc.snapshotStart = gCalc.selStart;
    gCalc.snapshotEnd = gCalc.selEnd;
    gCalc.snapshotState = true;
    kCoreHooks.markCommandsDirty(kUndoMenuBucket);
}

// ---- Cells

bool Reserve(uint32_t needed)
{
    // Growing by at least kGrowCells keeps typing from reallocating at each token: at capacity 20,
    // a need of 21 gives 40. The array may move, so pointers to cells must not be held across this
    // call.
    if (needed <= gCalc.capacity)
        return true;
    const uint32_t capacity = std::max(needed, gCalc.capacity + kGrowCells);
    if (!MemReallocArray(&gCalc.cells, capacity, true))
        return false;
    gCalc.capacity = capacity;
    return true;
}

// Marks cells dirty as well as freeing: a null layout makes the next LayoutCells build a new one.
void FreeLayouts(uint32_t from, uint32_t to)
{
    for (uint32_t i = from; i < to; ++i) {
        LayNodeFree(gCalc.cells[i].layout);
        gCalc.cells[i].layout = nullptr;
    }
}

// Removes the half-open range from..to. With 5 cells, removing 1..3 frees two layouts, moves the
// last two cells down to index 1 and leaves count at 3. Layouts must be freed first, because the
// move overwrites their pointers. The selection is left to the caller.
void RemoveCells(uint32_t from, uint32_t to)
{
    FreeLayouts(from, to);
    std::memmove(gCalc.cells + from, gCalc.cells + to, (gCalc.count - to) * sizeof(CalcTokenCell));
    gCalc.count -= to - from;
}

// Room must be reserved.
void InsertCell(uint32_t at, ExprToken token)
{
    // The cells are moved as raw bytes, so each layout pointer travels with its cell and keeps a
    // single owner. Slot "at" is then overwritten without freeing, since its old contents now live
    // one place higher.
    std::memmove(gCalc.cells + at + 1, gCalc.cells + at, (gCalc.count - at) * sizeof(CalcTokenCell));
    gCalc.cells[at] = {.token = token, .layout = nullptr, .line = 0, .x = 0, .y = 0};
    ++gCalc.count;
}

// ---- Layout and drawing

LayoutNode* TextLayout(std::string_view text)
{
    return LayNodeFromText(text.data(), text.size(), false);
}

LayoutNode* SymbolLayout(const char* markup)
{
    LayoutContext context = {.fontMap = nullptr, .placeholder = nullptr, .user = nullptr};
    LayoutNode* root = nullptr;
    const int32_t status = LayParseTemplate(&root, markup, &context);
    // Results of 0 and 1 are accepted; above that whatever was built is released and null is
    // returned, which drawing treats as a cell of no width.
    if (status > 1) {
        LayNodeFree(root);
        return nullptr;
    }
    return root;
}

// Picks the drawing by token class. The special symbols are tested first because they would
// otherwise reach the plain text path at the end. The text of the variable depends on the kind,
// which is why CalcEditSetKind throws those layouts away.
LayoutNode* BuildCellLayout(ExprToken token)
{
    const ExprToken tokenClass = ExprTokenClass(token);
    if (token == kExprPi)
        return SymbolLayout("<!70>");
    if (token == kExprVariable && gCalc.kind == kExprFormRofTheta)
        return SymbolLayout("<!71>");
    if (tokenClass == kExprValue)
        return LayBuildObjectLabel(Candidate(token), nullptr, 0, 0);
    char text[256];
    if (tokenClass == kExprCall) {
        int32_t length = 0;
        const char* label = Candidate(token) ? GetObjectLabel(Candidate(token), kLabelLevelName, &length) : "";
        std::string_view name(label ? label : "", label ? static_cast<size_t>(std::max(length, 0)) : 0);
        // At most 250 bytes of the label are kept; the parenthesis and its terminating zero bring
        // that to 252, within the 256 of text.
        name = name.substr(0, 250);
        std::memcpy(text, name.data(), name.size());
        std::memcpy(text + name.size(), "(", 2);
        return TextLayout(text);
    }
    ExprTokenText(token, gCalc.kind, text, true);
    // Operators take the first character of their text between two spaces, so "+" is drawn as " +
    // " and stands clear of its operands.
    if (token >= kExprPlus && token <= kExprNegate) {
        const char spaced[4] = {' ', text[0], ' ', 0};
        return TextLayout(spaced);
    }
    return TextLayout(text);
}

// Lays out the dirty cells and places every cell on its line.
void LayoutCells(LayDrawContext* ctx)
{
    const int32_t maxLine = std::max(1, gCalc.display.bottom - gCalc.display.top - 2 * kMargin);
    int32_t line = 0;
    int32_t x = gCalc.display.left + kMargin;
    for (uint32_t i = 0; i < gCalc.count; ++i) {
        CalcTokenCell* cell = &gCalc.cells[i];
        // Layouts are built on first need and then kept. Measuring below still happens on each
        // pass, as it depends on the drawing context.
        if (!cell->layout)
            cell->layout = BuildCellLayout(cell->token);
        int32_t width = 0;
        if (cell->layout) {
            LayNodeLayout(cell->layout, ctx);
            width = cell->layout->width;
            // The height is kept from earlier passes and raised by tall cells, with 2 pixels to
            // spare, but held to what the display can show so that one line can fit.
            gCalc.lineHeight = std::min(std::max(gCalc.lineHeight, cell->layout->ascent + cell->layout->descent + 2), maxLine);
            gCalc.ascent = std::max(gCalc.ascent, cell->layout->ascent);
        }
        // Wraps before a cell that would reach the right margin, except at the start of a line,
        // where wrapping would only leave an empty line. With a display from 0 to 200, a cell 48
        // wide at x 150 ends at 198 and goes to the next line.
        if (x > gCalc.display.left + kMargin && x + width >= gCalc.display.right - kMargin) {
            ++line;
            x = gCalc.display.left + kMargin;
        }
        cell->line = line;
        cell->x = x;
        cell->y = line * gCalc.lineHeight + kMargin;
        x += width;
    }
    gCalc.laidOut = true;
}

int32_t CellRight(uint32_t i)
{
    return gCalc.cells[i].x + (gCalc.cells[i].layout ? gCalc.cells[i].layout->width : 0);
}

// The position after the last token belongs to the last token's line, so LineOf(count) is also the
// number of the last line.
int32_t LineOf(uint32_t index)
{
    if (gCalc.count == 0)
        return 0;
    return gCalc.cells[std::min(index, gCalc.count - 1)].line;
}

// The caret's place at the token index: its left top.
IntPoint PlaceOf(uint32_t index)
{
    // An empty buffer has no cell to ask, so the caret stands at the top left margin.
    if (gCalc.count == 0)
        return {static_cast<int16_t>(gCalc.display.left + kMargin), static_cast<int16_t>(kMargin)};
    // After the last token the caret stands at that token's right edge. Elsewhere it takes the
    // left edge of the cell it precedes, which puts a caret at a wrap on the lower line.
    if (index >= gCalc.count)
        return {static_cast<int16_t>(CellRight(gCalc.count - 1)), static_cast<int16_t>(gCalc.cells[gCalc.count - 1].y)};
    return {static_cast<int16_t>(gCalc.cells[index].x), static_cast<int16_t>(gCalc.cells[index].y)};
}

void Scroll()
{
    const int32_t height = gCalc.display.bottom - gCalc.display.top - 2 * kMargin;
    gCalc.visibleLines = std::max(1, height / std::max(1, gCalc.lineHeight));
    const int32_t line = LineOf(MovingEnd());
    const int32_t last = LineOf(gCalc.count);
    if (line < gCalc.firstLine)
        gCalc.firstLine = line;
    if (line >= gCalc.firstLine + gCalc.visibleLines)
        gCalc.firstLine = line - gCalc.visibleLines + 1;
    // After a deletion the text may have fewer lines than before; the clamp pulls the view back so
    // that no blank lines are left below the text.
    gCalc.firstLine = std::clamp(gCalc.firstLine, 0, std::max(0, last - gCalc.visibleLines + 1));
}

IntRect CaretRect()
{
    const IntPoint at = PlaceOf(MovingEnd());
    // PlaceOf gives a y without scrolling, so the hidden lines are taken off here and the
    // display's top added.
    const int32_t top = gCalc.display.top + at.y - gCalc.firstLine * gCalc.lineHeight;
    return {at.x, static_cast<int16_t>(top), static_cast<int16_t>(at.x + 1),
            static_cast<int16_t>(top + gCalc.lineHeight)};
}

// The line is drawn by XOR, so the same call shows and hides it. That works only while caretRect
// still names the place where it was drawn; moving the rectangle with the caret visible would
// leave a stray line behind.
void ToggleCaret(LayDrawContext* ctx)
{
    gCalc.caretShown = !gCalc.caretShown;
    const IntRect& r = gCalc.caretRect;
    GdiCaretXorLine(ctx, {r.left, r.top}, {r.left, static_cast<int16_t>(r.bottom - 1)}, 1);
}

void DrawCells(LayDrawContext* ctx)
{
    for (uint32_t i = 0; i < gCalc.count; ++i) {
        const CalcTokenCell& cell = gCalc.cells[i];
        if (!cell.layout || cell.line < gCalc.firstLine || cell.line >= gCalc.firstLine + gCalc.visibleLines)
            continue;
        // A copy for each cell, so that its position and colours do not reach the next cell or the
        // caller's context.
        LayDrawContext cellCtx = *ctx;
        const bool error = i >= gCalc.errorPosition;
        cellCtx.x = static_cast<int16_t>(cell.x);
        // The context's y is the baseline: the top of the cell's line plus the common ascent.
        // Cells of different heights on one line thus stand on the same baseline.
        cellCtx.y = static_cast<int16_t>(gCalc.display.top + cell.y - gCalc.firstLine * gCalc.lineHeight + gCalc.ascent);
        const int16_t top = static_cast<int16_t>(cellCtx.y - gCalc.ascent);
        const IntRect box = {static_cast<int16_t>(cell.x), top, static_cast<int16_t>(CellRight(i)),
                             static_cast<int16_t>(top + gCalc.lineHeight)};
        const ExprToken tokenClass = ExprTokenClass(cell.token);
        if (tokenClass == kExprValue || tokenClass == kExprCall) {
            // A reference to a sketch value stands on a shade of the window colour.
            StyleColorFromRGB(static_cast<int32_t>(GdiWindowColour()), &cellCtx.style);
            GdiSelectFramePen(&cellCtx);
            GdiFillStyleRect(&cellCtx, box);
            GdiRestorePen(&cellCtx);
        }
        StyleColorFromRGB(error ? 0x0000FF : 0, &cellCtx.style);
        LayNodeDraw(cell.layout, &cellCtx);
        // Comes last because it inverts what is already there; shading or text drawn after it
        // would show through uninverted.
        if (i >= gCalc.selStart && i < gCalc.selEnd)
            GdiInvertRect(ctx, box);
    }
}

// Passing no rectangle keeps the display set by an earlier draw. Without a context the change
// waits for the next draw.
void Redraw(LayDrawContext* ctx)
{
    if (ctx)
        CalcEditDraw(ctx, nullptr);
}

// ---- Selection

void SetSelection(uint32_t fixed, uint32_t moving, LayDrawContext* ctx)
{
    // Both ends are clamped to count, so callers may pass one past the end. For fixed 5 and moving
    // 2 the selection becomes 2 to 5 with startMoves set, and the next Shift move goes on from 2.
    fixed = std::min(fixed, gCalc.count);
    moving = std::min(moving, gCalc.count);
    const uint32_t start = std::min(fixed, moving);
    const uint32_t end = std::max(fixed, moving);
    const bool startMoves = moving < fixed;
    if (start == gCalc.selStart && end == gCalc.selEnd && startMoves == gCalc.startMoves)
        return;
    // The caret is taken away while caretRect still matches it. This also leaves caretShown false,
    // so the redraw below does not put it back; the next blink does.
    if (ctx && HasCaret() && gCalc.caretShown)
        ToggleCaret(ctx);
    gCalc.selStart = start;
    gCalc.selEnd = end;
    gCalc.startMoves = startMoves;
    // Cursor moves that change nothing return above and do not set this. Inserting and deleting
    // place the caret without SetSelection, so a run of typing does not set it either.
    gCalc.lastWasSelection = true;
    Redraw(ctx);
}

void Refresh(LayDrawContext* ctx)
{
    // The keys come first because the draw colours cells by the errorPosition worked out there.
    RefreshKeys();
    Redraw(ctx);
}

// The token index at a point of the display.
uint32_t HitIndex(IntPoint point)
{
    const int32_t offset = gCalc.firstLine * gCalc.lineHeight + point.y - gCalc.display.top - kMargin;
    const int32_t line = offset < 0 ? 0 : offset / std::max(1, gCalc.lineHeight);
    for (uint32_t i = 0; i < gCalc.count; ++i) {
        const CalcTokenCell& cell = gCalc.cells[i];
        // The first cell that ends right of the point decides: its left half gives the index
        // before it, its right half the one after. For a cell from 10 to 20, x 14 gives i and x 16
        // gives i + 1. Right of a line's last cell, the first cell of the next line is reached and
        // its own index is returned.
        if (cell.line > line || (cell.line == line && CellRight(i) > point.x))
            return point.x < (cell.x + CellRight(i)) / 2 || cell.line > line ? i : i + 1;
    }
    return gCalc.count;
}

// Digit tokens have their own value as code, 0 to 9.
bool InNumber(ExprToken t)
{
    return t <= 9 || t == kExprPoint;
}

// The run of digits and points around the caret, with its sign.
void SelectNumber(LayDrawContext* ctx)
{
    // Both scans start at the caret and walk outward. In "12.5+3" with the caret at 2 they stop at
    // 0 and 4, which selects "12.5".
    uint32_t start = gCalc.selStart;
    uint32_t end = gCalc.selStart;
    while (start > 0 && InNumber(gCalc.cells[start - 1].token))
        --start;
    while (end < gCalc.count && InNumber(gCalc.cells[end].token))
        ++end;
    if (start > 0 && gCalc.cells[start - 1].token == kExprMinus) {
        const ExprToken before = start > 1 ? gCalc.cells[start - 2].token : ExprToken{kExprOpen};
        const bool sign = start == 1 || (before >= kExprPlus && before <= kExprNegate) || InNumber(before) ||
                          before == kExprOpen;
        if (sign)
            --start;
    }
    SetSelection(start, end, ctx);
}

// ---- Typing

constexpr ExprToken kUnitTokens[] = {kExprDistanceUnit + 1, kExprDistanceUnit + 2, kExprAngleUnit, kExprAngleUnit + 1};

// The typed letters were lowered when stored, so only the name needs it here. A name shorter than
// what was typed cannot match.
bool PrefixMatches(std::string_view name)
{
    const std::string_view typed(gCalc.letters, static_cast<size_t>(gCalc.letterCount));
    if (name.size() < typed.size())
        return false;
    for (size_t i = 0; i < typed.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(name[i])) != typed[i])
            return false;
    return true;
}

// The one token the typed letters name; 0 for none, kExprMenuItem for several.
ExprToken MatchLetters()
{
    ExprToken found = 0;
    int32_t matches = 0;
    auto consider = [&](std::string_view name, ExprToken token) {
        if (PrefixMatches(name)) {
            found = token;
            ++matches;
        }
    };
    // Names are weighed only where their key group is on, so a function name is not offered where
    // an operand cannot stand. Fewer names in play also means fewer letters are needed to single
    // one out.
    if (gCalc.keys[kCalcKeyOpen]) {
        for (uint16_t k = 0; k < kExprBuiltinCount; ++k)
            consider(ListString(kListCalculator, k), static_cast<ExprToken>(kExprFunction + k));
        uint16_t count = 0;
        ListCount(gCalc.candidates ? *gCalc.candidates : 0, &count);
        for (uint16_t i = 0; i < count; ++i) {
            SketchObject* o = ObjFromHandle(ListGet(*gCalc.candidates, i));
            // Skipped entries keep their place in the numbering: i stays the position in the list,
            // which is what Candidate looks up later.
            if (!o || !KindIsA(o->kind, kKindFunction))
                continue;
            int32_t length = 0;
            const char* label = GetObjectLabel(o, kLabelLevelName, &length);
            consider({label ? label : "", label ? static_cast<size_t>(std::clamp(length, 0, 20)) : 0},
                     static_cast<ExprToken>(kExprCall + i));
        }
    }
    // kUnitTokens runs parallel to the unit words from entry kUnitCm on, so u picks both the word
    // and its token. Changing the order of one means changing the other.
    if (gCalc.keys[kCalcKeyUnits])
        for (uint16_t u = 0; u < 4; ++u)
            consider(ListString(kListUnitWords, static_cast<uint16_t>(kUnitCm + u)), kUnitTokens[u]);
    // Two names with the same beginning leave the choice open until a further letter separates
    // them.
    if (matches > 1)
        return kExprMenuItem;
    return matches == 1 ? found : 0;
}

bool TypeVariable(char lower, LayDrawContext* ctx)
{
    const std::string_view keys = ListString(kListCalculator, kEntryVariableKeys);
    const size_t at = keys.find(lower);
    // A letter's position in the key list is the kind it belongs to: the letter at position 2 is
    // accepted only when kind is 2. The other letters are left to name matching.
    if (!gCalc.keys[kCalcKeyOpen] || at == std::string_view::npos || static_cast<int32_t>(at) != gCalc.kind)
        return false;
    CalcEditInsertToken(kExprVariable, ctx);
    return true;
}

bool TypeSingle(char c, LayDrawContext* ctx)
{
    // Gives the key group for each position of the character list. That position is also the token
    // code, so this table, the list and the token codes must agree in order.
    static constexpr int32_t kGroupOf[] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, kCalcKeyPoint, kCalcKeyOpen,
                                           kCalcKeyClose, kCalcKeyOpen, kCalcKeyOpen};
    const std::string_view characters = ListString(kListCalculator, kEntryCharacters);
    const size_t at = characters.find(c);
    if (at != std::string_view::npos && at < std::size(kGroupOf) && gCalc.keys[kGroupOf[at]]) {
        CalcEditInsertToken(static_cast<ExprToken>(at), ctx);
        return true;
    }
    const std::string_view operators = ListString(kListCalculator, kEntryOperators);
    const size_t op = operators.find(c);
    if (op == std::string_view::npos)
        return false;
    const ExprToken token = static_cast<ExprToken>(kExprPlus + op);
    // find returns the first match, so a typed "-" is kExprMinus although the list holds a second
    // one. It is let through on the minus key alone, which covers a sign where no binary operator
    // fits.
    if (!gCalc.keys[kCalcKeyOperators] && !(token == kExprMinus && gCalc.keys[kCalcKeyMinus]))
        return false;
    CalcEditInsertToken(token, ctx);
    return true;
}

// ---- Deleting

void DeleteRange(uint32_t from, uint32_t to)
{
    // Looked up before the removal, when the cell is still there. Deleting the opening of "()"
    // leaves ")" at from with a balance of -1, so the closing that typing had brought along goes
    // too.
    const bool oneOpening = to == from + 1 && Opens(gCalc.cells[from].token);
    RemoveCells(from, to);
    if (oneOpening && from < gCalc.count && gCalc.cells[from].token == kExprClose && OpenBalance() <= 0)
        RemoveCells(from, from + 1);
    gCalc.selStart = gCalc.selEnd = from;
    gCalc.startMoves = false;
    gCalc.rebuildWanted = true;
    TakeSnapshot();
}

// Removes a selection if there is one, otherwise the token on the chosen side of the caret. False
// means there was nothing on that side. The keys and the picture stay as they were until the
// caller refreshes.
bool Delete(bool forward)
{
    if (!HasCaret()) {
        DeleteRange(gCalc.selStart, gCalc.selEnd);
        return true;
    }
    const uint32_t at = gCalc.selStart;
    if (forward ? at >= gCalc.count : at == 0)
        return false;
    DeleteRange(forward ? at : at - 1, forward ? at + 1 : at);
    return true;
}

// The token under the goal x on the line above or below the moving end; the
// start or the end past the first or last line.
uint32_t VerticalTarget(bool down)
{
    const uint32_t from = MovingEnd();
    if (!gCalc.goalHeld) {
        gCalc.goal = PlaceOf(from);
        gCalc.goalHeld = true;
    }
    // Past the first or last line the move goes to the start or the end of the buffer instead of
    // staying put.
    const int32_t line = LineOf(from) + (down ? 1 : -1);
    if (line < 0)
        return 0;
    if (line > LineOf(gCalc.count))
        return gCalc.count;
    const int32_t y = gCalc.display.top + kMargin + (line - gCalc.firstLine) * gCalc.lineHeight + gCalc.lineHeight / 2;
    return HitIndex({gCalc.goal.x, static_cast<int16_t>(y)});
}

// Declared early because CalcEditIdle and CalcEditEnd call them, while the state they work on is
// defined further down with the preview.
bool WatchPreview();
void FreePreview();

void ClearLetters()
{
    gCalc.letterCount = 0;
    gCalc.letters[0] = 0;
}

}  // namespace

// ---- Entries

bool CalcEditBegin(const ExprRecord* record, ListHandle* candidates, const char* name, CalcDragFn drag)
{
    // An editor still open is closed without saving its buffer. If the allocation below then
    // fails, the state is left inactive.
    CalcEditEnd(nullptr);
    const uint32_t count = record ? record->tokenCount : 0;
    auto* cells = static_cast<CalcTokenCell*>(MemAlloc((count + kGrowCells) * sizeof(CalcTokenCell), 0));
    if (!cells)
        return false;
    gCalc = {};
    gCalc.active = true;
    gCalc.kind = record ? record->kind : kExprCalculation;
    // The pointer is kept, so the caller's handle must outlive the editing. The tokens and the
    // name are copied; a name over 255 characters is cut.
    gCalc.candidates = candidates;
    if (name)
        std::snprintf(gCalc.name, sizeof gCalc.name, "%s", name);
    gCalc.drag = drag;
    gCalc.cells = cells;
    gCalc.capacity = count + kGrowCells;
    for (uint32_t i = 0; i < count; ++i)
        cells[i] = {.token = record->tokens[i], .layout = nullptr, .line = 0, .x = 0, .y = 0};
    gCalc.count = count;
    gCalc.selStart = gCalc.selEnd = count;
    gCalc.status = kExprEmpty;
    gCalc.lineHeight = kStartLineHeight;
    gCalc.snapshotState = true;
    gCalc.lastWasSelection = true;
    gCalc.rebuildWanted = true;
    RefreshKeys();
    // Forces the first CalcEditGetKeyStates to report a change, even if RefreshKeys found all keys
    // as they were in the zeroed state.
    gCalc.keysChanged = true;
    return true;
}

// Closes the editor and, given a record, replaces the record's tokens with the buffer, adding
// missing closings. If memory runs out, the record ends up with no tokens.
void CalcEditEnd(ExprRecord* record)
{
    if (!gCalc.active)
        return;
    FreeLayouts(0, gCalc.count);
    FreePreview();
    MemFree(gCalc.snapshot);
    gCalc.snapshot = nullptr;
    if (record) {
        MemFree(record->tokens);
        record->kind = gCalc.kind;
        record->tokenCount = 0;
        // The extra byte makes the request non-zero for an empty buffer, so that null can be read
        // as a failure.
        record->tokens = static_cast<ExprToken*>(MemAlloc(gCalc.count * sizeof(ExprToken) + 1, 0));
        if (record->tokens) {
            for (uint32_t i = 0; i < gCalc.count; ++i)
                record->tokens[i] = gCalc.cells[i].token;
            record->tokenCount = gCalc.count;
            // Must run before the state is cleared, since kind and candidates are read from it.
            CalcCloseParens(record, CalcEditCandidates());
        }
    }
    MemFree(gCalc.cells);
    gCalc = {};
}

// The order matters: layout sets each cell's line, scrolling picks firstLine from those lines, and
// drawing and the caret rely on firstLine. The rectangle given is remembered for later redraws.
void CalcEditDraw(LayDrawContext* ctx, const IntRect* rect)
{
    if (!gCalc.active || !ctx)
        return;
    if (rect)
        gCalc.display = *rect;
    GdiEraseRect(ctx, gCalc.display);
    LayoutCells(ctx);
    Scroll();
    DrawCells(ctx);
    if (!HasCaret())
        return;
    gCalc.caretRect = CaretRect();
    if (gCalc.caretShown) {
        gCalc.caretShown = false;  // erased with the rectangle
        ToggleCaret(ctx);
    }
}

// To be called repeatedly while idle. It blinks the caret when a context is at hand, and its
// result tells the caller to build the result preview again.
bool CalcEditIdle(LayDrawContext* ctx)
{
    if (gCalc.active && HasCaret() && ctx && DeadlinePassed(gCalc.caretDeadline)) {
        ToggleCaret(ctx);
        SetDeadline(&gCalc.caretDeadline, kBlinkMs);
    }
    return gCalc.active && WatchPreview();
}

// The return value is not a success flag: it tells whether the preview is out of date, which holds
// until CalcEditBuildResult clears it.
bool CalcEditGetStatus(int32_t* status)
{
    *status = gCalc.status;
    return gCalc.rebuildWanted;
}

bool CalcEditGetKeyStates(bool keys[kCalcKeyCount], bool* menus)
{
    std::copy(gCalc.keys, gCalc.keys + kCalcKeyCount, keys);
    *menus = gCalc.menus;
    const bool changed = gCalc.keysChanged;
    // Reading clears the flag, so with two callers just the first would learn of a change.
    gCalc.keysChanged = false;
    return changed;
}

int32_t CalcEditGetKind()
{
    return gCalc.kind;
}

// The variable's drawing depends on the kind, so those layouts are dropped and built again at the
// next draw. Redrawing is left to the caller, as CalcEditMenuCommand does.
void CalcEditSetKind(int32_t kind)
{
    gCalc.kind = kind;
    for (uint32_t i = 0; i < gCalc.count; ++i)
        if (gCalc.cells[i].token == kExprVariable)
            FreeLayouts(i, i + 1);
    gCalc.rebuildWanted = true;
    RefreshKeys();
}

void CalcEditClick(IntPoint point, bool extend, LayDrawContext* ctx)
{
    if (!gCalc.active)
        return;
    const bool near = std::abs(point.x - gCalc.clickPoint.x) <= 4 && std::abs(point.y - gCalc.clickPoint.y) <= 4;
    // A second click within 4 pixels and 500 ms, with only a caret set, selects the number there.
    // The deadline is then zeroed so that a third click starts afresh.
    if (!extend && HasCaret() && gCalc.clickDeadline != 0 && !DeadlinePassed(gCalc.clickDeadline) && near) {
        gCalc.clickDeadline = 0;
        SelectNumber(ctx);
        Refresh(ctx);
        return;
    }
    gCalc.goalHeld = false;
    const uint32_t hit = HitIndex(point);
    // With extend the fixed end stays and only the other follows the click; without it both ends
    // meet at the hit.
    SetSelection(extend ? FixedEnd() : hit, hit, ctx);
    Deadline wait = 0;
    SetDeadline(&wait, kDragWaitMs);
    bool down = GdiMouseButtonDown();
    // Waits up to 250 ms for the button to come up. A release in that time makes it a plain click
    // and arms the double click; a longer hold becomes a drag, which does not arm it.
    while (down && !DeadlinePassed(wait))
        down = GdiMouseButtonDown();
    if (!down) {
        gCalc.clickPoint = point;
        SetDeadline(&gCalc.clickDeadline, kDoubleClickMs);
        Refresh(ctx);
        return;
    }
    // Taken once before the loop, so the selection grows from the same place even when the pointer
    // crosses it and the moving end changes sides.
    const uint32_t anchor = FixedEnd();
    while (GdiMouseButtonDown()) {
        if (gCalc.drag)
            gCalc.drag();
        IntPoint at = {};
        GdiCursorPos(&at);
        SetSelection(anchor, HitIndex(at), ctx);
    }
    Refresh(ctx);
}

void CalcEditNavigate(int32_t command, bool extend, LayDrawContext* ctx)
{
    if (!gCalc.active)
        return;
    // Moves other than Up and Down give up the held x, so the next vertical move starts from where
    // the caret then stands.
    if (command != kCalcUp && command != kCalcDown)
        gCalc.goalHeld = false;
    const uint32_t moving = MovingEnd();
    switch (command) {
    case kCalcLeft:
    case kCalcRight: {
        const bool right = command == kCalcRight;
        // The test for 0 matters because the index is unsigned: 0 - 1 would wrap to a huge value,
        // which SetSelection would clamp to the end of the buffer. Moving right past the end needs
        // no test, as the same clamp stops it.
        if (extend)
            SetSelection(FixedEnd(), right ? moving + 1 : (moving > 0 ? moving - 1 : 0), ctx);
        else if (!HasCaret())
            SetSelection(right ? gCalc.selEnd : gCalc.selStart, right ? gCalc.selEnd : gCalc.selStart, ctx);
        else
            SetSelection(right ? moving + 1 : (moving > 0 ? moving - 1 : 0), right ? moving + 1 : (moving > 0 ? moving - 1 : 0), ctx);
        break;
    }
    case kCalcUp:
    case kCalcDown:
        // Before the first draw the cells have no lines or widths, so a vertical move is ignored.
        if (gCalc.laidOut) {
            const uint32_t target = VerticalTarget(command == kCalcDown);
            SetSelection(extend ? FixedEnd() : target, target, ctx);
        }
        break;
    case kCalcDeleteBack:
    case kCalcDeleteForward:
        Delete(command == kCalcDeleteForward);
        break;
    case kCalcSelectAll:
        SetSelection(0, gCalc.count, ctx);
        break;
    case kCalcStart:
        SetSelection(extend ? FixedEnd() : 0, 0, ctx);
        break;
    case kCalcEnd:
        SetSelection(extend ? FixedEnd() : gCalc.count, gCalc.count, ctx);
        break;
    default:
        break;
    }
    // Runs for moves too, since which tokens fit depends on where the caret is.
    Refresh(ctx);
}

// Puts a token in place of the selection. Typed characters and menu choices both end up here, so
// the pairing of parentheses is handled in this one place.
void CalcEditInsertToken(ExprToken token, LayDrawContext* ctx)
{
    if (!gCalc.active)
        return;
    gCalc.rebuildWanted = true;
    // A token ends the word being typed; letters kept from before would otherwise join the next
    // name.
    ClearLetters();
    const uint32_t caret = gCalc.selStart;
    // Typing ")" in front of an existing one steps over it when nothing is left open, so the
    // closing that came with an opening is not doubled.
    if (token == kExprClose && HasCaret() && caret < gCalc.count && gCalc.cells[caret].token == kExprClose &&
        OpenBalance() <= 0) {
        SetSelection(caret + 1, caret + 1, ctx);
        Refresh(ctx);
        return;
    }
    // Room for the token and the closing parenthesis it may bring.
    if (!Reserve(gCalc.count - (gCalc.selEnd - gCalc.selStart) + 2)) {
        // Nothing has been removed yet, so a failed reservation leaves the buffer and selection as
        // they were.
        Refresh(ctx);
        return;
    }
    RemoveCells(gCalc.selStart, gCalc.selEnd);
    InsertCell(caret, token);
    gCalc.selStart = gCalc.selEnd = caret + 1;
    gCalc.startMoves = false;
    // An opening brings its own closing if nothing but closings follows the caret. In an empty
    // buffer "(" gives "()" with the caret between. In front of "2+3" none is added, which leaves
    // the user free to choose where the group ends.
    if (Opens(token) && OpenBalance() > 0) {
        bool onlyClosings = true;
        for (uint32_t i = caret + 1; i < gCalc.count && onlyClosings; ++i)
            onlyClosings = gCalc.cells[i].token == kExprClose;
        if (onlyClosings)
            InsertCell(caret + 1, kExprClose);
    }
    TakeSnapshot();
    Refresh(ctx);
}

// Returns true when a token was inserted. handled is also set when the letters so far fit several
// names, so the caller can tell a word in progress from an unused key.
bool CalcEditTypeChar(char c, LayDrawContext* ctx, bool* handled)
{
    *handled = false;
    if (!gCalc.active)
        return false;
    const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Tried only while no word is under way, so a letter inside a longer name is not taken for the
    // variable.
    if (gCalc.letterCount == 0 && TypeVariable(lower, ctx)) {
        *handled = true;
        return true;
    }
    if (std::isalpha(static_cast<unsigned char>(lower))) {
        // Letters beyond the twentieth are dropped, which keeps the count within the array.
        if (gCalc.letterCount < 20)
            gCalc.letters[gCalc.letterCount++] = lower;
        ExprToken match = MatchLetters();
        // When the letters fit no name, the newest one is tried as the start of a new word, first
        // as the variable and then as a name. A wrong letter thus does not block what is typed
        // after it.
        if (match == 0) {
            gCalc.letters[0] = lower;
            gCalc.letterCount = 1;
            if (TypeVariable(lower, ctx)) {
                *handled = true;
                return true;
            }
            match = MatchLetters();
        }
        if (match != 0 && match != kExprMenuItem) {
            CalcEditInsertToken(match, ctx);
            *handled = true;
            return true;
        }
        *handled = match == kExprMenuItem;
    }
    // Takes digits, points, parentheses and operators, and also the letters in the character list
    // that name a constant.
    if (TypeSingle(lower, ctx)) {
        *handled = true;
        return true;
    }
    return false;
}

void CalcEditSelectAll(LayDrawContext* ctx)
{
    CalcEditNavigate(kCalcSelectAll, false, ctx);
}

void CalcEditMarkStale()
{
    gCalc.rebuildWanted = true;
}

// One snapshot serves both directions: snapshotState chooses whether it counts for undo or for
// redo. With no active editor the caller's value is left untouched, so it should be set
// beforehand.
void CalcEditCanUndo(bool redo, bool* available)
{
    if (!gCalc.active)
        return;
    const bool undo = gCalc.snapshot != nullptr && gCalc.snapshotState;
    *available = redo ? !undo && gCalc.snapshot != nullptr : undo;
}

uint32_t CalcEditTokenCount()
{
    return gCalc.count;
}

ExprToken CalcEditTokenAt(uint32_t index)
{
    // Past the end this gives 0, which is also the token of the digit zero; callers should compare
    // the index with CalcEditTokenCount.
    return index < gCalc.count ? gCalc.cells[index].token : 0;
}

void CalcEditGetSelection(uint32_t* start, uint32_t* end)
{
    *start = gCalc.selStart;
    *end = gCalc.selEnd;
}

// Reads the handle through the pointer each time, so a list that the owner has replaced is picked
// up.
ListHandle CalcEditCandidates()
{
    return gCalc.candidates ? *gCalc.candidates : 0;
}

const char* CalcEditName()
{
    return gCalc.name;
}

uint32_t CalcEditErrorPosition()
{
    return gCalc.errorPosition;
}

// Appends one ")" per pass and compiles again until the status is no longer unclosed; "(2+(3"
// takes two passes. True means only that memory sufficed, as the record may still hold another
// error. On false the record has been emptied.
bool CalcCloseParens(ExprRecord* record, ListHandle candidates)
{
    int32_t status = ExprCompile(record, candidates, nullptr, nullptr, nullptr, nullptr);
    while (status == kExprUnclosed) {
        if (!MemReallocArray(&record->tokens, record->tokenCount + 1, true)) {
            MemFree(record->tokens);
            record->tokens = nullptr;
            record->tokenCount = 0;
            return false;
        }
        record->tokens[record->tokenCount++] = kExprClose;
        status = ExprCompile(record, candidates, nullptr, nullptr, nullptr, nullptr);
    }
    return true;
}

// ---- The result preview

namespace {

// Also the spare room in the preview's token array, so BuildPrefix and the allocation in
// CalcEditBuildResult must both use it.
constexpr uint32_t kPreviewClosings = 10;
constexpr uint16_t kEntryUnfinished = 31;  // " ...?"
constexpr uint16_t kEntryUndefined = 32;
constexpr uint16_t kEntryHeadings = 47;
constexpr int32_t kWatchMs = 500;

struct Preview {
    ExprToken* tokens;
    CompiledExpr compiled;
    ListHandle parents;
};

// Leaves the tokens array alone, since it is used again for each shorter prefix and freed by
// CalcEditBuildResult.
void FreeBuild(Preview* p)
{
    ExprFree(&p->compiled);
    ListFree(&p->parents);
}

// Builds the first n tokens, closing up to ten parentheses while unclosed.
int32_t BuildPrefix(Preview* p, uint32_t n)
{
    FreeBuild(p);
    for (uint32_t i = 0; i < n; ++i)
        p->tokens[i] = gCalc.cells[i].token;
    ExprRecord record = {.kind = gCalc.kind, .tokenCount = n, .tokens = p->tokens};
    const ListHandle candidates = CalcEditCandidates();
    int32_t status = ExprCompile(&record, candidates, nullptr, &p->compiled, &p->parents, nullptr);
    // The bound keeps the added closings inside the array. With more than ten open parentheses the
    // status stays unclosed and the caller goes on to a shorter prefix.
    while (status == kExprUnclosed && record.tokenCount < n + kPreviewClosings) {
        p->tokens[record.tokenCount++] = kExprClose;
        status = ExprCompile(&record, candidates, nullptr, &p->compiled, &p->parents, nullptr);
    }
    return status;
}

bool AppendTemplate(LayoutNode* row, std::string_view text)
{
    LayoutContext context = {.fontMap = nullptr, .placeholder = nullptr, .user = nullptr};
    LayoutNode* node = nullptr;
    if (LayParseTemplateN(&node, text.data(), text.size(), &context) > 1 || !node) {
        LayNodeFree(node);
        return false;
    }
    // From here the row owns the node, so on a later failure freeing the row is enough.
    LayAppendChild(row, node);
    return true;
}

// The function's name and "(x) = " by form.
bool AppendHead(LayoutNode* row)
{
    LayoutNode* name = LayNodeFromText(gCalc.name, std::strlen(gCalc.name), false);
    if (!name)
        return false;
    LayAppendChild(row, name);
    return AppendTemplate(row, ListString(kListCalculator, static_cast<uint16_t>(kEntryHeadings + gCalc.kind)));
}

bool AppendUnfinished(LayoutNode* row)
{
    const std::string_view text = ListString(kListCalculator, kEntryUnfinished);
    LayoutNode* node = LayNodeFromText(text.data(), text.size(), false);
    if (node)
        LayAppendChild(row, node);
    return node != nullptr;
}

// " = value unit" of the calculation, or " = undefined".
bool AppendValue(LayoutNode* row, const Preview& p)
{
    uint16_t count = 0;
    const uint32_t* entries = ListEntriesAndCount(p.parents, &count);
    double value = 0;
    // A formula can be well formed and still have no value for the present parents; the row then
    // says so in place of a number.
    if (!ExprEvaluate(&p.compiled, {entries, count}, &value))
        return AppendTemplate(row, ListString(kListCalculator, kEntryUndefined));
    LayoutNode* equals = LayNodeFromText(" = ", 3, false);
    // Both pieces are made before either joins the row, so if the second fails the first still has
    // to be freed here.
    LayoutNode* shown = equals ? ValueTextSlots(gCurrentSketch, value, -1) : nullptr;
    if (!shown) {
        LayNodeFree(equals);
        return false;
    }
    LayAppendChild(row, equals);
    LayAppendChild(row, shown);
    const CompiledExpr& c = p.compiled;
    // A mixed unit or none at all needs no suffix and counts as success.
    return c.mixed || (c.anglePower == 0 && c.distancePower == 0) ||
           LayBuildUnitSuffix(c.anglePower, c.distancePower, row, 0) != nullptr;
}

// A cheap sign of change: if a parent is recomputed its counter moves and so does the sum. The sum
// may wrap, which does no harm because it is compared for equality only.
uint32_t RecomputeSum(ListHandle parents)
{
    uint32_t sum = 0;
    uint16_t count = 0;
    const uint32_t* entries = ListEntriesAndCount(parents, &count);
    for (uint16_t i = 0; i < count; ++i)
        if (const SketchObject* o = ObjFromHandle(entries[i]))
            sum += o->recomputeCount;
    return sum;
}

// The watched parents live outside gCalc, so clearing that struct does not release them;
// FreePreview must do it.
ListHandle gPreviewParents = 0;
uint32_t gWatchSum = 0;
// Zero means that no preview is being watched.
Deadline gWatchDeadline = 0;

}  // namespace

// Builds the row that shows the formula as read so far, with its value where there is one, and
// hands it to the caller. Returns null for an inactive editor, an empty calculation or a failure;
// an empty function still shows its heading.
LayoutNode* CalcEditBuildResult()
{
    // Cleared at the start, so a build that fails is not repeated at each idle call but waits for
    // the next change.
    gCalc.rebuildWanted = false;
    FreePreview();
    const bool function = gCalc.kind != kExprCalculation;
    if (!gCalc.active || (gCalc.count == 0 && !function))
        return nullptr;
    Preview p = {.tokens = static_cast<ExprToken*>(MemAlloc((gCalc.count + kPreviewClosings) * sizeof(ExprToken) + 1, 0)),
                 .compiled = {}, .parents = 0};
    LayoutNode* row = p.tokens ? LayNodeNew(kLayRow, nullptr, 0) : nullptr;
    bool ok = row && (!function || AppendHead(row));
    int32_t status = gCalc.count == 0 ? kExprEmpty : BuildPrefix(&p, gCalc.count);
    const int32_t whole = gCalc.status;  // the buffer's own status, before closing
    // Takes tokens off the end until the rest compiles or one token is left, so an unfinished
    // formula still shows its readable beginning. The range test relies on the order of the status
    // constants.
    for (uint32_t n = gCalc.count; status >= kExprUnclosed && status <= kExprOutOfPlace && n > 1;)
        status = BuildPrefix(&p, --n);
    if (ok && status == kExprOk)
        ok = LayBuildExprTree(p.compiled.tokenCount - 1, row, gCalc.kind, p.parents, &p.compiled, 0, false) != nullptr;
    // The value appears only if the buffer compiled as typed. One that needed closings shows its
    // formula without a number.
    if (ok && !function && whole == kExprOk)
        ok = AppendValue(row, p);
    if (ok && (whole == kExprUnopened || whole == kExprIncomplete || whole == kExprOutOfPlace))
        ok = AppendUnfinished(row);
    if (ok && whole == kExprOk) {
        gPreviewParents = p.parents;
        // The list now belongs to the watch; zeroing it here keeps FreeBuild below from freeing
        // it.
        p.parents = 0;
        gWatchSum = RecomputeSum(gPreviewParents);
        SetDeadline(&gWatchDeadline, kWatchMs);
    }
    FreeBuild(&p);
    MemFree(p.tokens);
    if (!ok) {
        LayNodeFree(row);
        return nullptr;
    }
    return LayNodeNormalize(row, nullptr);
}

namespace {

// Looks for recomputed parents at most once per 500 ms. It returns early when a rebuild is already
// wanted, nothing is watched or the time is not yet up.
bool WatchPreview()
{
    if (gCalc.rebuildWanted || gWatchDeadline == 0 || !DeadlinePassed(gWatchDeadline))
        return gCalc.rebuildWanted;
    const uint32_t sum = RecomputeSum(gPreviewParents);
    SetDeadline(&gWatchDeadline, kWatchMs);
    if (sum != gWatchSum) {
        gWatchSum = sum;
        gCalc.rebuildWanted = true;
    }
    return gCalc.rebuildWanted;
}

// Zeroing the deadline is what stops WatchPreview from summing over the freed list.
void FreePreview()
{
    ListFree(&gPreviewParents);
    gWatchDeadline = 0;
}

}  // namespace

// ---- Popup menus

namespace {

// The item owns its layout until CalcEditFreeMenu.
struct CalcMenuItem {
    int32_t id;
    uint16_t code;  // the token inserted, or an item code
    LayoutNode* layout;
};

constexpr uint16_t kEntryNewParameter = 56;
constexpr uint16_t kEntryE = 57;
constexpr uint16_t kEntryForms = 51;
constexpr uint16_t kEntryVariableNames = 34;
constexpr uint16_t kEntryPixels = 2;
constexpr uint16_t kBuiltinsBeforeSeparator = kExprArctan + 1;
// 0 stands for a separator here, not for the digit token.
constexpr ExprToken kUnitMenuTokens[] = {kExprDistanceUnit, kExprDistanceUnit + 1, kExprDistanceUnit + 2, 0,
                                         kExprAngleUnit, kExprAngleUnit + 1};

ChunkArray* gMenuItems = nullptr;
int32_t gMenuType = kCalcMenuValues;  // New Parameter and y = f(x) share their code

// Shared by the builders of one menu. Once ok is false the later items are skipped, so a builder
// can list its items without testing each one.
struct MenuBuild {
    void* menu;
    int32_t* nextId;
    bool ok;
};

// Takes over the layout whatever happens: it is stored in the item or freed. A null layout counts
// as a failure of the whole menu.
void AddItem(MenuBuild* b, uint16_t code, LayoutNode* layout, bool checked = false)
{
    if (!b->ok) {
        LayNodeFree(layout);
        return;
    }
    // Asking for the index after the last one extends the array by an item.
    auto* item = layout ? static_cast<CalcMenuItem*>(ChunkArrayAt(gMenuItems, ChunkArrayLastIndex(gMenuItems) + 1))
                        : nullptr;
    if (!item) {
        LayNodeFree(layout);
        b->ok = false;
        return;
    }
    *item = {.id = (*b->nextId)++, .code = code, .layout = layout};
    AppendMenuItem(b->menu, item->id, checked ? kMenuItemChecked : kMenuItemPlain);
}

void AddSeparator(MenuBuild* b)
{
    if (b->ok)
        AppendMenuItem(b->menu, 0, kMenuItemSeparator);
}

LayoutNode* ListTextLayout(uint32_t list, uint16_t entry)
{
    return TextLayout(ListString(list, entry));
}

// Candidates of one sort: measurements (values) or functions.
void AddCandidates(MenuBuild* b, bool functions)
{
    const ListHandle list = CalcEditCandidates();
    uint16_t count = 0;
    ListCount(list, &count);
    for (uint16_t i = 0; i < count; ++i) {
        SketchObject* o = ObjFromHandle(ListGet(list, i));
        if (!o || KindIsA(o->kind, functions ? kKindFunction : kKindMeasurement) == false)
            continue;
        // The code holds the position in the whole candidate list, skipped entries included, so
        // the token inserted later finds the same object.
        const uint16_t code = static_cast<uint16_t>((functions ? kExprCall : kExprValue) + i);
        AddItem(b, code, LayBuildObjectLabel(o, nullptr, 0, 0));
    }
}

void BuildValues(MenuBuild* b)
{
    if (gCalc.kind != kExprCalculation) {
        AddItem(b, kExprVariable,
                gCalc.kind == kExprFormRofTheta
                    ? SymbolLayout("<!71>")
                    : ListTextLayout(kListCalculator, static_cast<uint16_t>(kEntryVariableNames + gCalc.kind)));
        AddSeparator(b);
    }
    AddCandidates(b, false);
    AddSeparator(b);
    AddItem(b, kCalcItemNewParameter, ListTextLayout(kListCalculator, kEntryNewParameter));
    AddSeparator(b);
    AddItem(b, kExprPi, SymbolLayout("<!70>"));
    AddItem(b, kExprE, ListTextLayout(kListCalculator, kEntryE));
}

void BuildFunctions(MenuBuild* b)
{
    AddCandidates(b, true);
    for (uint16_t k = 0; k < kExprBuiltinCount; ++k) {
        AddItem(b, static_cast<uint16_t>(kExprFunction + k), ListTextLayout(kListCalculator, k));
        if (k + 1 == kBuiltinsBeforeSeparator)
            AddSeparator(b);
    }
}

void BuildUnits(MenuBuild* b)
{
    // The separator in slot 3 has no word, so the later slots step back by one: slots 0 to 2 use
    // entries 2 to 4, and slots 4 and 5 use entries 5 and 6.
    for (uint16_t i = 0; i < std::size(kUnitMenuTokens); ++i) {
        if (kUnitMenuTokens[i] == 0)
            AddSeparator(b);
        else
            AddItem(b, kUnitMenuTokens[i], ListTextLayout(kListUnitWords, static_cast<uint16_t>(kEntryPixels + i - (i > 3))));
    }
}

void BuildEquation(MenuBuild* b)
{
    for (int32_t form = kExprFormYofX; form <= kExprFormThetaOfR; ++form) {
        // The form is added to a base code, and CalcEditMenuCommand subtracts the same base to get
        // it back. The present kind is shown checked.
        AddItem(b, static_cast<uint16_t>(kCalcItemForm + form),
                SymbolLayout(ListString(kListCalculator, static_cast<uint16_t>(kEntryForms + form)).data()),
                form == gCalc.kind);
        if (form == kExprFormXofY)
            AddSeparator(b);
    }
}

// Ids are handed out by the caller's counter and need not start at 0, so the item is searched for
// rather than indexed.
CalcMenuItem* ItemOf(int32_t id)
{
    for (int32_t i = 0; gMenuItems && i <= ChunkArrayLastIndex(gMenuItems); ++i) {
        auto* item = static_cast<CalcMenuItem*>(ChunkArrayAt(gMenuItems, i));
        if (item->id == id)
            return item;
    }
    return nullptr;
}

}  // namespace

bool CalcEditBuildMenu(void* menu, int32_t type, int32_t* nextId)
{
    // One menu's items exist at a time; ids from the menu built before no longer resolve after
    // this.
    CalcEditFreeMenu();
    gMenuItems = ChunkArrayNew(sizeof(CalcMenuItem), 32, 32, 0);
    MenuBuild b = {.menu = menu, .nextId = nextId, .ok = gMenuItems != nullptr};
    gMenuType = type;
    // Indexed by the menu type, so the order must follow the kCalcMenu constants; the assertion
    // below checks the length but not the order.
    static constexpr void (*kBuilders[])(MenuBuild*) = {BuildValues, BuildFunctions, BuildUnits, BuildEquation};
    static_assert(std::size(kBuilders) == kCalcMenuEquation + 1);
    if (b.ok && type >= kCalcMenuValues && type <= kCalcMenuEquation)
        kBuilders[type](&b);
    if (!b.ok)
        CalcEditFreeMenu();
    return b.ok;
}

// Gives the sketch object behind a menu item, or null for items such as constants and units that
// have none.
SketchObject* CalcEditMenuObject(int32_t id)
{
    const CalcMenuItem* item = ItemOf(id);
    if (!item || (ExprTokenClass(item->code) != kExprValue && ExprTokenClass(item->code) != kExprCall))
        return nullptr;
    return Candidate(item->code);
}

bool CalcEditMenuCommand(int32_t id, LayDrawContext* ctx)
{
    const CalcMenuItem* item = ItemOf(id);
    if (!item || !gCalc.active)
        return false;
    const uint16_t code = item->code;
    // The menu type is tested before the code, because one code value can mean a form here and
    // another item in the values menu.
    if (gMenuType == kCalcMenuEquation) {
        // Picking the form already in use changes nothing, and false says so.
        if (code - kCalcItemForm == gCalc.kind)
            return false;
        CalcEditSetKind(code - kCalcItemForm);
        Redraw(ctx);
        return true;
    }
    if (code == kCalcItemNewParameter) {
        // Gets the list's address rather than the handle, so that the new object can join the
        // candidates. A token of 0 means nothing was made, and the buffer stays as it is.
        const ExprToken token = gCalc.candidates ? CalcNewParameter(gCalc.candidates) : 0;
        if (token != 0)
            CalcEditInsertToken(token, ctx);
        return token != 0;
    }
    CalcEditInsertToken(code, ctx);
    return true;
}

void CalcEditFreeMenu()
{
    // The layouts are freed one by one before the array that holds their pointers.
    for (int32_t i = 0; gMenuItems && i <= ChunkArrayLastIndex(gMenuItems); ++i)
        LayNodeFree(static_cast<CalcMenuItem*>(ChunkArrayAt(gMenuItems, i))->layout);
    gMenuItems = ChunkArrayFree(gMenuItems);
}

// The layout stays the item's own: the caller must not free it or use it after the menu is freed
// or built again.
LayoutNode* CalcEditMenuItemLayout(int32_t id)
{
    const CalcMenuItem* item = ItemOf(id);
    return item ? item->layout : nullptr;
}
