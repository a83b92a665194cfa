// The Properties run, the pane table with its applicability rules, and the
// Object, Label, Plot and Value panes.
#include "core/interaction/property_panes.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "core/base/list.h"
#include "core/base/memory.h"
#include "core/base/strings.h"
#include "core/geometry/curves.h"
#include "core/geometry/function_plot.h"
#include "core/interaction/commands.h"
#include "core/interaction/motion_params.h"
#include "core/interaction/pick.h"
#include "core/interaction/status_tips.h"
#include "core/model/document.h"
#include "core/model/kind_table.h"
#include "core/model/kinds.h"
#include "core/model/motion_platform.h"
#include "core/model/object.h"
#include "core/model/object_list.h"
#include "core/model/object_query.h"
#include "core/model/preferences.h"
#include "core/model/selection.h"
#include "core/model/sketch.h"
#include "core/model/status_hints.h"
#include "core/model/text_style.h"
#include "core/model/units.h"
#include "core/model/walk.h"
#include "core/text/button_queries.h"
#include "core/text/descriptions.h"
#include "core/text/labels.h"
#include "core/values/expr.h"
#include "core/values/expr_record.h"
#include "core/values/measurements.h"
#include "core/values/parameters.h"

PropertySet gPropertySet = {.paneCount = kPropPaneCount, .panes = {}, .activePane = 0};
int32_t gPropLastPane = 0;
// Starts a run as 1 and drops to 0 on OK or as soon as a pick has applied the panes to the object
// before it, so Cancel after such a pick still reports that something was applied.
int32_t gPropNothingApplied = 0;

