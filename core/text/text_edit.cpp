// In-place editing: the glue between the layout editor and the sketch.
//
// Ownership: the editor works on a clone of the caption's tree; the caption's
// own tree is untouched until the edit ends. At the end the edited tree goes
// to exactly one place (the caption, or an undo step that swaps it in) or is
// freed once when the edit leaves the caption as it was.
#include "core/text/text_edit.h"

#include <algorithm>

#include "core/model/sketch_listeners.h"
#include "core/model/classes.h"
#include "core/model/document.h"
#include "core/model/hooks.h"
#include "core/model/motion_platform.h"
#include "core/model/motion_tick.h"
#include "core/model/object.h"
#include "core/model/object_list.h"
#include "core/model/selection.h"
#include "core/model/sketch.h"
#include "core/text/text_style.h"
#include "core/model/ui_metrics.h"
#include "core/model/undo.h"
#include "core/text/captions.h"
#include "core/text/editor_platform.h"
#include "core/text/layout_edit.h"
#include "core/text/layout_editor.h"
#include "core/text/text_objects.h"
#include "core/model/motion_state.h"

// The open edit is held both here and in sketch->textEditor; TextEditBegin sets the pair and
// TextEditEnd clears it. While this is non-null, style and colour changes go to the editor's text,
// otherwise to the objects selected in the front sketch.
LayoutEditor* gTextEditor = nullptr;
SketchObject* gTextEditObject = nullptr;
// Meaningful only while gTextEditObject is set: CommitCaption reads it to choose between recording
// a construction and recording a text change. TextEditEnd leaves the old value standing.
bool gTextEditIsNew = false;
// One listener serves every edit, so the previous edit must have removed it before TextEditBegin
// adds it again.
static SkListener gTextEditListener{};

static constexpr int32_t kCategoryCaption = 1;
static constexpr int16_t kNameCaption = 54;  // string list 0
static constexpr int32_t kFrameX = 5, kFrameY = 3;
static constexpr int32_t kCaretRoom = 5;

enum : int32_t {
    kBucketPaste = 5,
    kBucketUndo = 6,
    kBucketTextStyle = 14,
};

static IntRect Grown(const IntRect& box, int32_t dx, int32_t dy)
{
    return {Clamp16(box.left - dx), Clamp16(box.top - dy), Clamp16(box.right + dx), Clamp16(box.bottom + dy)};
}

void TextObjectEditBox(const SketchObject* object, IntRect* box)
{
    *box = object->bounds;
}

// The box of the tree at the box's corner: width and overhang across, ascent and descent down.
static void FitEditorBox(IntRect* box, const LayoutNode* root, int32_t extra)
{
    // The corner stays fixed and only the far edges move. With left 100, width 40, overhang 3 and
    // extra 1, right becomes 144.
    box->right = Clamp16(box->left + root->width + root->overhang + extra);
    box->bottom = Clamp16(box->top + root->ascent + root->descent);
}

static IntPoint EditMargins(const SketchObject* object)
{
    if (object->objClass == kClassText)
        return {Clamp16(gUIMetrics.captionMarginX), Clamp16(gUIMetrics.captionMarginY)};
    return {Clamp16(gUIMetrics.valueMarginX), Clamp16(gUIMetrics.valueMarginY)};
}

