// Copy writes the selection as a sketch fragment behind an 8-byte header that
// holds the copied objects' bounds; Paste reads the header back to place the
// pasted objects. A copy that fails leaves the clipboard as it was, and Cut
// deletes only what it has copied.
#include "core/interaction/clipboard_commands.h"

#include <algorithm>
#include <cstring>

#include "core/base/alert.h"
#include "core/base/memory.h"
#include "core/base/rect.h"
#include "core/base/stream.h"
#include "core/model/classes.h"
#include "core/interaction/paste.h"
#include "core/geometry/picture.h"
#include "core/model/hooks.h"
#include "core/interaction/tool_create.h"
#include "core/model/clipboard_platform.h"
#include "core/model/document.h"
#include "core/model/host_calls.h"
#include "core/model/motion_platform.h"
#include "core/model/object.h"
#include "core/model/sketch.h"
#include "core/text/layout_editor.h"
#include "core/model/styles.h"
#include "core/text/text_edit.h"

int32_t gPasteFormats[kPasteFormatCount] = {};

namespace {

constexpr int32_t kBucketPaste = 5;
constexpr int32_t kEntryPaste = 169;
constexpr int32_t kEntryPastePicture = 187;
constexpr int32_t kEntryPasteText = 188;
constexpr int32_t kExecutePaste = 54;
constexpr int32_t kPictureMargin = 10;
constexpr uint32_t kClipHeaderBytes = 8;

LayoutEditor* OpenEditor(const Sketch* sketch)
{
    return sketch ? sketch->textEditor : nullptr;
}

// The edited text's selection as markup and plain text onto the clipboard.
void EditorCopyOrCut(LayoutEditor* editor, bool cut)
{
    char* markup = nullptr;
    char* text = nullptr;
    int32_t markupBytes = 0;
    int32_t textBytes = 0;
    (cut ? LayEditCut : LayEditCopy)(editor, &markup, &markupBytes, &text, &textBytes);
    if (markup || text)
        ClipPutSketchBlock(markup, markupBytes, text, textBytes);
}

// The editor's own format when the clipboard has it, else plain text.
void EditorPaste(LayoutEditor* editor)
{
    const bool markup = gPasteFormats[kPasteEditor] != 0;
    char* block = nullptr;
    int32_t bytes = 0;
    if (ClipGetBlock(markup ? kClipBlockSketch : kClipBlockText, &block, &bytes) != kStatusOk) {
        HostBeep();
        gPasteFormats[markup ? kPasteEditor : kPasteText] = 0;
        kCoreHooks.markCommandsDirty(kBucketPaste);
        return;
    }
    LayEditPaste(editor, block, bytes, markup);
    MemFree(block);
}

// The selected objects' extent with a margin, within the window, together with
// the traces that show inside the window.
IntRect CopyRect(Sketch* sketch)
{
    IntRect rect;
    SkExtentSelected(&rect, false, true);
    RectInset(&rect, -kPictureMargin, -kPictureMargin);
    HostRefreshViewRect(sketch);
    RectIntersect(sketch->window, &rect);
    IntRect traces = sketch->traceRect;
    if (RectIntersect(sketch->window, &traces))
        RectUnion(traces, &rect);
    return rect;
}

SketchObject* LonePicture(const Sketch* sketch)
{
    SketchObject* only = sketch->selection;
    return only->objClass == kClassPicture && !only->detail->nextSelected ? only : nullptr;
}

// Every page of every open document: -1 for the copied-from sketch, else 0,
// and each page's view key, so that pastes know where they land.
void MarkPagesForPaste(Document* document, Sketch*, void* copiedFrom)
{
    for (int32_t i = 0; Sketch* page = GetPage(document, i); ++i) {
        page->isCurrentMark = page == copiedFrom ? -1 : 0;
        page->viewKey = SkViewPositionKey(page);
    }
}

void PutRectHeader(uint8_t* header, const IntRect& rect)
{
    const int16_t edges[] = {rect.left, rect.top, rect.right, rect.bottom};
    for (size_t i = 0; i < std::size(edges); ++i)
        StreamPutU16(header + 2 * i, static_cast<uint16_t>(edges[i]));
}

IntRect GetRectHeader(const uint8_t* header)
{
    const auto edge = [header](int i) { return static_cast<int16_t>(StreamGetU16(header + 2 * i)); };
    return {.left = edge(0), .top = edge(1), .right = edge(2), .bottom = edge(3)};
}

// True when the selection went to the clipboard; the edited text's selection
// goes instead while an editor is open.
bool CopyOrCut(bool cut)
{
    if (LayoutEditor* editor = OpenEditor(gFrontSketch)) {
        EditorCopyOrCut(editor, cut);
        return false;
    }
    Sketch* sketch = gCurrentSketch;
    if (!sketch || !sketch->selection)
        return false;
    IntRect rect = CopyRect(sketch);
    SketchObject* picture = LonePicture(sketch);
    uint8_t* data = nullptr;
    uint32_t length = 0;
    if (!picture) {
        const StatusCode status = ToolCopySelectionAsDocument(cut, &data, &length, nullptr);
        if (status) {
            ReportAlert(status, 1);
            return false;
        }
    }
    ForEachOpenSketch(MarkPagesForPaste, sketch);
    uint8_t header[kClipHeaderBytes];
    PutRectHeader(header, rect);
    PutClipboard(data && !RectIsEmpty(rect), &rect, picture, nullptr, 0, nullptr, 0, data, length, header,
                 sizeof header);
    return true;
}

void PasteFromClipboard()
{
    if (!gPasteFormats[kPasteFragment]) {
        if (gPasteFormats[kPastePicture])
            PictureCreateFromClipboard();
        return;
    }
    uint8_t header[kClipHeaderBytes];
    uint32_t length = 0;
    uint8_t* block = GetClipboardScript(&length, header, sizeof header);
    if (!block) {
        HostBeep();
        return;
    }
    const StatusCode status = PasteFragment(block, length, GetRectHeader(header));
    if (status)
        ReportAlert(status, 1);
}

}  // namespace