namespace {


constexpr int32_t kRowCyclicParents = 8;
constexpr int32_t kFormCalculation = 4;
constexpr int32_t kHelpProperties = 6;

// Strings the panes show.
constexpr uint16_t kListDescriptions = 13;
constexpr uint16_t kEntryToolGiven = 126;  // "^A is a given object in this tool's construction."
constexpr uint16_t kListHints = 16;
constexpr uint16_t kEntryPropertiesHint = 38;  // "Click to view this object's properties"
constexpr uint16_t kListPanes = 17;
constexpr int32_t kEntryUseInTools = 80;
constexpr int32_t kEntryUseInSketches = 81;
constexpr int32_t kEntryMatchObject = 82;
constexpr int32_t kEntryMatchCoordSystem = 83;

// Subtypes of action buttons the panes tell apart.
constexpr int32_t kButtonLinkPage = 5;
constexpr int32_t kButtonLinkAddress = 6;
constexpr int32_t kButtonPresent = 7;

// The Label pane's buffers and style copy; the loaded label is what the
// label-to-name coupling compares with.
struct LabelPaneState {
    char text[kPropTextSize];
    char loaded[kPropTextSize];
    TextStyle style;
    TextStyle loadedStyle;
};
LabelPaneState gLabelPane;

// The arrays the core allocated, apart from what the sheet holds.
std::array<ControlField*, kPropPaneCount> gAllocated{};

// ---- Templates

constexpr ControlField kObjectTemplate[] = {
    MakeField(kFieldPointer, 0),
    MakeField(kFieldPointer, 0),
    MakeField(kFieldCheck, kFieldShownEnabled, 0, 1),
    MakeField(kFieldCheck, 0, 0, 1),
    MakeField(kFieldList, kFieldShownEnabled),
    MakeField(kFieldList, kFieldShownEnabled),
    MakeField(kFieldCheck, kFieldShownEnabled, 1, 1),
    MakeField(kFieldString, kFieldShownEnabled),
};
constexpr ControlField kLabelTemplate[] = {
    MakeField(kFieldText, kFieldShownEnabled, 0, kPropTextSize),
    MakeField(kFieldCheck, kFieldShownEnabled, 0, 1),
    MakeField(kFieldStyle, kFieldShownEnabled),
    MakeField(kFieldCheck, kFieldShownEnabled, 0, 1),
    MakeField(kFieldChoice, 0),
};
constexpr ControlField kPlotTemplate[] = {
    MakeField(kFieldWhole, kFieldShownEnabled, 0, 0, kCurveMinSamples),
    MakeField(kFieldChoice, kFieldShownEnabled, 1, 1),
    MakeField(kFieldPointer, 0),
    MakeField(kFieldReal, 0),
    MakeField(kFieldReal, 0),
    MakeField(kFieldPointer, 0),
};
constexpr ControlField kValueTemplate[] = {
    MakeField(kFieldListFilled, kFieldShownEnabled, 2, 5),
    MakeField(kFieldChoice, kFieldShownEnabled, 0, 3),
    MakeField(kFieldReal, 0),
    MakeField(kFieldChoice, 0, 0, 2),
};
constexpr ControlField kAnimateTemplate[] = {
    MakeField(kFieldPage, 0),   MakeField(kFieldWhole, 0), MakeField(kFieldPage, 0),
    MakeField(kFieldWhole, 0),  MakeField(kFieldWhole, kFieldShownEnabled),
    MakeField(kFieldList, 0, 0, 3), MakeField(kFieldList, 0, 0, 3), MakeField(kFieldReal, 0),
    MakeField(kFieldCheck, kFieldShownEnabled, 0, 1), MakeField(kFieldChoice, kFieldShownEnabled, 0, 1),
    MakeField(kFieldReal, 0),   MakeField(kFieldReal, 0),  MakeField(kFieldReal, 0),
    MakeField(kFieldReal, 0),
};
constexpr ControlField kHideShowTemplate[] = {
    MakeField(kFieldChoice, kFieldShownEnabled, 0, 2),
    MakeField(kFieldCheck, kFieldShownEnabled, 0, 1),
    MakeField(kFieldCheck, kFieldShownEnabled, 0, 1),
};
constexpr ControlField kMoveTemplate[] = {
    MakeField(kFieldListFilled, kFieldShownEnabled, 0, 3),
    MakeField(kFieldChoice, kFieldShownEnabled, 0, 1),
};
constexpr ControlField kScrollTemplate[] = {MakeField(kFieldChoice, 0, 0, 1)};
constexpr ControlField kLinkTemplate[] = {
    MakeField(kFieldChoice, kFieldShownEnabled, 1, 1),
    MakeField(kFieldList, kFieldShownEnabled),
    MakeField(kFieldList, kFieldShownEnabled),
    MakeField(kFieldString, kFieldShownEnabled),
};
constexpr ControlField kPresentTemplate[] = {
    MakeField(kFieldChoice, kFieldShownEnabled, 0, 1), MakeField(kFieldCheck, kFieldShownEnabled, 0, 1),
    MakeField(kFieldCheck, kFieldShownEnabled, 0, 1),  MakeField(kFieldCheck, kFieldShownEnabled, 0, 1),
    MakeField(kFieldChoice, kFieldShownEnabled, 0, 2), MakeField(kFieldReal, kFieldShownEnabled),
    MakeField(kFieldReal, kFieldShownEnabled),
};
constexpr ControlField kIterationTemplate[] = {
    MakeField(kFieldWhole, kFieldShownEnabled, 0, 0, 1),
    MakeField(kFieldChoice, kFieldShownEnabled, 0, 1),
    MakeField(kFieldChoice, kFieldShownEnabled, 0, 1),
    MakeField(kFieldCheck, kFieldShownEnabled, 0, 1),
};
constexpr ControlField kParameterTemplate[] = {
    MakeField(kFieldReal, kFieldShownEnabled), MakeField(kFieldReal, kFieldShownEnabled),
    MakeField(kFieldReal, kFieldShownEnabled), MakeField(kFieldReal, kFieldShownEnabled),
    MakeField(kFieldReal, kFieldShownEnabled), MakeField(kFieldChoice, kFieldShownEnabled, 0, 1),
};
constexpr ControlField kTableTemplate[] = {MakeField(kFieldCheck, kFieldShownEnabled, 0, 1)};

void PropExchangeObject(int32_t mode, SketchObject* object, ControlField* fields);
void PropExchangeLabel(int32_t mode, SketchObject* object, ControlField* fields);
void PropExchangePlot(int32_t mode, SketchObject* object, ControlField* fields);
void PropExchangeValue(int32_t mode, SketchObject* object, ControlField* fields);

template <size_t N>
constexpr PropPaneRow Row(const char* caption, PaneExchangeFn exchange, const ControlField (&fields)[N])
{
    return {.fieldCount = static_cast<int32_t>(N), .caption = caption, .exchange = exchange, .fieldTemplate = fields};
}

// Which panes every object of a class has, as bits by pane.
constexpr uint16_t Bit(int32_t pane)
{
    return static_cast<uint16_t>(1u << pane);
}
constexpr uint16_t kObjectLabel = Bit(kPaneObject) | Bit(kPaneLabel);
// Indexed by objClass, so the order must follow the class numbers. The Object pane is in every
// row, and PropApplyPanes relies on it: its field 0 says which object the panes belong to. Panes
// that hang on more than the class, such as a button's, are added in PropPaneApplies.
constexpr std::array<uint16_t, kClassCount> kPropClassPanes = {
    Bit(kPaneObject),                             // text
    kObjectLabel,                                 // point
    kObjectLabel,                                 // straight
    kObjectLabel,                                 // circle
    kObjectLabel,                                 // polygon interior
    kObjectLabel,                                 // circle interior
    Bit(kPaneObject) | Bit(kPanePlot),            // locus or function plot
    kObjectLabel | Bit(kPaneValue),               // measurement
    Bit(kPaneObject),                             // coordinate system
    kObjectLabel,                                 // axis
    kObjectLabel,                                 // action button
    kObjectLabel,                                 // calculation
    kObjectLabel,                                 // arc
    kObjectLabel,                                 // arc interior
    Bit(kPaneObject) | Bit(kPaneIteration),       // iteration rule
    Bit(kPaneObject) | Bit(kPaneIteration),       // iterated image
    Bit(kPaneObject),                             // picture
    Bit(kPaneObject),                             // data table
};

bool IsBlank(const char* text)
{
    for (; *text; ++text)
        if (*text != ' ' && *text != '\t')
            return false;
    return true;
}

// Copies at most kPropTextSize - 1 bytes and terminates.
void CopyBounded(char* to, const char* from)
{
    // A null source gives an empty string.
    size_t n = from ? std::min(std::strlen(from), size_t{kPropTextSize - 1}) : 0;
    if (n)
        std::memcpy(to, from, n);
    to[n] = '\0';
}

SketchObject* FieldObject(const ControlField& field)
{
    return static_cast<SketchObject*>(field.value.pointer);
}

void FreeListField(ControlField* field)
{
    // The whole field carries the list handle. Zeroing it afterwards leaves no stale handle behind
    // for a second call.
    auto handle = static_cast<ListHandle>(field->value.whole);
    ListFree(&handle);
    field->value.whole = 0;
}

void FreeStringField(ControlField* field)
{
    MemFree(field->value.text);
    field->value.text = nullptr;
}

int32_t StateIf(bool on, int32_t otherwise = 0)
{
    return on ? kFieldShownEnabled : otherwise;
}

// ---- Pane 0: Object

void LoadDistinct(ControlField* field, ListHandle list, bool cyclic)
{
    // An empty list stays visible but disabled. The list made here belongs to the field until
    // PropExchangeObject frees it on apply or cancel.
    uint16_t count = 0;
    field->value.whole = static_cast<int32_t>(ListDedupe(list, cyclic, &count));
    field->flags = count ? kFieldShownEnabled : kFieldShown;
}

void RestoreVisibility(SketchObject* object, int32_t loaded)
{
    // An object that loaded as shown was not changed by LoadObject, so there is nothing to put
    // back.
    if (loaded != 0)
        SetObjectHidden(object, loaded, false);
}

void LoadObject(SketchObject* object, ControlField* fields)
{
    // Fields 0 and 3 carry state rather than something to edit: the object the panes are for and
    // the visibility it had. Field 1 waits for an object picked while the sheet is up.
    fields[0].value.pointer = object;
    fields[1].value.pointer = nullptr;
    fields[2].value.whole = object->visibility != 0;
    fields[3].value.whole = object->visibility;
    // A hidden object is shown while its panes are up. Its old visibility has to be in field 3
    // before this, as apply and cancel put it back from there.
    if (!PropInToolSketch() && object->visibility != 0)
        SetObjectHidden(object, kVisShown, false);
    LoadDistinct(&fields[4], object->parents, object->row == kRowCyclicParents);
    LoadDistinct(&fields[5], object->children, false);
    fields[6].value.whole = object->selectable;
    // A given of the tool is described by its part in the construction, and its hiding and
    // selectability are locked.
    if (PropIsShownGiven(object)) {
        fields[7].value.text = DescBuildSentence(object, 0, kListDescriptions, kEntryToolGiven);
        fields[2].flags = kFieldShown;
        fields[6].flags = kFieldShown;
    } else {
        fields[7].value.text = DescObjectSentence(object, 0);
    }
    if (object->objClass == kClassIterationRule)
        fields[2].flags = kFieldShown;
}

void ApplyObject(SketchObject* object, ControlField* fields)
{
    const int32_t loaded = fields[3].value.whole;
    // Loaded as 0 and now checked gives kVisHiddenByUser; hidden at load and still checked keeps
    // the loaded value; unchecked gives kVisShown.
    int32_t state = fields[2].value.whole == 1 ? kVisHiddenByUser : kVisShown;
    if (state != kVisShown && loaded != 0)
        state = loaded;  // a program-hidden object stays program-hidden
    // LoadObject left the object alone in a tool sketch, so the byte is written directly, with no
    // temporary showing to take back.
    if (PropInToolSketch()) {
        object->visibility = static_cast<uint8_t>(state);
    } else {
        // Taking back the temporary showing first makes the real change start from the loaded
        // state. When that state is kept, nothing further is called.
        RestoreVisibility(object, loaded);
        if (state != loaded)
            SetObjectHidden(object, state, true);
    }
    object->selectable = fields[6].value.whole == 1;
}

void PropExchangeObject(int32_t mode, SketchObject* object, ControlField* fields)
{
    if (mode == kPaneLoad)
        LoadObject(object, fields);
    else if (mode == kPaneApply)
        ApplyObject(object, fields);
    else if (!PropInToolSketch())
        RestoreVisibility(object, fields[3].value.whole);
    // Both endings release what the load made. The next load writes new handles over these fields,
    // so skipping this would leak them.
    if (mode != kPaneLoad) {
        FreeListField(&fields[4]);
        FreeListField(&fields[5]);
        FreeStringField(&fields[7]);
    }
    // PropBuildPanes selects the object while it is temporarily visible; once it is hidden again
    // it must not stay selected.
    if (!PropInToolSketch() && object->visibility != 0 && SelIsSelected(object))
        SelRemove(object);
}

// ---- Pane 1: Label

int32_t LabelStyleCategory(const SketchObject* object)
{
    const int32_t category = kClassTable[object->objClass].textCategory;
    // Falls back to category 0, since the answer indexes gPreferences.textStyles.
    return category >= 0 && category < kTextCategoryCount ? category : 0;
}

void LoadLabel(SketchObject* object, ControlField* fields)
{
    const bool given = PropIsShownGiven(object);
    const bool tool = PropInToolSketch();
    const int32_t state = LabelGetState(object);
    // Below kLabelRequested the field opens empty instead of asking GetObjectLabel for a text.
    gLabelPane.text[0] = '\0';
    if (state >= kLabelRequested)
        CopyBounded(gLabelPane.text, GetObjectLabel(object, 0, nullptr));
    std::memcpy(gLabelPane.loaded, gLabelPane.text, sizeof gLabelPane.text);
    const ObjectClass& cls = kClassTable[object->objClass];
    const bool labelled = !given && cls.hasLabel && cls.hasLabel(object);
    fields[0] = MakeField(kFieldText, kFieldShownEnabled, 0, kPropTextSize);
    fields[0].value.text = gLabelPane.text;
    fields[1].value.whole = LabelIsShown(object);
    fields[1].flags = StateIf(labelled);
    fields[3].value.whole = object->detail->label.assumed != 0;
    fields[2].flags = StateIf(labelled || object->objClass == kClassButton);
    // Up to kLabelDerived the pane starts from the preferred style of the class's text category;
    // beyond it, from the object's own style.
    if (state <= kLabelDerived)
        gLabelPane.style = gPreferences.textStyles[LabelStyleCategory(object)];
    else
        TextStyleIntersect(&gLabelPane.style, object->detail->style, true);
    gLabelPane.loadedStyle = gLabelPane.style;
    fields[2].value.pointer = &gLabelPane.style;
    if (!tool) {
        fields[4].value.whole = kEntryUseInTools;
        if (object->row == 0)
            fields[3].flags = kFieldShown;
        return;
    }
    fields[2].flags = kFieldShown;
    if (!given) {
        fields[4].value.whole = kEntryUseInSketches;
        return;
    }
    const int32_t kind = ObjGivenKind(object);
    // The range test comes first, so KindIsA is asked here just about kinds below kKindFirstUnion;
    // a given of another kind gets the kEntryMatchObject wording.
    fields[4].value.whole = kind < kKindFirstUnion && KindIsA(kind, kKindCoordinateSystem) ? kEntryMatchCoordSystem
                                                                                          : kEntryMatchObject;
    fields[1].flags = kFieldShown;
}

// Stores the typed text; when the copy cannot be made the label keeps its old
// text and state instead of being left empty.
bool StoreTypedLabel(SketchObject* object, const char* text, bool invalidateFirst)
{
    LabelBlock& label = object->detail->label;
    // A plain copy, so saved and label point at the same heap text until the next two lines cut
    // label loose. Without that, storing the new text could free the old one and leave nothing to
    // go back to.
    const LabelBlock saved = label;
    label.heapLength = 0;  // the old text stays with saved until the store succeeded
    std::memset(label.text.inlineText, 0, sizeof label.text.inlineText);
    if (LabelSetUserText(object, text, invalidateFirst) == kStatusOk) {
        // A heapLength of 0 means that the old text sat inside the block and there is nothing to
        // free.
        if (saved.heapLength)
            MemFree(saved.text.heapText);
        return true;
    }
    // Whatever the failed store left is dropped before the saved block returns; the rename then
    // brings names that follow this label back to the old text.
    LabelTextFree(&label);
    ObjTakeLabel(object, saved);
    LabelPropagateRename(object);
    return false;
}

void ApplyLabel(SketchObject* object, ControlField* fields)
{
    const bool tool = PropInToolSketch();
    char text[kPropTextSize];
    CopyBounded(text, fields[0].value.text);
    if (!IsBlank(text)) {
        // Unchanged text is not stored, so a label that was not typed by the user keeps its state.
        // The name is taken from the label here because ApplyValue does so only when the name mode
        // changes; with mode 3 already stored, a new label would otherwise leave the old name.
        if (std::strcmp(text, GetObjectLabel(object, 0, nullptr)) != 0 &&
            StoreTypedLabel(object, text, !tool) && !tool && PropPaneApplies(object, kPaneValue) &&
            gPropertySet.panes[kPaneValue] && gPropertySet.panes[kPaneValue][1].value.whole == 3)
            MeasSetNameFromLabel(object);
    } else if (LabelGetState(object) > kLabelNumbered && !IsBlank(gLabelPane.loaded)) {
        // Only a label the user cleared turns the label off; one that loaded
        // empty was never shown in the field.
        fields[1].value.whole = 0;
    }
    const bool show = fields[1].value.whole == 1;
    // Compared with the present state, so neither the label nor the Show Labels command is touched
    // when nothing changed.
    if (show != LabelIsShown(object)) {
        LabelSetVisible(object, show, nullptr, !tool);
        CmdMarkDirty(kCommandDefs[CMD_SHOW_LABELS].bucket);
    }
    object->detail->label.assumed = fields[3].value.whole == 1;
    if (tool)
        return;
    // The style copy is applied only when the Style button changed it, so an
    // object that inherits its style keeps inheriting.
    if (!TextStyleEqual(gLabelPane.style, gLabelPane.loadedStyle))
        ObjApplyTextStyle(object, gLabelPane.style, 0);
    CmdMarkDirty(kCommandDefs[CMD_TEXT_STYLE].bucket);
}

void PropExchangeLabel(int32_t mode, SketchObject* object, ControlField* fields)
{
    if (mode == kPaneLoad)
        LoadLabel(object, fields);
    else if (mode == kPaneApply)
        ApplyLabel(object, fields);
}

// ---- Pane 2: Plot

bool IsFunctionPlot(const SketchObject* object)
{
    return object->kind == kKindFunctionPlot;
}

bool IsAngleDomain(const SketchObject* plot)
{
    // Polar plots keep their domain in radians, whereas the pane shows it in the angle unit.
    return CurveData(plot)->mode == kCurveRofTheta;
}

// The domain as the fields show it, smaller end first.
void ShownDomain(const SketchObject* plot, double* start, double* end)
{
    // With degrees as the angle unit, a stored 0 to 3.14159 reads 0 to 180. Other domains are
    // shown as stored.
    const CurveClassData* c = CurveData(plot);
    double a = c->tMin, b = c->tMax;
    if (IsAngleDomain(plot)) {
        a = UnitsAngleFromRadians(a, false);
        b = UnitsAngleFromRadians(b, false);
    }
    *start = std::min(a, b);
    *end = std::max(a, b);
}

void LoadPlot(SketchObject* object, ControlField* fields)
{
    const CurveClassData* c = CurveData(object);
    const bool plot = IsFunctionPlot(object);
    fields[0].value.whole = c->count;
    // The template leaves this bound at 0; it has to come from the preferences in force.
    fields[0].upper = gPreferences.maxSamples;
    fields[1].value.whole = c->filled != 0;
    fields[1].flags = StateIf(plot || object->kind == kKindLocus);
    for (int32_t i = 2; i <= 5; ++i)
        fields[i].flags = StateIf(plot);
    if (plot) {
        fields[2].value.pointer = ObjParent(object, 0);
        fields[5].value.pointer = ObjParent(object, 1);
        ShownDomain(object, &fields[3].value.real, &fields[4].value.real);
    }
    if (!PropInToolSketch())
        return;
    // In a tool sketch the sample count is locked, and so is the domain unless it is an angle
    // domain.
    fields[0].flags = kFieldShown;
    if (plot && !IsAngleDomain(object))
        fields[3].flags = fields[4].flags = kFieldShown;
}

void ApplyDomain(SketchObject* plot, const ControlField* fields)
{
    double start = std::min(fields[3].value.real, fields[4].value.real);
    double end = std::max(fields[3].value.real, fields[4].value.real);
    // An empty interval is widened to length 1, so 3 and 3 become 3 to 4. This is done in shown
    // units, before the comparison and the conversion to radians.
    if (start == end)
        end = start + 1;
    // Compared as shown, so ends the user left alone are not rounded through
    // the angle unit and back.
    double shownStart = 0, shownEnd = 0;
    ShownDomain(plot, &shownStart, &shownEnd);
    if (start == shownStart && end == shownEnd)
        return;
    // Both ends leave the shown unit here: 0 to 180 degrees is stored as 0 to 3.14159.
    if (IsAngleDomain(plot)) {
        start = UnitsAngleToRadians(start, gCurrentSketch->prefs.angleUnit);
        end = UnitsAngleToRadians(end, gCurrentSketch->prefs.angleUnit);
    }
    // Recorded while the old ends are still in place; when the record cannot be made the domain
    // stays as it was.
    if (PlotDomainUndo(plot) != kStatusOk)
        return;
    CurveClassData* c = CurveData(plot);
    c->tMin = std::min(start, end);
    c->tMax = std::max(start, end);
    if (PropInToolSketch())
        return;
    // The chain starts as the plot alone; ObjCollectDependents extends it through the pointer, so
    // what hangs on the plot is recomputed with it.
    SketchObject* head = plot;
    ObjCollectDependents(&head, true);
    ObjRecomputeChain(head, true, nullptr);
}

void ApplyPlot(SketchObject* object, ControlField* fields)
{
    CurveData(object)->filled = fields[1].value.whole == 1;
    if (fields[0].value.whole != CurveData(object)->count)
        CurveSetSampleCount(object, fields[0].value.whole);
    if (IsFunctionPlot(object))
        ApplyDomain(object, fields);
}

void PropExchangePlot(int32_t mode, SketchObject* object, ControlField* fields)
{
    if (mode == kPaneLoad)
        LoadPlot(object, fields);
    else if (mode == kPaneApply)
        ApplyPlot(object, fields);
}

// ---- Pane 3: Value

// The unit kind of a parameter's value: 0 none, 1 angle, 2 distance.
int32_t PropParamUnitKind(const SketchObject* object)
{
    if (KindIsA(object->kind, kKindAngleParameter))
        return 1;
    return KindIsA(object->kind, kKindDistanceParameter) ? 2 : 0;
}

void LoadValue(SketchObject* object, ControlField* fields)
{
    const MeasClassData* m = MeasData(object);
    fields[0].value.whole = m->precision;
    fields[1].value.whole = m->nameMode;
    // The value and its unit kind are loaded for parameters; other measurements have these two
    // fields switched off.
    const bool parameter = ParamIsParameter(object);
    fields[2].flags = fields[3].flags = StateIf(parameter);
    if (parameter) {
        fields[2].value.real = ParamGetValue(object);
        fields[3].value.whole = PropParamUnitKind(object);
    }
}

void ApplyValue(SketchObject* object, ControlField* fields)
{
    bool changed = false;
    if (ParamIsParameter(object) && fields[2].value.real != ParamGetValue(object)) {
        ParamSetValue(object, fields[2].value.real, true);
        changed = true;
    }
    MeasClassData* m = MeasData(object);
    // The old precision has to be compared before the next line overwrites it.
    changed = changed || m->precision != fields[0].value.whole;
    m->precision = fields[0].value.whole;
    const int32_t mode = fields[1].value.whole;
    // A mode that matches the stored one makes no call, which keeps a name from being made anew on
    // every OK.
    if (mode != m->nameMode) {
        changed = true;
        if (mode == 0)
            MeasSetNameAuto(object);
        else if (mode == 1)
            MeasSetNameNone(object);
        else if (mode == 3)
            MeasSetNameFromLabel(object);
    }
    // Recomputing an unchanged value would only make names its caption asks
    // for, moving the sketch's label counters.
    if (changed && !PropInToolSketch())
        ObjRecomputeAndRedraw(object);
}

void PropExchangeValue(int32_t mode, SketchObject* object, ControlField* fields)
{
    if (mode == kPaneLoad)
        LoadValue(object, fields);
    else if (mode == kPaneApply)
        ApplyValue(object, fields);
}

}  // namespace