StatusCode TextEditBegin(SketchObject* object, bool isNew)
{
    Sketch* sketch = gCurrentSketch;
    // Beginning again on the caption already being edited keeps the running edit and its clone,
    // and isNew is ignored.
    if (sketch->textEditor && gTextEditObject == object)
        return kStatusOk;
    // A different edit has to finish before the globals below are overwritten, because TextEditEnd
    // finds its caption and the new-caption flag through them.
    if (sketch->textEditor)
        LayEditFree(sketch->textEditor, 1);
    LayoutNode* clone = LayNodeCopy(TextData(object)->root);
    if (!clone)
        return kStatusNoMemory;
    IntRect box{};
    TextObjectEditBox(object, &box);
    LayDrawContext ctx = {.port = nullptr, .style = TextData(object)->style, .x = 0, .y = 0};
    // The caret supplies the port that layout needs. Once this succeeds, each way out must be
    // matched by GdiEndCaret: the failure path below calls it, and TextEditEnd does so for a
    // finished edit.
    if (StatusCode status = GdiBeginCaret(&ctx.port)) {
        LayNodeFree(clone);
        return status;
    }
    // Layout must precede FitEditorBox, which reads the root's width, overhang, ascent and
    // descent.
    LayNodeLayout(clone, &ctx);
    IntPoint margin = EditMargins(object);
    // Moves the corner inward from the object's bounds by its margins; right and bottom are then
    // replaced by the measured text size.
    box.left = Clamp16(box.left + margin.x);
    box.top = Clamp16(box.top + margin.y);
    FitEditorBox(&box, clone, 0);
    LayEditCallbacks callbacks = {.tick = TextEditTick, .change = TextEditChanged, .user = nullptr,
                                  .styleReport = TextEditStyleReport, .close = TextEditEnd};
    gTextEditObject = object;
    gTextEditIsNew = isNew;
    LayoutEditor* editor = LayEditNew(clone, &ctx, box, 0, callbacks);
    // Without an editor the clone still belongs to this function, so it is freed here along with
    // the caret. On success editor->root holds it until TextEditEnd takes it back.
    if (!editor) {
        LayNodeFree(clone);
        GdiEndCaret();
        gTextEditObject = nullptr;
        return kStatusInternal;
    }
    SelClear();
    gModeFlags |= kModeTextEditing;
    sketch->textEditor = editor;
    gTextEditor = editor;
    SkListenerAdd(&gTextEditListener, TextEditRedraw, sketch, nullptr);
    SkInvalidateRect(&box);
    // The caption still holds its old tree, which would otherwise be drawn as well as the editor's
    // text. TextEditEnd shows it again.
    SetObjectHidden(object, kVisHiddenByProgram, false);
    SkStartMotion(sketch);
    kCoreHooks.markCommandsDirty(kBucketUndo);
    kCoreHooks.markCommandsDirty(kBucketPaste);
    if (sketch->prefs.textPaletteOnEdit)
        kCoreHooks.toggleTextPalette(1);
    return kStatusOk;
}

// The caption takes the tree; its old one is freed.
static void PutTree(SketchObject* object, LayoutNode* tree)
{
    TextClassData* data = TextData(object);
    // The old tree is freed before the new one is stored, so tree must never be the caption's
    // current root.
    LayNodeFree(data->root);
    data->root = tree;
    LayMarkSubtreeDirty(tree);
}

// A new caption with text: its construction becomes the undo step. When the
// step cannot be recorded the caption stays, so the text is not lost.
static void CommitNewCaption(SketchObject* object, LayoutNode* tree)
{
    // The text goes in before the step is recorded, so the construction is recorded with the
    // caption already complete.
    PutTree(object, tree);
    const UndoDescriptor descriptor = {.verb = kUndoVerbConstruct, .name = kNameCaption, .hidden = 0,
                                       .text = nullptr};
    UndoRecordSingle(descriptor, object, false);
}

// The object's style follows the style common to the whole text.
static void TakeTextStyle(SketchObject* object)
{
    TextClassData* data = TextData(object);
    TextObjectFitBox(object);
    LayDrawContext ctx = {.port = nullptr, .style = data->style, .x = 0, .y = 0};
    TextStyle common{};
    // Measures the whole text, from 0 to charCount, so the tree must already be in data->root. If
    // the common style yields no colour, the object keeps its own.
    LayRangeStyle(&data->root, &ctx, 0, data->root->charCount, &common);
    TextStyleOverride(&data->style, common);
    TextStyleOverride(&object->detail->style, common);
    int32_t rgb = StyleColorToRGB(common);
    if (rgb != kStyleNoColor)
        object->color = rgb;
    SelAdd(object);
}

