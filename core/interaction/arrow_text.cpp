// The text tool's press: labels dragged or opened in the Label pane, labels
// of geometric objects shown and hidden by a click, captions edited in place
// and new captions made by a double click. Text that cannot be edited alerts
// only on the second try in a row.
#include "core/base/alert.h"
#include "core/interaction/arrow_internal.h"
#include "core/interaction/commands.h"
#include "core/interaction/hit.h"
#include "core/interaction/motion.h"
#include "core/interaction/property_panes.h"
#include "core/model/kind_table.h"
#include "core/model/kinds.h"
#include "core/model/object.h"
#include "core/model/selection.h"
#include "core/model/sketch.h"
#include "core/text/captions.h"
#include "core/text/labels.h"
#include "core/text/layout_editor.h"
#include "core/text/merged_text.h"
#include "core/text/text_edit.h"

namespace {

constexpr StatusCode kAlertFixedText = 129;
constexpr int32_t kPaneLabel = 1;

void OpenLabelPane(SketchObject* object)
{
    PropDialogRun(object, kPaneLabel, nullptr);
    // ArrowMouseUp returns at once when nothing is pressed, so the release belonging to this click
    // has no effect.
    gArrow.pressed = false;
}

// A refused edit: the first try records it, the second in a row alerts.
void Refuse(int32_t code, StatusCode alert, SketchObject* object)
{
    // ArrowMouseDown moves attempt into previousAttempt and clears it. The first refused press
    // therefore stores its code, the second finds it and alerts, and since the alert stores
    // nothing, a third press starts over.
    if (gArrow.previousAttempt != code) {
        gArrow.attempt = code;
        return;
    }
    // Merged text takes its alert from the status of CaptionSplitCommand, which is why its caller
    // passes 0.
    if (code == kAttemptMergedText)
        ReportAlert(CaptionSplitCommand(object), 1);
    else
        ReportAlert(alert, 1);
}

void ToggleLabel(SketchObject* object)
{
    if (!ClassRow(object->objClass).hasLabel)
        return;
    LabelSetVisible(object, !LabelIsShown(object), nullptr, true);
    if (SelIsSelected(object)) {
        CmdMarkDirty(1);
        CmdMarkDirty(14);
    }
}

// Answers whether the press acted; false leaves it to the caption step.
bool PressTextObject(SketchObject* object, bool isDouble)
{
    // This comes before the category is known, so a single click also toggles the label of an
    // object that is then refused or passed on to the caption step.
    if (!isDouble)
        ToggleLabel(object);
    switch (ClassRow(object->objClass).textCategory) {
    case 0:
        if (isDouble) {
            // The first click of the pair may just have hidden the label, so it is shown again
            // before the pane opens.
            LabelSetVisible(object, true, nullptr, true);
            CmdMarkDirty(1);
            OpenLabelPane(object);
        }
        return true;
    case 1:
        if (KindIsA(object->kind, kKindAnalyticMeasure)) {
            Refuse(kAttemptFixedText, kAlertFixedText, object);
            gArrow.pressed = false;
            return true;
        }
        if (KindIsA(object->kind, kKindMergedText)) {
            Refuse(kAttemptMergedText, 0, object);
            gArrow.pressed = false;
            return true;
        }
        // An editable caption is left to ArrowTextToolPress, which opens it in place.
        return false;
    case 2:
        if (isDouble) {
            if (KindIsA(object->kind, kKindMeasurement) || KindIsA(object->kind, kKindFunction))
                OpenLabelPane(object);
            else
                ReportAlert(kAlertFixedText, 1);
        }
        return true;
    case 3:
        if (isDouble)
            OpenLabelPane(object);
        return true;
    default: return false;
    }
}

}  // namespace

void ArrowTextEditorClick(IntPoint point, MouseMods mods)
{
    // A click outside the widened box only ends the editing; it does not act on what lies there.
    if (!ArrowInEditorBox(point)) {
        MotionEndMode(kModeTextEditing);
        return;
    }
    LayEditClick(gTextEditor, point, (mods & 0x02) ? 1 : 0);
    // From now on ArrowMouseMove sends moves to the editor as a text drag until the release.
    gArrow.editorPressed = true;
}

void ArrowTextToolPress(IntPoint point, bool isDouble)
{
    // A label wins over an open editor and over objects. One press starts a drag and is remembered
    // for a double click.
    if (SketchObject* owner = HitFindLabel(point)) {
        if (isDouble) {
            OpenLabelPane(owner);
            return;
        }
        gArrow.pressObject = ArrowHandle(owner);
        gArrow.state = kArrowLabel;
        LabelDragBegin(owner, point);
        ArrowRememberClick(owner, nullptr, true);
        return;
    }
    if ((gModeFlags & kModeTextEditing) && gTextEditor) {
        ArrowTextEditorClick(point, 0);
        return;
    }
    uint8_t flags = 0;
    SketchObject* object = HitFindObject(point, nullptr, true, &flags);
    if (object && (flags & (kHitLabel | kHitAxisNumber)))
        object = nullptr;
    const int32_t category = object ? ClassRow(object->objClass).textCategory : 4;
    // Categories 4 and 7 skip the object step, so a double click on them makes a new caption.
    if (object && category != 4 && category != 7 && PressTextObject(object, isDouble))
        return;
    // One click is enough to edit an existing caption; a new one needs a double click.
    const bool caption = object && category == 1;
    if (!isDouble && !caption)
        return;
    if (CaptionEditOrCreate(caption ? object : nullptr, point.x, point.y) == kStatusOk && gTextEditor) {
        // The same click also goes to the editor just opened, so that it handles the position
        // clicked.
        LayEditClick(gTextEditor, point, 0);
        gArrow.editorPressed = true;
    }
}