constexpr PropPaneRow kPropPaneTable[kPropPaneCount] = {
    Row("Object", PropExchangeObject, kObjectTemplate),
    Row("Label", PropExchangeLabel, kLabelTemplate),
    Row("Plot", PropExchangePlot, kPlotTemplate),
    Row("Value", PropExchangeValue, kValueTemplate),
    Row("Animate", PropExchangeAnimate, kAnimateTemplate),
    Row("Hide/Show", PropExchangeHideShow, kHideShowTemplate),
    Row("Move", PropExchangeMove, kMoveTemplate),
    Row("Scroll", PropExchangeScroll, kScrollTemplate),
    Row("Link", PropExchangeLink, kLinkTemplate),
    Row("Presentation", PropExchangePresent, kPresentTemplate),
    Row("Iteration", PropExchangeIteration, kIterationTemplate),
    Row("Parameter", PropExchangeParameter, kParameterTemplate),
    Row("Table", PropExchangeTable, kTableTemplate),
};

namespace {
// The exchange functions index their fields by position, so a template whose length changes must
// fail the build here. Update this number together with the exchange function and whatever else
// reads the fields.
constexpr int32_t kPaneFieldCounts[kPropPaneCount] = {8, 5, 6, 4, 14, 3, 2, 1, 4, 7, 4, 6, 1};
constexpr bool PaneCountsMatch()
{
    for (int32_t i = 0; i < kPropPaneCount; ++i)
        if (kPropPaneTable[i].fieldCount != kPaneFieldCounts[i])
            return false;
    return true;
}
static_assert(PaneCountsMatch(), "every pane has its field count");
}  // namespace