// What committing does with the edited tree; answers the caption when it stays.
static SketchObject* CommitCaption(SketchObject* object, LayoutNode* tree)
{
    // Read first, because each branch below either frees the tree or gives it away. A null answer
    // means the caption is gone and the caller must not touch it.
    bool empty = tree->charCount == 0;
    if (gTextEditIsNew && empty) {
        LayNodeFree(tree);
        DeleteObject(object, ObjIsListed(object), true);
        kCoreHooks.markCommandsDirty(kBucketUndo);
        return nullptr;
    }
    if (gTextEditIsNew) {
        CommitNewCaption(object, tree);
    } else if (empty) {
        // Only the emptied clone is freed; the caption keeps its original text while it is deleted
        // through the selection. If it is still listed afterwards, it is returned and shown with
        // that text.
        LayNodeFree(tree);
        SetObjectHidden(object, kVisShown, false);
        SelAdd(object);
        kCoreHooks.analyzeSelection();
        kCoreHooks.deleteSelection();
        return ObjIsListed(object) ? object : nullptr;
    } else {
        CaptionRecordTextUndo(object, tree);
    }
    TakeTextStyle(object);
    return object;
}

void TextEditEnd(LayoutEditor* editor, int32_t commit)
{
    Sketch* sketch = gCurrentSketch;
    SketchObject* object = gTextEditObject;
    // The listener goes before editor->root is cleared: sketch->textEditor is still set at that
    // point, and TextEditRedraw would draw an editor without a tree.
    SkListenerRemove(&gTextEditListener);
    kCoreHooks.markCommandsDirty(kBucketPaste);
    HostShowSymbolBar(0);
    gModeFlags &= ~static_cast<uint32_t>(kModeTextEditing);
    SkInvalidateRect(&editor->box);
    LayoutNode* tree = editor->root;
    // Detaching the root makes this function the tree's sole owner, so it is either passed to
    // CommitCaption or freed below, not both.
    editor->root = nullptr;
    if (object)
        SkInvalidateObject(object);
    // Objects of other text categories drop the edited tree even when commit is set.
    if (object && commit && kClassTable[object->objClass].textCategory == kCategoryCaption) {
        LayNodeLayout(tree, &editor->ctx);
        object = CommitCaption(object, tree);
        kCoreHooks.markCommandsDirty(kBucketTextStyle);
    } else {
        LayNodeFree(tree);
    }
    // The frame lies outside the box invalidated above. A box spanning 100 to 140 across and 50 to
    // 62 down has its frame at 95 to 145 and 47 to 65.
    IntRect frame = Grown(editor->box, kFrameX, kFrameY);
    SkInvalidateRect(&frame);
    sketch->textEditor = nullptr;
    if (object)
        SetObjectHidden(object, kVisShown, false);
    gTextEditor = nullptr;
    gTextEditObject = nullptr;
    // Comes last because the layout before the commit still uses the editor's drawing context.
    GdiEndCaret();
}

void TextEditRedraw(SkListener*, const IntRect&, GraphicsPort* port)
{
    Sketch* sketch = gCurrentSketch;
    LayoutEditor* editor = sketch ? sketch->textEditor : nullptr;
    if (!editor)
        return;
    GraphicsPort* got = GdiGetDrawDC(sketch, port);
    // The drawing port goes into a copy, so the editor's own context keeps its port.
    LayDrawContext ctx = editor->ctx;
    ctx.port = got;
    IntRect frame = Grown(editor->box, kFrameX, kFrameY);
    GdiEraseRect(&ctx, frame);
    GdiFrameRect(&ctx, frame);
    LayEditDraw(editor);
    GdiReleaseDrawDC(sketch, port, got);
}

void TextEditChanged(LayoutEditor* editor, void*)
{
    SketchScope scope(gFrontSketch ? gFrontSketch : gCurrentSketch);
    // Invalidated both before and after refitting: if right shrinks from 144 to 131, the strip
    // between them must be repainted too.
    SkInvalidateRect(&editor->box);
    FitEditorBox(&editor->box, editor->root, 1);
    SkInvalidateRect(&editor->box);
    FlushSketchWindow(false);
}