void CoreSetPasteFormats(int32_t fragment, int32_t text, int32_t editorFormat, int32_t picture)
{
    const int32_t formats[kPasteFormatCount] = {fragment, text, editorFormat, picture};
    if (std::equal(std::begin(formats), std::end(formats), gPasteFormats))
        return;
    std::copy(std::begin(formats), std::end(formats), gPasteFormats);
    kCoreHooks.markCommandsDirty(kBucketPaste);
}

bool PasteUpdate(const void*, int32_t, int32_t* text, int32_t* state, int32_t* execute, int32_t* argument)
{
    *text = kEntryPaste;
    *state = 0;
    *execute = kExecutePaste;
    *argument = 0;
    // With no front sketch Paste does nothing, so it is not offered.
    if (!gFrontSketch)
        return false;
    if (OpenEditor(gFrontSketch)) {
        if (!gPasteFormats[kPasteText] && !gPasteFormats[kPasteEditor])
            return false;
        *text = kEntryPasteText;
        return true;
    }
    if (gPasteFormats[kPasteFragment])
        return true;
    if (!gPasteFormats[kPastePicture])
        return false;
    *text = kEntryPastePicture;
    return true;
}

void CopyCommand()
{
    CopyOrCut(false);
}

void CutCommand()
{
    if (CopyOrCut(true))
        kCoreHooks.deleteSelection();
}

void PasteCommand()
{
    if (!gFrontSketch)
        return;
    if (LayoutEditor* editor = OpenEditor(gFrontSketch))
        EditorPaste(editor);
    else
        PasteFromClipboard();
}

void ClearCommand()
{
    if (LayoutEditor* editor = OpenEditor(gFrontSketch))
        LayEditDeleteSelection(editor);
    else
        kCoreHooks.deleteSelection();
}

// The edited text's colour, else that of the caption being edited.
static int32_t EditedTextColor()
{
    TextStyle style{};
    const int32_t rgb = TextEditGetStyle(&style) ? StyleColorToRGB(style) : kStyleNoColor;
    if (rgb != kStyleNoColor || !gTextEditObject)
        return rgb == kStyleNoColor ? 0 : rgb;
    return gTextEditObject->color;
}

void ColorOtherCommand(int32_t flag)
{
    int32_t color = 0;
    if (OpenEditor(gFrontSketch)) {
        color = EditedTextColor();
    } else {
        const Sketch* sketch = gCurrentSketch;
        if (!sketch || !sketch->selection)
            return;
        color = sketch->selection->color;
    }
    if (RunColorPicker(&color))
        TextEditSetColor(color, flag);
}