// ---- Shared helpers

bool PropInToolSketch()
{
    // A sketch with tool objects is treated as a tool: its hidden objects are not temporarily
    // shown, picking is off, and plot and value changes are stored without a recompute.
    return gCurrentSketch && gCurrentSketch->toolObjectCount > 0;
}

bool PropIsShownGiven(const SketchObject* object)
{
    // A givenIndex of -1 marks an object that is no given; one at or past givenCount, such as 3 of
    // 3, does not count as shown.
    return object->givenIndex != -1 && gCurrentSketch && object->givenIndex < gCurrentSketch->givenCount;
}

int32_t PropPaneControlCount(int32_t pane)
{
    return pane >= 0 && pane < kPropPaneCount ? kPropPaneTable[pane].fieldCount : 0;
}

void PropCopyTemplate(int32_t pane, ControlField* fields)
{
    // The pane number is not checked, and fields must have room for fieldCount entries.
    const PropPaneRow& row = kPropPaneTable[pane];
    std::copy(row.fieldTemplate, row.fieldTemplate + row.fieldCount, fields);
}

int32_t PropButtonPane(const SketchObject* button)
{
    // An unlisted type answers the Label pane, which the button class has anyway, so
    // PropPaneApplies adds nothing for it.
    switch (ButtonGetType(button)) {
    case 0:
    case 1:
        return kPaneHideShow;
    case 2:
        return kPaneAnimate;
    case 3:
        return kPaneMove;
    case 4:
        return kPaneScroll;
    case kButtonLinkPage:
    case kButtonLinkAddress:
        return kPaneLink;
    case kButtonPresent:
        return kPanePresent;
    default:
        return kPaneLabel;
    }
}

