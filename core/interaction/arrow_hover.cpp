// The hover step of the mouse state machine: between presses, the cursor kind
// and the status-line hint for what lies under the pointer, and the object
// tip whose text names the hovered object.
#include <cstring>

#include "core/base/memory.h"
#include "core/base/strings.h"
#include "core/geometry/axis.h"
#include "core/interaction/arrow_internal.h"
#include "core/interaction/buttons.h"
#include "core/interaction/current_tool.h"
#include "core/interaction/hit.h"
#include "core/interaction/motion.h"
#include "core/interaction/selection_analysis.h"
#include "core/interaction/status_tips.h"
#include "core/model/kind_table.h"
#include "core/model/kinds.h"
#include "core/model/object.h"
#include "core/model/selection.h"
#include "core/model/sketch.h"
#include "core/text/labels.h"
#include "core/text/layout_editor.h"
#include "core/text/text_edit.h"

namespace {

constexpr uint16_t kHintList = 16;

// Hints of list 16 by index.
enum : uint16_t {
    kHintStretch = 2,
    kHintPerform = 3,
    kHintScrollReady = 14,
    kHintTextEditable = 13,
    kHintLabelPane = 16,
    kHintStopEditing = 17,
    kHintFixedText = 18,
    kHintSelectObject = 19,
    kHintDeselectObject = 20,
    kHintSelectNext = 21,
    kHintDeselectNext = 22,
    kHintIntersection = 23,
    kHintStop = 24,
    kHintResizePicture = 39,
    kHintRescale = 40,
};

constexpr uint32_t kTipBytes = 256;

// The cursor kind is only stored here, while the hint goes to the status line at once.
void Show(int32_t cursor, uint16_t hint)
{
    gCursorKind = cursor;
    TipShowHint(kHintList, hint);
}

// The key of the tip: whatever its text depends on.
uint32_t TipKey(const SketchObject* object, bool selectedDiffers, bool intersection)
{
    // A key that stays the same stands for a text that stays the same, so the flags and the
    // selection count are mixed in with the handle. The flags take bits 0 to 2: a selected object
    // under a different hit with its label shown gives 1 | 4 = 5.
    uint32_t h = object->handle * 2654435761u;
    h ^= (selectedDiffers ? 1u : 0u) | (intersection ? 2u : 0u) | (object->labelShown ? 4u : 0u);
    return h ^ (gCurrentSketch->selectionCount * 40503u);
}

// What LoadObjectTip needs later, since the provider passes it no arguments of the hover. The
// object is held by handle, so one deleted in the meantime is found to be gone instead of being
// followed.
struct HoverTip {
    uint32_t object;
    bool selectedDiffers;
    bool intersection;
};
HoverTip gHoverTip;

// Without another selected object under the pointer, the deselect hint needs the object to be the
// whole selection: first in the list with none after it. If it is one of three selected objects,
// the select hint is shown. With another one there, the two "next" hints apply.
uint16_t TipTemplate(const SketchObject* object)
{
    if (gHoverTip.intersection)
        return kHintIntersection;
    const bool selected = SelIsSelected(object);
    if (!gHoverTip.selectedDiffers)
        return selected && gCurrentSketch->selection == object && object->detail->nextSelected == nullptr
                   ? kHintDeselectObject
                   : kHintSelectObject;
    return selected ? kHintDeselectNext : kHintSelectNext;
}

// Appends text to the buffer of kTipBytes, keeping the terminator.
void Append(char* buffer, size_t* used, std::string_view text)
{
    // One byte is kept for the terminator, so text that does not fit is cut. With 250 bytes used,
    // 255 - 250 leaves room for 5 more.
    const size_t room = kTipBytes - 1 - *used;
    const size_t n = text.size() < room ? text.size() : room;
    std::memcpy(buffer + *used, text.data(), n);
    *used += n;
    buffer[*used] = 0;
}

// Expands ^A (label), ^B (kind name) and ^C (the selection's kind name);
// false when the selection cannot be named.
bool Expand(SketchObject* object, std::string_view pattern, char* buffer)
{
    size_t used = 0;
    buffer[0] = 0;
    for (size_t i = 0; i < pattern.size(); ++i) {
        // A caret at the very end has no code after it and is copied as it stands.
        if (pattern[i] != '^' || i + 1 == pattern.size()) {
            Append(buffer, &used, pattern.substr(i, 1));
            continue;
        }
        const char code = pattern[++i];
        if (code == 'A') {
            // An object whose label state is 1 or less adds nothing, and the rest of the pattern
            // still expands.
            if (LabelGetState(object) > 1) {
                int32_t length = 0;
                const char* label = GetObjectLabel(object, 0, &length);
                if (label)
                    Append(buffer, &used, std::string_view(label, static_cast<size_t>(length)));
            }
        } else if (code == 'B') {
            // List 0 holds three strings for each kind, counted from kind 1: kind 1 starts at
            // index 0, kind 2 at index 3.
            Append(buffer, &used, ListString(0, static_cast<uint16_t>(3 * object->kind - 3)));
        } else if (code == 'C') {
            int32_t kind = 0;
            bool plural = false;
            if (!CmdSelectionKindIfCurrent(&kind, &plural))
                return false;
            // The plural follows the singular: for kind 2 the singular is at 6 - 3 = 3 and the
            // plural at 6 - 2 = 4.
            Append(buffer, &used, ListString(0, static_cast<uint16_t>(3 * kind - (plural ? 2 : 3))));
        } else {
            // An unknown code is copied together with its caret; i already points at the code,
            // hence i - 1.
            Append(buffer, &used, pattern.substr(i - 1, 2));
        }
    }
    return true;
}

// Hands out a text only when it is complete. On each failure text stays null and the buffer is
// freed here; on success the buffer is left to whoever asked for it.
void LoadObjectTip(char** text, const StatusTipProvider*)
{
    *text = nullptr;
    SketchObject* object = ArrowObject(gHoverTip.object);
    if (!object || !gCurrentSketch)
        return;
    char* buffer = static_cast<char*>(MemAlloc(kTipBytes, 0));
    if (!buffer)
        return;
    if (!Expand(object, ListString(kHintList, TipTemplate(object)), buffer)) {
        MemFree(buffer);
        return;
    }
    *text = buffer;
}

bool IsHorizontal(const SketchObject* axis)
{
    // Goes by the bounds alone; equal width and height count as horizontal.
    return axis->bounds.right - axis->bounds.left >= axis->bounds.bottom - axis->bounds.top;
}

void ArrowHover(IntPoint point)
{
    SketchObject* top = nullptr;
    uint8_t flags = 0;
    SketchObject* object = HitFindObject(point, &top, false, &flags);
    if (!object) {
        // Over empty ground the tip describes the selection instead of an object.
        gCursorKind = kCursorArrow;
        CmdShowSelectionTip();
    } else if (flags & kHitPlotEnd) {
        Show(kCursorStretch, kHintStretch);
    } else if (flags & kHitPictureHandle) {
        Show(kCursorArrow, kHintResizePicture);
    } else if (flags & kHitButtonFace) {
        Show(kCursorOverButton, ButtonIsRunning(object) ? kHintStop : kHintPerform);
    } else if (flags == kHitLabel) {
        // Here the label must be the only flag, unlike the bit tests above; a label hit combined
        // with another flag falls through to the object tip. The cursor value also serves as the
        // hint's index.
        Show(kCursorOverLabel, kCursorOverLabel);
    } else if (flags == kHitAxisNumber) {
        // Without a unit point the numbers cannot be dragged, so the pointer is treated as if over
        // nothing.
        if (AxisUnitPointOf(object, nullptr)) {
            Show(IsHorizontal(object) ? kCursorRescaleX : kCursorRescaleY, kHintRescale);
        } else {
            gCursorKind = kCursorArrow;
            CmdShowSelectionTip();
        }
    } else {
        gCursorKind = kCursorOverObject;
        ArrowSetHoverTip(object, top && top != object, (flags & kHitIntersection) != 0);
    }
}

// The text tool's hover by the object's text category.
void TextHover(IntPoint point)
{
    // Labels are asked first, as in ArrowTextToolPress, so that the hint agrees with what a press
    // would do.
    if (HitFindLabel(point)) {
        Show(kCursorOverLabel, kCursorOverLabel);
        return;
    }
    uint8_t flags = 0;
    SketchObject* object = HitFindObject(point, nullptr, true, &flags);
    // A label or axis number does not count as its object here, so the category becomes 4 and the
    // default cursor shows.
    if (object && (flags & (kHitLabel | kHitAxisNumber)))
        object = nullptr;
    const int32_t category = object ? ClassRow(object->objClass).textCategory : 4;
    switch (category) {
    case 0: Show(kCursorTextLabel, kCursorTextLabel); break;
    case 1:
        if (KindIsA(object->kind, kKindAnalyticMeasure) || KindIsA(object->kind, kKindMergedText))
            Show(kCursorText, kHintFixedText);
        else
            Show(kCursorTextEdit, kHintTextEditable);
        break;
    case 2:
        if (KindIsA(object->kind, kKindMeasurement) || KindIsA(object->kind, kKindFunction))
            Show(kCursorTextEdit, kHintLabelPane);
        else
            Show(kCursorText, kHintFixedText);
        break;
    case 3: Show(kCursorTextEdit, kHintLabelPane); break;
    // These categories leave the cursor and hint of the previous step in place.
    case 5:
    case 6: break;
    default: Show(kCursorText, kCursorText); break;
    }
}

}  // namespace