void TextEditTick()
{
    // A copy is needed here, since a reference would follow the recomputed rectangle and the
    // comparison would never find a change.
    IntRect before = gCurrentSketch->pageRect;
    SkComputePageRect(false);
    const IntRect& after = gCurrentSketch->pageRect;
    if (before.left != after.left || before.top != after.top || before.right != after.right ||
        before.bottom != after.bottom)
        FlushSketchWindow(false);
}

void TextEditStyleReport(LayoutEditor*, const TextStyle& style)
{
    kCoreHooks.markCommandsDirty(kBucketTextStyle);
    const int32_t rgb = StyleColorToRGB(style);
    const ColorRef color = static_cast<ColorRef>(rgb);
    // A null choice reports that the style has no single colour; the cast value is then unused.
    ColorSetMenuChoice(rgb == kStyleNoColor ? nullptr : &color);
}

int32_t TextEditGetStyle(TextStyle* style)
{
    if (gTextEditor) {
        LayEditStyleAtSelection(gTextEditor, style);
        return 1;
    }
    // With no editor and nothing selected the answer is 0 and style is left untouched.
    if (!gFrontSketch || !gFrontSketch->selection)
        return 0;
    return kCoreHooks.selectionStyle(style);
}

void TextEditApplyStyle(const TextStyle& style, int32_t sizeStep, int32_t flags)
{
    if (gTextEditor) {
        // During an edit sizeStep and flags play no part; they apply only to selected objects.
        LayEditApplyStyle(gTextEditor, style);
    } else if (gFrontSketch) {
        SketchScope scope(gFrontSketch);
        SkApplyTextStyle(style, sizeStep, flags != 0);
    }
    SetDocumentModified(static_cast<Document*>(gFrontDocument), 1);
}

int32_t TextEditSetStyleField(int32_t index, int16_t value, int32_t flags)
{
    TextStyle current{};
    if (!TextEditGetStyle(&current))
        return 0;
    // Starts blank, so only what the toggle writes is applied and the other fields of current are
    // not passed on.
    TextStyle change{};
    TextStyleToggleField(current, &change, index, value);
    TextEditApplyStyle(change, 0, flags);
    return 1;
}

void TextEditSetColor(int32_t rgb, int32_t objectsOnly)
{
    if (gTextEditor) {
        TextStyle change{};
        StyleColorFromRGB(rgb, &change);
        LayEditApplyStyle(gTextEditor, change);
    } else if (gFrontSketch) {
        SketchScope scope(gFrontSketch);
        SelSetColor(rgb, objectsOnly != 0);
    }
    SetDocumentModified(static_cast<Document*>(gFrontDocument), 1);
}

// How far the window moves so that [low, high] shows in [first, last]; a move
// towards high never hides low.
static int32_t ScrollShift(int32_t low, int32_t high, int32_t first, int32_t last)
{
    if (low < first)
        return low - first;
    // For a window of 0 to 200, the range 190 to 220 shifts by 20. The range 50 to 300 would need
    // 100 but shifts by 50, which puts its low end on the window's edge.
    if (high > last)
        return std::min(high - last, low - first);
    return 0;
}

void TextEditScrollToCaret()
{
    LayoutEditor* editor = gTextEditor;
    // A selected range is not followed; scrolling happens only when the selection is a bare caret.
    if (!editor || editor->selStart != editor->selEnd)
        return;
    int32_t left = std::min(editor->caretTop.x, editor->caretBottom.x) - kCaretRoom;
    int32_t right = std::max(editor->caretTop.x, editor->caretBottom.x) + kCaretRoom;
    int32_t top = std::min(editor->caretTop.y, editor->caretBottom.y) - kCaretRoom;
    int32_t bottom = std::max(editor->caretTop.y, editor->caretBottom.y) + kCaretRoom;
    const IntRect& window = gCurrentSketch->window;
    int32_t dx = ScrollShift(left, right, window.left, window.right);
    int32_t dy = ScrollShift(top, bottom, window.top, window.bottom);
    // The shift is added to the window's current corner. A caret at x 198 in a window ending at
    // 200 reaches 203 with its room, so the origin moves right by 3.
    if (dx || dy)
        SetSketchScrollOrigin({Clamp16(window.left + dx), Clamp16(window.top + dy)});
}