bool PropPaneApplies(const SketchObject* object, int32_t pane)
{
    if (!object || pane < 0 || pane >= kPropPaneCount)
        return false;
    // For a given this decides alone: whatever its class would add, it gets the Object and Label
    // panes and no others.
    if (PropIsShownGiven(object))
        return pane == kPaneObject || pane == kPaneLabel;
    if (kPropClassPanes[object->objClass] & Bit(pane))
        return true;
    if (pane == kPaneValue && object->objClass == kClassCalculation &&
        CalcData(object)->kind == kFormCalculation)
        return true;
    if (object->objClass == kClassButton && PropButtonPane(object) == pane)
        return true;
    if (pane == kPaneLabel && object->objClass == kClassCurve && CurveTracesPoint(object))
        return true;
    if (pane == kPaneParameter && ParamIsParameter(object))
        return true;
    if (pane == kPaneTable && KindIsA(object->kind, kKindMeasurementTable))
        return true;
    return pane == kPaneIteration && object->row == kRowIterationTable;
}

static void FreePane(int32_t pane)
{
    // Frees the array and not what its fields own; the Object pane's lists and sentence must have
    // been released by its apply or cancel.
    MemFree(gAllocated[pane]);
    gAllocated[pane] = nullptr;
    gPropertySet.panes[pane] = nullptr;
}