void ArrowSetHoverTip(const SketchObject* object, bool selectedDiffers, bool intersection)
{
    // The record is filled before the provider is installed, because LoadObjectTip reads it.
    gHoverTip = {.object = object->handle, .selectedDiffers = selectedDiffers, .intersection = intersection};
    const StatusTipProvider provider = {.callback = LoadObjectTip,
                                        .key = TipKey(object, selectedDiffers, intersection)};
    TipSetProvider(&provider, false);
}

bool ArrowInEditorBox(IntPoint point)
{
    if (!gTextEditor)
        return false;
    IntRect box = gTextEditor->box;
    // Negative insets widen the box: one from 100 to 200 across and 50 to 70 down accepts points
    // from 96 to 204 and 48 to 72.
    RectInset(&box, -4, -2);
    return RectContainsPoint(point, box);
}

// The tests run from the strongest claim to the weakest: right button, Alt, an open text editor,
// then the current tool. Each of the first three returns, so the tool's own hover runs only when
// none of them applies.
void ArrowHoverStep(MouseMods mods, IntPoint point)
{
    if (!gCurrentSketch)
        return;
    if (mods & kMouseRight) {
        uint8_t flags = 0;
        const SketchObject* object = HitFindObject(point, nullptr, true, &flags);
        const bool none = !object || (flags & (kHitLabel | kHitAxisNumber));
        // With Shift (0x02) held and something selected, empty ground still gets the cursor of a
        // press on objects.
        const bool plain = none && (!gCurrentSketch->selection || (mods & 0x02) == 0);
        Show(plain ? kCursorRightEmpty : kCursorRight, plain ? kCursorRightEmpty : kCursorRight);
        return;
    }
    if (mods & kMouseAlt) {
        Show(kCursorScrollReady, kHintScrollReady);
        return;
    }
    if ((gModeFlags & kModeTextEditing) && gTextEditor) {
        if (ArrowInEditorBox(point)) {
            gCursorKind = kCursorTextEdit;
            // Inside the box the editor has the pointer, so no hint is left standing.
            TipClearProvider(0);
        } else {
            Show(kCursorArrow, kHintStopEditing);
        }
        return;
    }
    if (gToolKind >= kToolTranslate && gToolKind <= kToolDilate)
        ArrowHover(point);
    else if (ArrowIsToolKind(gToolKind) || gToolKind == kToolCustomButton)
        ArrowToolTrack(mods, point);
    else if (gToolKind == kToolText)
        TextHover(point);
}