// Every array is allocated before any pane loads, so a failure leaves the
// object as it was: nothing has been shown or copied for it yet.
static bool AllocatePanes(const SketchObject* object)
{
    for (int32_t pane = 0; pane < kPropPaneCount; ++pane) {
        // When another object is picked, arrays of panes it does not have are freed and the rest
        // are kept, still holding the fields of the object before until the load.
        if (!PropPaneApplies(object, pane)) {
            if (gAllocated[pane])
                FreePane(pane);
            continue;
        }
        if (gAllocated[pane])
            continue;
        const auto bytes = sizeof(ControlField) * static_cast<size_t>(kPropPaneTable[pane].fieldCount);
        auto* fields = static_cast<ControlField*>(MemAlloc(bytes, kMemZero));
        if (!fields)
            return false;
        gAllocated[pane] = fields;
        PropCopyTemplate(pane, fields);
    }
    return true;
}

bool PropBuildPanes(SketchObject* object, int32_t startPane)
{
    // With the arrays gone PropApplyPanes finds no object and returns, so the callers need no
    // separate path for a failed build.
    if (!AllocatePanes(object)) {
        PropFreePanes();
        return false;
    }
    for (int32_t pane = 0; pane < kPropPaneCount; ++pane) {
        gPropertySet.panes[pane] = gAllocated[pane];
        if (gAllocated[pane])
            kPropPaneTable[pane].exchange(kPaneLoad, object, gAllocated[pane]);
    }
    gPropertySet.paneCount = kPropPaneCount;
    gPropertySet.activePane = startPane;
    // Comes after the loads, which made a hidden object visible; it is then the sole selected
    // object as the sheet opens.
    SelClear();
    SelAdd(object);
    FlushSketchWindow(true);
    return true;
}

void PropApplyPanes(bool ok)
{
    // The object is taken from the pane rather than from the caller, since a pick may have changed
    // it during the run.
    SketchObject* object = gAllocated[kPaneObject] ? FieldObject(gAllocated[kPaneObject][0]) : nullptr;
    if (!object)
        return;
    const int32_t mode = ok ? kPaneApply : kPaneCancel;
    // Invalidated before and after, so the area it covered and the area it now covers are both
    // redrawn.
    if (ok)
        SkInvalidateObject(object);
    // Upward order matters: the Label pane stores its text before the Value pane takes a name from
    // the label, and it reads the Value pane's name mode while that is still in the field.
    for (int32_t pane = 0; pane < kPropPaneCount; ++pane)
        if (gAllocated[pane])
            kPropPaneTable[pane].exchange(mode, object, gAllocated[pane]);
    // Links and presentations whose caption is their own follow their new
    // settings: their panes make the caption again as part of the change.
    if (ok)
        SkInvalidateObject(object);
}

void PropFreePanes()
{
    for (int32_t pane = 0; pane < kPropPaneCount; ++pane)
        FreePane(pane);
}

// ---- Picking and the live apply

int32_t PropPickFilter(void*, SketchObject* object)
{
    // PickBegin, PickEnd and PickCancel call with null, as does PickTrack when the mouse leaves a
    // candidate; the hint goes away then.
    if (!object) {
        TipClearProvider(1);
        return 0;
    }
    TipShowHint(kListHints, kEntryPropertiesHint);
    return 1;
}

PropAfterFn PropPickAccept(void* set, SketchObject* object)
{
    // Just notes the pick; the change of object is left to PropDialogRefresh, which PickClick
    // passes back through *after for its caller.
    auto* s = static_cast<PropertySet*>(set);
    if (s->panes[kPaneObject])
        s->panes[kPaneObject][1].value.pointer = object;
    return PropDialogRefresh;
}

int32_t PropDialogRefresh(void* set)
{
    auto* s = static_cast<PropertySet*>(set);
    if (!gAllocated[kPaneObject])
        return 1;
    // Read before the panes are applied and reloaded; LoadObject sets this field back to null.
    SketchObject* next = FieldObject(gAllocated[kPaneObject][1]);
    SelClear();
    gPropNothingApplied = 0;
    // Moving to another object keeps the edits made to this one, even if the sheet is cancelled
    // later.
    PropApplyPanes(true);
    if (!next)
        return 1;
    // With Shift held the page in front is kept if the new object has it; otherwise the Object
    // pane opens.
    const int32_t start = gCmdShiftMode && PropPaneApplies(next, s->activePane) ? s->activePane : 0;
    PropBuildPanes(next, start);
    return 1;
}

// Typing a label moves the Value pane's name mode to Current Label while it is
// still at the stored mode; clearing it moves Current Label to No Name.
static void CoupleLabelToName(PropertySet* set)
{
    ControlField* value = set->panes[kPaneValue];
    if (!set->panes[kPaneLabel] || !value || !gAllocated[kPaneObject])
        return;
    char text[kPropTextSize];
    CopyBounded(text, gLabelPane.text);
    if (IsBlank(text))
        text[0] = '\0';
    // Compared with the text seen at the last change, so each edit moves the mode at most once and
    // a mode chosen afterwards is left alone until the text changes again.
    if (std::strcmp(text, gLabelPane.loaded) == 0)
        return;
    const SketchObject* object = FieldObject(gAllocated[kPaneObject][0]);
    // With a stored mode of 0, typing AB turns the field from 0 to 3, but a 1 chosen by hand
    // stays. Clearing the text turns 3 into 1 and leaves other modes alone.
    if (text[0] && value[1].value.whole == MeasData(object)->nameMode)
        value[1].value.whole = 3;
    else if (!text[0] && value[1].value.whole == 3)
        value[1].value.whole = 1;
    std::memcpy(gLabelPane.loaded, text, sizeof text);
}

int32_t PropApplyLive(PropertySet* set)
{
    CoupleLabelToName(set);
    if (set->panes[kPaneIteration] && gAllocated[kPaneObject])
        PropIterationApplyLive(FieldObject(gAllocated[kPaneObject][0]), set->panes[kPaneIteration]);
    // The Animate pane decides the answer: 1 when MotionParamsApplyDialog reports true; without
    // that pane it is 0.
    if (set->panes[kPaneAnimate])
        return MotionParamsApplyDialog(set->panes[kPaneAnimate]) ? 1 : 0;
    return 0;
}

// ---- The run

int32_t PropDialogRun(SketchObject* object, int32_t startPane, int32_t* nothingApplied)
{
    // Returns without writing *nothingApplied, so the caller's value stands.
    if (!object)
        return 0;
    // The requested pane may not exist for this object; the Object pane always does.
    if (!PropPaneApplies(object, startPane))
        startPane = 0;
    int32_t result = 0;
    if (PropBuildPanes(object, startPane)) {
        const bool picking = !PropInToolSketch();
        if (picking)
            PickBegin(&gPropertySet, PropPickFilter, PropPickAccept, nullptr);
        gPropNothingApplied = 1;
        result = RunSheetDialog(kDialogProperties, &gPropertySet, PropApplyLive, kHelpProperties, picking);
        if (result)
            gPropNothingApplied = 0;
        // Picking ends while the panes are still built, so no late click can reach them once they
        // are freed.
        if (picking)
            PickCancel();
        gPropLastPane = gPropertySet.activePane;
    }
    // Runs whatever the result, because cancelling has to restore visibility and free the lists
    // before the arrays go.
    PropApplyPanes(result != 0);
    PropFreePanes();
    if (result)
        SetDocumentModified(static_cast<Document*>(gCurrentDocument), 1);
    if (nothingApplied)
        *nothingApplied = gPropNothingApplied;
    return result;
}

StatusCode PropCommand(int32_t)
{
    if (gCurrentSketch && gCurrentSketch->selection)
        PropDialogRun(gCurrentSketch->selection, gPropLastPane, nullptr);
    return kStatusOk;
}

// ---- Captions

void PropParamLabelText(char* buffer, const SketchObject* plot)
{
    int32_t entry = 30;  // "Domain:"
    if (IsAngleDomain(plot))
        entry = gCurrentSketch->prefs.angleUnit != 0 ? 31 : 32;
    GetListString256(kListPanes, static_cast<uint16_t>(entry), buffer);
}

void PropMeasureLabelText(const SketchObject* object, char* buffer, bool* enabled)
{
    // The two outputs are independent and either may be null. Entry 34 is for calculations whose
    // kind is also a measurement, 33 for the rest.
    const bool calculation = object->objClass == kClassCalculation && KindIsA(object->kind, kKindMeasurement);
    if (buffer)
        GetListString256(kListPanes, calculation ? 34 : 33, buffer);
    if (enabled)
        *enabled = !ParamIsParameter(object);
}
