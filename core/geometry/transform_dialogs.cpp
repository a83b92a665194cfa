// The build walks the row's parameter sources in bit order, taking each
// marked parameter from its mark slot, then the fixed items from the record.
// Only the first missing or undefined parameter is asked about; a slot with
// no object at all fails the build, since no image can be made without its
// parent. A preview is removed by undoing back to the mark taken before it was
// built, and the redo steps that undoing leaves are dropped at once.
#include "core/geometry/transform_dialogs.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

#include "core/base/alert.h"
#include "core/base/geom.h"
#include "core/base/strings.h"
#include "core/base/text.h"
#include "core/model/units.h"
#include "core/model/classes.h"
#include "core/model/hooks.h"
#include "core/model/constructions.h"
#include "core/model/preferences.h"
#include "core/geometry/marks.h"
#include "core/geometry/point.h"
#include "core/geometry/transform.h"
#include "core/model/status_hints.h"
#include "core/model/batch.h"
#include "core/model/handles.h"
#include "core/model/kinds.h"
#include "core/model/object.h"
#include "core/model/object_list.h"
#include "core/model/selection.h"
#include "core/model/sketch.h"
#include "core/model/undo.h"
#include "core/text/markup.h"
#include "core/text/name_layout.h"
#include "core/text/name_layout.h"
#include "core/values/measurements.h"
#include "core/values/measurements.h"

// Runs the translate, rotate and dilate dialogs with a live preview, performs reflection without a
// dialog, and supplies captions for the marked parameters. A dialog's fields and the sketch's
// marks together pick a construction row; the build turns that row into a parent list and a
// parameter block, and one image is then constructed for each selected object. Field changes and
// picks in the sketch both end in the preview routine, which undoes the previous images before
// building new ones. The final images are built the same way once the preview is gone and the held
// redo steps are back. Fields hold user units only while a dialog runs, and radians and pixels
// otherwise.
XformPreviewState* gXformPreview = nullptr;
// Carries the clicked object from XformPickAccept to XformPickAction, which receives only the
// dialog record.
SketchObject* gXformPicked = nullptr;

static constexpr int32_t kFirstXformRow = 20;
// From this row on the first parameter is the centre or the mirror, so a pre-image equal to that
// parameter maps onto itself.
static constexpr int32_t kFirstCentreRow = 31;

static constexpr int32_t kSlotVectorHead = 3;
static constexpr int32_t kSlotVectorTail = 4;
static constexpr int32_t kSlotAngleFirst = 6;
static constexpr int32_t kSlotAngleLast = 8;
static constexpr int32_t kSlotDenominator = 12;
static constexpr int32_t kSlotNumerator = 13;
static constexpr int32_t kSlotRatioNumeratorPoint = 15;
static constexpr int32_t kSlotRatioDenominatorPoint = 16;

// Bit in objFlags, set on images of quiet builds and tested by XformPickFilter to keep them from
// being picked.
static constexpr uint8_t kPreviewImage = 0x4;
static constexpr int32_t kCustomToolFlag = 26;

static constexpr StatusCode kAlertNoMirror = 105;
static constexpr StatusCode kAlertZeroAngle = 111;
static constexpr StatusCode kAlertZeroRatio = 112;
static constexpr StatusCode kAlertInfiniteRatio = 113;
static constexpr StatusCode kAskAngle = 114;
static constexpr StatusCode kAskRatio = 115;
static constexpr StatusCode kAskCentre = 116;
static constexpr StatusCode kAskDistance = 117;
static constexpr StatusCode kAskVector = 118;
static constexpr StatusCode kAskMirror = 119;
static constexpr StatusCode kAlertCentreOnly = 120;
static constexpr StatusCode kAlertMirrorOnly = 121;

static constexpr uint16_t kHintList = 16;
static constexpr uint16_t kTemplateList = 17;
static constexpr int32_t kFirstHelpTopic = 2;
static constexpr int32_t kBucketUndo = 6;

static int32_t Value(const ControlField* fields, int32_t field)
{
    return fields[field].value.whole;
}

// Keeps the dialog fields in step with the marks, so that the next dialog starts from what is
// marked. A state other than kMarkPresent counts as absent, and without a current sketch there are
// no fields to update.
void XformMarkChanged(int32_t slot, int32_t state)
{
    if (!gCurrentSketch)
        return;
    ControlField* f = gCurrentSketch->transformState.fields;
    const int32_t present = state == kMarkPresent;
    switch (slot) {
    case kMarkVector:
        // Losing the vector also lowers the field's upper to kXformRectangular, so by-vector is no
        // longer within it, and the mode itself falls back to polar.
        f[kXformTranslateMode].upper = present ? kXformByVector : kXformRectangular;
        f[kXformTranslateMode].value.whole = present ? kXformByVector : kXformPolar;
        break;
    case kMarkAngle:
    case kMarkAngleMeasure:
        // One angle mark serves two dialogs: the rotation angle and the direction of a polar
        // translation.
        f[kXformRotateMarked].value.whole = present;
        f[kXformAngleMarked].value.whole = present;
        break;
    case kMarkRatioMeasure:
    case kMarkSegmentRatio:
    case kMarkPointRatio:
        f[kXformRatioMarked].value.whole = present;
        break;
    case kMarkFirstDistance:
        f[kXformDxMarked].value.whole = present;
        break;
    case kMarkSecondDistance:
        f[kXformDyMarked].value.whole = present;
        break;
    default:
        break;
    }
}

// Needs a current sketch; unlike XformMarkChanged it does not test for one.
int32_t XformGetTranslateMode()
{
    return Value(gCurrentSketch->transformState.fields, kXformTranslateMode);
}

void XformSetTranslateMode(int32_t mode)
{
    gCurrentSketch->transformState.fields[kXformTranslateMode].value.whole = mode;
}

// Converts the field in place, so calls must come in pairs: a second conversion in the same
// direction would scale the value twice.
static void ConvertUnits(ControlField* field, bool angle, bool toUser)
{
    double& v = field->value.real;
    const SketchDefaults& prefs = gCurrentSketch->prefs;
    if (angle)
        v = toUser ? UnitsAngleFromRadians(v, true) : UnitsAngleToRadians(v, prefs.angleUnit);
    else
        v = toUser ? UnitsFromPixels(v) : UnitsToPixels(v, prefs.distanceUnit);
}

// Dilation has no branch because its numerator and denominator carry no unit. XformDialogRun calls
// this once each way around the dialog, and the Push functions rely on user units in between.
void XformDialogUnits(int32_t kind, XformDialogState* record, bool toUser)
{
    ControlField* f = record->fields;
    if (kind == kXformTranslateKind) {
        ConvertUnits(&f[kXformPolarAngle], true, toUser);
        ConvertUnits(&f[kXformDistance], false, toUser);
        ConvertUnits(&f[kXformVerticalDistance], false, toUser);
    } else if (kind == kXformRotateKind) {
        ConvertUnits(&f[kXformRotateAngle], true, toUser);
    }
}

// ---- The construction row

static SketchObject* MarkedHolder(int32_t slot)
{
    const MarkSlot& s = gCurrentSketch->marks[slot];
    return s.state == kMarkPresent ? s.object : nullptr;
}

// Chooses among rows 20 to 30 so that the row's source flags match what is marked. For example,
// polar mode with a marked angle measurement and a typed distance gives 27, whose sources 0xA004
// are the polar flag, a fixed distance and an angle measurement.
static int32_t TranslateRow(const ControlField* f)
{
    const bool dx = Value(f, kXformDxMarked) != 0;
    const bool dy = Value(f, kXformDyMarked) != 0;
    switch (Value(f, kXformTranslateMode)) {
    case kXformByVector:
        return kRowTranslateByVector;
    case kXformRectangular:
        // Each marked distance replaces one typed distance: with only dx marked, row 23 takes dx
        // from a parent and dy from the parameter block.
        return dx ? (dy ? 24 : 23) : (dy ? 22 : 21);
    default:
        break;
    }
    if (!Value(f, kXformAngleMarked))
        return dx ? 28 : 25;
    if (MarkedHolder(kMarkAngleMeasure))
        return dx ? 30 : 27;
    // Three marked points are assumed here without looking at their slots; TakeMarked finds out
    // later if one of them is empty.
    return dx ? 29 : 26;
}

// Returns -1 when a parameter is said to be marked but no suitable holder exists; XformDialogBuild
// rejects that row. Measurements win over segments, and segments over points, when several kinds
// are marked at once.
int32_t XformDialogConstruction(const XformDialogState* record)
{
    const ControlField* f = record->fields;
    switch (Value(f, kXformKind)) {
    case kXformTranslateKind:
        return TranslateRow(f);
    case kXformRotateKind:
        if (Value(f, kXformRotateMarked) != 1)
            return 31;
        if (MarkedHolder(kMarkAngleMeasure))
            return 33;
        // Only one of the three slots is tested here; the build checks the vertex and the last
        // point.
        return MarkedHolder(kSlotAngleFirst) ? 32 : -1;
    case kXformDilateKind:
        if (Value(f, kXformRatioMarked) != 1)
            return 34;
        if (MarkedHolder(kMarkRatioMeasure))
            return 37;
        if (MarkedHolder(kSlotDenominator))
            return 35;
        return MarkedHolder(kSlotRatioNumeratorPoint) ? 36 : -1;
    default:
        return -1;
    }
}

// ---- The build

// Where the marked parameters of each source flag come from, in flag order.
struct ParamSource {
    // Tested against TransformRow::sources to decide whether the row needs this entry.
    uint32_t flag;
    // Listed in the order in which the handles become parents. The vector, for instance, gives
    // tail and then head, matching the points F and T of kXformSrcVector.
    int32_t slots[3];
    int32_t count;
    bool value;                 // a measurement's value
    StatusCode question;        // asked when the parameter is missing or undefined
    StatusCode onlySelected;    // alert when the parameter is the only selected object
    int32_t relation[3];        // for three points: the order GeomLineRelation takes them
};

// In both three-point entries the relation puts the shared point second: the angle's vertex is
// already there, while the ratio's common point comes first among the parents and is moved by {1,
// 0, 2}.
static constexpr ParamSource kParamSources[] = {
    {kXformSrcCentre, {kMarkCenter}, 1, false, kAskCentre, kAlertCentreOnly, {}},
    {kXformSrcMirror, {kMarkMirror}, 1, false, kAskMirror, kAlertMirrorOnly, {}},
    {kXformSrcAngleMeasure, {kMarkAngleMeasure}, 1, true, kAskAngle, 0, {}},
    {kXformSrcThreePointAngle, {kSlotAngleLast, kMarkAngleVertex, kSlotAngleFirst}, 3, false, kAskAngle, 0,
     {0, 1, 2}},
    {kXformSrcRatioMeasure, {kMarkRatioMeasure}, 1, true, kAskRatio, 0, {}},
    {kXformSrcThreePointRatio, {kMarkPointRatioCommon, kSlotRatioDenominatorPoint, kSlotRatioNumeratorPoint}, 3,
     false, kAskRatio, 0, {1, 0, 2}},
    {kXformSrcSegmentRatio, {kSlotNumerator, kSlotDenominator}, 2, false, kAskRatio, 0, {}},
    {kXformSrcDistance, {kMarkFirstDistance}, 1, true, kAskDistance, 0, {}},
    {kXformSrcVertical, {kMarkSecondDistance}, 1, true, kAskDistance, 0, {}},
    {kXformSrcVector, {kSlotVectorTail, kSlotVectorHead}, 2, false, kAskVector, 0, {}},
};

// Parents carry no tag saying which parameter they are, so their position is the only link to the
// walk in bit order. An entry out of order, or a flag listed twice, stops compilation instead of
// swapping parents in new images.
static constexpr bool SourcesInFlagOrder()
{
    for (size_t i = 1; i < std::size(kParamSources); ++i)
        if (kParamSources[i].flag <= kParamSources[i - 1].flag)
            return false;
    return true;
}
static_assert(SourcesInFlagOrder());

// Working state of one XformDialogBuild call. Once result is false, later appends and alerts are
// skipped, while question only records a problem to be put to the user at the end.
struct BuildState {
    XformBuildRequest* request;
    bool quiet;
    bool result;
    bool missing;         // a marked slot holds no object
    StatusCode question;  // the first problem found
};

// Keeps the first code, so the user gets one question even when several parameters are undefined.
static void Note(BuildState* b, StatusCode code)
{
    if (b->question == kStatusOk)
        b->question = code;
}

// After a failure the lists may be incomplete; XformDialogBuild frees them instead of handing them
// on.
static void Append(BuildState* b, ListHandle* list, uint32_t word)
{
    if (b->result && !ListAppend(list, word))
        b->result = false;
}

// Appends the slot's handle to the parents and records what is wrong with it. An undefined object,
// or a measurement with no value or an infinite one, is still appended, because the user may agree
// to build on it.
static SketchObject* TakeMarked(BuildState* b, int32_t slot, const ParamSource& source)
{
    SketchObject* o = MarkedHolder(slot);
    double value = 0;
    if (!o)
        b->missing = true;
    if (!o || !o->defined || (source.value && (!MeasGetValue(o, &value) || std::isinf(value))))
        Note(b, source.question);
    // A zero keeps the later handles in position; missing is already set, so a list holding it
    // does not survive the build.
    Append(b, &b->request->parameters, o ? o->handle : 0);
    return o;
}

// True when the object heads the selection list and nothing follows it.
static bool IsOnlySelected(const SketchObject* o)
{
    return o && gCurrentSketch->selection == o && !o->detail->nextSelected;
}

// Whether three marked points give the angle or the ratio they stand for.
static bool RelationHolds(SketchObject* const* points, const int32_t* order, bool ratio)
{
    // The computed ratio, sine and cosine are discarded; only whether GeomLineRelation succeeds
    // matters here.
    RealPoint p[3];
    for (int32_t i = 0; i < 3; ++i) {
        if (!points[order[i]] || points[order[i]]->objClass != kClassPoint)
            return false;
        p[i] = PointPosition(points[order[i]]);
    }
    double t = 0;
    double cosine = 0;
    double sine = 0;
    return ratio ? GeomLineRelation(p[0], p[1], p[2], nullptr, &t, nullptr, nullptr, nullptr)
                 : GeomLineRelation(p[0], p[1], p[2], nullptr, nullptr, &cosine, &sine, nullptr);
}

// Takes all slots of one source and then checks them together, since three points can each be
// defined and still give no angle or ratio.
static void TakeSource(BuildState* b, const ParamSource& source)
{
    SketchObject* taken[3] = {};
    for (int32_t i = 0; i < source.count; ++i)
        taken[i] = TakeMarked(b, source.slots[i], source);
    // A centre or mirror that is the whole selection would only map onto itself, leaving nothing
    // to construct. Setting result to false also suppresses the later question.
    if (source.onlySelected && !b->quiet && b->result && IsOnlySelected(taken[0])) {
        ReportAlert(source.onlySelected, 1);
        b->result = false;
    }
    // With no question noted so far, the three objects exist and are defined, so their positions
    // can be compared.
    if (source.count == 3 && b->question == kStatusOk &&
        !RelationHolds(taken, source.relation, source.flag == kXformSrcThreePointRatio))
        Note(b, source.question);
}

// Splits an item into the 32-bit words a ListHandle stores. The size must be a multiple of 4: a
// FixedAngleItem gives 8 words, a FixedDistanceItem 6 and a ratio 2, which add up to the row's
// blockWords, such as 8 + 6 = 14 for row 25.
static void PushItem(BuildState* b, const void* item, size_t bytes)
{
    for (size_t at = 0; at < bytes; at += 4) {
        uint32_t word;
        std::memcpy(&word, static_cast<const uint8_t*>(item) + at, 4);
        Append(b, &b->request->block, word);
    }
}

// A check that failed: its alert unless quiet; nothing after it is shown.
static void Refuse(BuildState* b, StatusCode alert)
{
    if (!b->result)
        return;
    if (!b->quiet)
        ReportAlert(alert, 1);
    b->result = false;
}

// Rotation and polar translation share the fixed-angle flag but keep their angles in different
// fields, so the kernel decides which one is read.
static void PushFixedAngle(BuildState* b, const ControlField* f, uint32_t kernel)
{
    const double value = f[kernel == kXformKernelRotate ? kXformRotateAngle : kXformPolarAngle].value.real;
    // A rotation by zero would put each image on its pre-image. A polar angle of zero is an
    // ordinary direction and is let through.
    if (kernel == kXformKernelRotate && value == 0) {
        Refuse(b, kAlertZeroAngle);
        return;
    }
    const int32_t unit = gCurrentSketch->prefs.angleUnit;
    const double a = UnitsAngleToRadians(value, unit);
    // The sine is negated because y grows downwards. An angle of 90 degrees gives a sine of -1 and
    // a cosine of about 0, which turns +x towards the top of the screen, counter-clockwise as the
    // user expects. The typed value and its unit are stored beside them.
    const FixedAngleItem item = {.sine = -std::sin(a), .cosine = std::cos(a), .angle = value, .unit = unit,
                                 .padding = 0};
    PushItem(b, &item, sizeof item);
}

static void PushFixedRatio(BuildState* b, const ControlField* f)
{
    const double numerator = f[kXformNumerator].value.real;
    const double denominator = f[kXformDenominator].value.real;
    // Tested before the denominator, so 0 over 0 is reported as a zero ratio. Both tests come
    // before the division; 3 over 2 then stores 1.5, and a negative ratio is accepted.
    if (numerator == 0) {
        Refuse(b, kAlertZeroRatio);
        return;
    }
    if (denominator == 0) {
        Refuse(b, kAlertInfiniteRatio);
        return;
    }
    const double ratio = numerator / denominator;
    PushItem(b, &ratio, sizeof ratio);
}

// Serves both the horizontal or polar distance and the vertical one. A vertical distance is stored
// with the sign the user typed; the change to downward y belongs to the source walk, which sets dy
// to -pixels.
static void PushFixedDistance(BuildState* b, const ControlField& field)
{
    const int32_t unit = gCurrentSketch->prefs.distanceUnit;
    const FixedDistanceItem item = {.pixels = UnitsToPixels(field.value.real, unit), .value = field.value.real,
                                    .unit = unit, .padding = 0};
    PushItem(b, &item, sizeof item);
}

// Called when a build fails and again at the end of construction, so a successful build leaves the
// lists to XformConstructImages.
static void FreeRequestLists(XformBuildRequest* request)
{
    ListFree(&request->parameters);
    ListFree(&request->block);
}

// Turns away the -1 of XformDialogConstruction before it can index kConstructionTable.
static bool IsXformRow(int32_t row)
{
    return row >= kFirstXformRow && row <= kRowReflect;
}

// Fills the request for the row set by the caller. On success the caller must pass the request to
// XformConstructImages, which frees its lists; on failure they are already freed. The record's
// fields must be in user units.
bool XformDialogBuild(XformDialogState* record, XformBuildRequest* request, bool quiet)
{
    request->parameters = 0;
    request->block = 0;
    request->quiet = quiet;
    if (!IsXformRow(request->row))
        return false;
    const TransformRow& row = kTransformTable[kConstructionTable[request->row].transformIndex];
    request->parentCount = row.parentCount;
    request->blockWords = row.blockWords;
    BuildState b = {.request = request, .quiet = quiet, .result = true, .missing = false, .question = kStatusOk};
    for (const ParamSource& source : kParamSources)
        if (row.sources & source.flag)
            TakeSource(&b, source);
    const ControlField* f = record->fields;
    // The fixed items are pushed in flag order, 0x800 up to 0x4000, because the block is read back
    // in that order. Row 25 therefore stores its angle item before its distance item.
    if (row.sources & kXformSrcFixedAngle)
        PushFixedAngle(&b, f, row.kernel);
    if (row.sources & kXformSrcFixedRatio)
        PushFixedRatio(&b, f);
    if (row.sources & kXformSrcFixedDistance)
        PushFixedDistance(&b, f[kXformDistance]);
    if (row.sources & kXformSrcFixedVertical)
        PushFixedDistance(&b, f[kXformVerticalDistance]);
    // A missing object fails the build without a question, since no answer could supply the
    // parent. An undefined parameter leaves the choice to the user, and a quiet build goes ahead
    // without asking.
    if (b.result && b.missing)
        b.result = false;
    else if (b.result && b.question != kStatusOk && !quiet)
        b.result = AskAlert(b.question, false, 1);
    if (!b.result)
        FreeRequestLists(request);
    return b.result;
}

// ---- Construction

// A pre-image that is its own image, or the vector's tail whose image is the head.
static SketchObject* ExistingImage(SketchObject* image, uint16_t* status)
{
    *status = kCreateReused;
    // An image the user had hidden is brought back, and the extra status bit tells the caller that
    // its visibility changed.
    if (image->visibility == kVisHiddenByUser) {
        SetObjectHidden(image, kVisShown, false);
        *status = kCreateReused | kCreateShown;
    }
    return image;
}

// Returns 0 for an empty list without touching ok, so 0 means failure only when ok has become
// false.
static ListHandle CopyList(ListHandle list, bool* ok)
{
    uint16_t count = 0;
    const uint32_t* entries = ListEntriesAndCount(list, &count);
    ListHandle copy = 0;
    if (count == 0)
        return copy;
    if (!ListNew(count, count, &copy)) {
        *ok = false;
        return 0;
    }
    std::memcpy(ListEntries(copy), entries, sizeof(uint32_t) * count);
    return copy;
}

// Makes the image of the selected object at this index for CreateObjectBatch. The parents are the
// pre-image followed by the parameters: row 24 gets the pre-image and two distances, the 3 parents
// its table row asks for.
static SketchObject* XformImageGenerator(int32_t index, void* user, uint16_t* status)
{
    auto* request = static_cast<XformBuildRequest*>(user);
    SketchObject* pre = ObjFromHandle(ListGet(request->selected, static_cast<uint16_t>(index)));
    const uint32_t first = ListGet(request->parameters, 0);
    // The parameters are tail and head, so translating the tail by the vector lands on the head,
    // which already exists.
    if (request->row == kRowTranslateByVector && pre->handle == first)
        return ExistingImage(ObjFromHandle(ListGet(request->parameters, 1)), status);
    if (request->row >= kFirstCentreRow && pre->handle == first)
        return ExistingImage(pre, status);
    bool ok = true;
    // Each image gets its own copy of the block, because request->block is needed for the next
    // pre-image and is freed after the batch.
    ListHandle block = request->blockWords ? CopyList(request->block, &ok) : 0;
    ListHandle parents = 0;
    ok = ok && ListAppend(&parents, pre->handle);
    uint16_t count = 0;
    ListCount(request->parameters, &count);
    for (uint16_t i = 0; ok && i < count; ++i)
        ok = ListAppend(&parents, ListGet(request->parameters, i));
    if (!ok) {
        // CreateObject has not been given the lists yet, so they must be freed here.
        ListFree(&block);
        ListFree(&parents);
        *status = kStatusNoMemory;
        return nullptr;
    }
    SketchObject* image = CreateObject(request->row, nullptr, parents, block, true, false, status);
    // Only a newly made image is flagged. With a nonzero status the object may be one the user
    // already had, and the flag would make it unpickable.
    if (image && *status == 0 && request->quiet)
        image->objFlags |= kPreviewImage;
    return image;
}

// Expects a request from a successful build and frees its lists on each path. The pre-images come
// from the current selection; an empty one, or a failure to list it, gives false.
bool XformConstructImages(XformBuildRequest* request)
{
    uint16_t count = 0;
    SketchObject* last = nullptr;
    if (SelToList(&count, &request->selected, 0) && count > 0)
        last = CreateObjectBatch(!request->quiet, false, count, XformImageGenerator, BatchRollback, request,
                                 kUndoNameFromObjects);
    ListFree(&request->selected);
    FreeRequestLists(request);
    return last != nullptr;
}

// ---- The preview

static void RestoreSelection(const XformPreviewState* preview)
{
    SelClear();
    for (uint16_t i = 0; i < preview->count; ++i) {
        SketchObject* o = ObjFromHandle(ListGet(preview->selection, i));
        if (ObjIsListed(o))
            SelAdd(o);
    }
}

// Takes the sketch back to the state before the preview. When no preview is active, it leaves both
// the undo chain and the selection alone.
static void RemovePreview(XformPreviewState* preview)
{
    if (!preview->active)
        return;
    preview->active = 0;
    Sketch* sketch = gCurrentSketch;
    // One undo step may not reach the mark, so steps are undone until it is the newest record
    // again. A failed replay ends the loop, since the chain might otherwise never reach the mark.
    while (sketch->undoNewest != preview->undoMark)
        if (StatusIsFailure(UndoReplay(true)))
            break;
    UndoDiscardRedo(sketch, nullptr);
    RestoreSelection(preview);
}

// Replaces the current preview with one for the fields as they now stand. XformDialogRun also
// calls it with kXformRunning cleared, which removes the last preview without building another.
void XformDialogPreview(ControlField* fields)
{
    XformPreviewState* preview = gXformPreview;
    if (!preview)
        return;
    RemovePreview(preview);
    if (Value(fields, kXformRunning) != 1)
        return;
    // The record is the sketch's XformDialogState, whose first member is the field array.
    auto* record = reinterpret_cast<XformDialogState*>(fields);
    XformBuildRequest request{};
    // May be -1 while the marks are incomplete; the quiet build then fails and the dialog simply
    // shows no preview.
    request.row = XformDialogConstruction(record);
    if (!XformDialogBuild(record, &request, true))
        return;
    // Taken after the old preview is removed and before the new one is built, so that undoing to
    // it removes exactly the new images.
    preview->undoMark = gCurrentSketch->undoNewest;
    preview->active = XformConstructImages(&request);
}

// The sketch's redo steps stay out of the chain while previews come and go.
static void HoldRedo(XformPreviewState* preview, UndoRecord** base)
{
    Sketch* sketch = gCurrentSketch;
    preview->heldRedo = sketch->redoPoint;
    *base = sketch->undoNewest;
    if (!preview->heldRedo)
        return;
    // Both links are cut, because RemovePreview discards the redo steps it finds and would
    // otherwise drop the user's own.
    sketch->redoPoint = nullptr;
    if (sketch->undoNewest)
        sketch->undoNewest->next = nullptr;
}

// Puts them back; dropped instead when the preview could not be fully undone.
static void ReturnRedo(XformPreviewState* preview, const UndoRecord* base)
{
    UndoRecord* held = preview->heldRedo;
    preview->heldRedo = nullptr;
    if (!held)
        return;
    Sketch* sketch = gCurrentSketch;
    // Clears redo steps left by the preview before the held chain is linked back in their place.
    UndoDiscardRedo(sketch, nullptr);
    held->previous = sketch->undoNewest;
    if (sketch->undoNewest)
        sketch->undoNewest->next = held;
    sketch->redoPoint = held;
    // If the newest record is not the one from before the dialog, preview steps remain and the
    // held steps no longer follow from the sketch's state. They are linked first so that
    // UndoDiscardRedo can reach them.
    if (sketch->undoNewest != base)
        UndoDiscardRedo(sketch, nullptr);
    if (gCurrentIsFront)
        kCoreHooks.markCommandsDirty(kBucketUndo);
}

// Runs one dialog from its opening to the final images. The early exits come before the unit
// conversion and before redo is held, so they have only the selection list to free. The result is
// 0 whether or not images were made.
int32_t XformDialogRun(int32_t dialogKind, int32_t kind)
{
    XformDialogState* record = &gCurrentSketch->transformState;
    ControlField* f = record->fields;
    XformPreviewState preview{};
    if (!SelToList(&preview.count, &preview.selection, 0))
        return 0;
    f[kXformKind].value.whole = kind;
    if ((kind == kXformRotateKind || kind == kXformDilateKind) && !MarkEnsureCenter(kind)) {
        ListFree(&preview.selection);
        return 0;
    }
    // Must precede the first preview, whose build reads the fields as user units.
    XformDialogUnits(kind, record, true);
    UndoRecord* base = nullptr;
    HoldRedo(&preview, &base);
    gXformPreview = &preview;
    // XformDialogPreview builds nothing unless this is 1, so it is set before the first call.
    f[kXformRunning].value.whole = 1;
    XformDialogPreview(f);
    kCoreHooks.beginPick(record, XformPickFilter, XformPickAccept, nullptr);
    const bool ok = RunSketchDialog(dialogKind, f, XformDialogPreview, kFirstHelpTopic + dialogKind, 1);
    kCoreHooks.cancelPick();
    // The closing order matters: the last preview is undone first, then the user's redo steps
    // return, and only then is the pointer to this local preview cleared. The final images thus
    // start from the sketch as it was before the dialog.
    f[kXformRunning].value.whole = 0;
    XformDialogPreview(f);
    ReturnRedo(&preview, base);
    gXformPreview = nullptr;
    ListFree(&preview.selection);
    if (ok) {
        // The row is worked out afresh because marks and fields may have changed while the dialog
        // was open. This build is not quiet, so the alerts and questions the preview suppressed
        // can now appear.
        XformBuildRequest request{};
        request.row = XformDialogConstruction(record);
        if (XformDialogBuild(record, &request, false))
            XformConstructImages(&request);
    }
    // Also runs after a cancelled dialog, since the fields were converted on the way in.
    XformDialogUnits(kind, record, false);
    return 0;
}

// Translate, rotate and dilate open their dialogs; reflection needs nothing but a mirror and is
// built at once. Its row reads no dialog fields, so no unit conversion surrounds it. Other
// arguments do nothing.
int32_t XformExecute(int32_t argument)
{
    if (argument >= kXformTranslateKind && argument <= kXformDilateKind)
        return XformDialogRun(argument, argument);
    if (argument != kXformReflectKind)
        return 0;
    if (!MarkEnsureMirror()) {
        ReportAlert(kAlertNoMirror, 1);
        return 0;
    }
    XformBuildRequest request{};
    request.row = kRowReflect;
    if (XformDialogBuild(&gCurrentSketch->transformState, &request, false))
        XformConstructImages(&request);
    return 0;
}

// ---- Picking

static bool HoldsSlot(int32_t slot, const SketchObject* o)
{
    return MarkedHolder(slot) == o;
}

// Refuses the present centre, which would change nothing, and a sole selected object, which the
// final build would reject with an alert.
static bool IsCentreCandidate(const SketchObject* o)
{
    return !HoldsSlot(kMarkCenter, o) && !IsOnlySelected(o);
}

static uint16_t Hint(bool* pickable, bool value, uint16_t hint)
{
    *pickable = value;
    return hint;
}

// The hint over the object (0: nothing to click there) and whether it may be clicked.
static uint16_t PickHint(const ControlField* f, const SketchObject* o, bool* pickable)
{
    const int32_t kind = Value(f, kXformKind);
    const bool point = o->objClass == kClassPoint;
    switch (kind) {
    case kXformTranslateKind:
        // The present head cannot be clicked again, because it would move to the tail as well and
        // leave a vector from a point to itself.
        if (point)
            return Hint(pickable, !HoldsSlot(kSlotVectorHead, o), 30);
        if (KindIsA(o->kind, kKindDistanceMeasurement))
            return Hint(pickable, Value(f, kXformTranslateMode) != kXformPolar || !HoldsSlot(kMarkFirstDistance, o), 32);
        if (KindIsA(o->kind, kKindAngleMeasurement))
            return Hint(pickable, !HoldsSlot(kMarkAngleMeasure, o), 31);
        return 0;
    case kXformRotateKind:
        if (point)
            return Hint(pickable, IsCentreCandidate(o), 33);
        if (KindIsA(o->kind, kKindAngleMeasurement))
            return Hint(pickable, !HoldsSlot(kMarkAngleMeasure, o), 34);
        return 0;
    case kXformDilateKind:
        if (point)
            return Hint(pickable, IsCentreCandidate(o), 35);
        if (KindIsA(o->kind, kKindPlainMeasurement))
            return Hint(pickable, !HoldsSlot(kMarkRatioMeasure, o), 37);
        // Clicking the present denominator again would make the same segment the numerator too,
        // giving a ratio of 1.
        if (o->objClass == kClassStraight)
            return Hint(pickable, !HoldsSlot(kSlotDenominator, o), 36);
        return 0;
    default:
        return 0;
    }
}

// Returns 1 and shows a hint for an object that may be clicked, otherwise 0 with the hint cleared.
// Preview images are normally refused, since the next preview undoes them and a mark on one would
// lose its object.
int32_t XformPickFilter(void* user, SketchObject* object)
{
    const auto* record = static_cast<const XformDialogState*>(user);
    bool pickable = false;
    uint16_t hint = 0;
    if (object && (!(object->objFlags & kPreviewImage) || MarkHasFlag(kCustomToolFlag, object)))
        hint = PickHint(record->fields, object, &pickable);
    if (hint && pickable) {
        TipShowHint(kHintList, hint);
        return 1;
    }
    kCoreHooks.clearStatusTip(0);
    return 0;
}

// Only remembers the object; the marks change when the returned action runs.
PickAfterFn XformPickAccept(void*, SketchObject* object)
{
    gXformPicked = object;
    return XformPickAction;
}

static void PickTranslate(ControlField* f, SketchObject* o)
{
    int32_t& mode = f[kXformTranslateMode].value.whole;
    if (o->objClass == kClassPoint) {
        // The old head becomes the tail. Clicking A, B and then C gives the vector A to B and then
        // B to C; after A alone, with no tail marked earlier, the mode stays as it was.
        if (SketchObject* head = MarkedHolder(kSlotVectorHead))
            MarkSet(kSlotVectorTail, head, false);
        MarkSet(kSlotVectorHead, o, true);
        if (MarkedHolder(kSlotVectorTail))
            mode = kXformByVector;
    } else if (KindIsA(o->kind, kKindDistanceMeasurement)) {
        // The by-vector row reads no distances, so the mode must change for the click to have an
        // effect.
        if (mode == kXformByVector)
            mode = kXformPolar;
        MarkSet(mode == kXformPolar ? kMarkFirstDistance : kMarkSecondDistance, o, true);
    } else {
        MarkSet(kMarkAngleMeasure, o, true);
        // Among the translation modes only polar uses an angle.
        mode = kXformPolar;
    }
}

static void PickRotate(ControlField* f, SketchObject* o)
{
    if (o->objClass == kClassPoint) {
        MarkSet(kMarkCenter, o, true);
        return;
    }
    MarkSet(kMarkAngleMeasure, o, true);
    // Without this flag XformDialogConstruction would keep choosing row 31 and the typed angle.
    f[kXformRotateMarked].value.whole = 1;
}

// The first segment clicked becomes the numerator, the second the denominator.
static void PickDilate(ControlField* f, SketchObject* o)
{
    if (o->objClass == kClassPoint) {
        MarkSet(kMarkCenter, o, true);
        return;
    }
    if (KindIsA(o->kind, kKindPlainMeasurement)) {
        MarkSet(kMarkRatioMeasure, o, true);
        f[kXformRatioMarked].value.whole = 1;
        return;
    }
    // Read before the slot is overwritten. Clicking S and then T leaves S as numerator and T as
    // denominator, so lengths 3 and 2 give the ratio 1.5.
    SketchObject* previous = MarkedHolder(kSlotDenominator);
    MarkSet(kSlotDenominator, o, false);
    if (previous)
        MarkSet(kSlotNumerator, previous, true);
    // One segment alone gives no ratio, so the typed ratio stays in use until both slots are
    // filled.
    if (MarkedHolder(kSlotNumerator))
        f[kXformRatioMarked].value.whole = 1;
}

// Applies the click to the marks and mode for the dialog's kind, then refreshes the preview.
int32_t XformPickAction(void* user)
{
    auto* record = static_cast<XformDialogState*>(user);
    ControlField* f = record->fields;
    if (SketchObject* o = gXformPicked) {
        switch (Value(f, kXformKind)) {
        case kXformTranslateKind:
            PickTranslate(f, o);
            break;
        case kXformRotateKind:
            PickRotate(f, o);
            break;
        case kXformDilateKind:
            PickDilate(f, o);
            break;
        default:
            break;
        }
    }
    XformDialogPreview(f);
    return 1;
}

// ---- Captions of marked parameters

static LayoutNode* MarkedLabel(int32_t slot)
{
    if (!MarkGroupComplete(slot))
        return nullptr;
    SketchObject* o = gCurrentSketch->marks[slot].object;
    if (!o)
        return nullptr;
    return KindIsA(o->kind, kKindMeasurement) ? MeasGetNameText(o, nullptr) : LayBuildObjectLabel(o, nullptr, 1, 0);
}

struct TemplateHolders {
    SketchObject* objects[3];
};

// "1" to "3" name the holders; every other code goes to the object placeholder
// with the first holder as its object.
static int32_t TemplatePlaceholder(LayoutNode** out, const char* text, int32_t length, LayoutNode* parent,
                                   LayoutContext* context)
{
    auto* holders = static_cast<TemplateHolders*>(context->user);
    // The digit is a one-based index, so "2" selects objects[1].
    if (length == 1 && text[0] >= '1' && text[0] <= '3') {
        *out = LayBuildObjectLabel(holders->objects[text[0] - '1'], parent, 0, 0);
        return *out ? kLayParseOk : kLayParseNoMemory;
    }
    LayoutContext objectContext = {.fontMap = nullptr, .placeholder = LayObjectPlaceholder,
                                   .user = holders->objects[0]};
    return LayObjectPlaceholder(out, text, length, parent, &objectContext);
}

// The template of the entry with the holders' names and codes of the first.
static LayoutNode* HoldersTemplate(uint16_t entry, TemplateHolders holders)
{
    char text[256];
    GetListString256(kTemplateList, entry, text);
    LayoutContext context = {.fontMap = nullptr, .placeholder = TemplatePlaceholder, .user = &holders};
    LayoutNode* root = nullptr;
    // Warnings still give a usable caption; only results above kLayParseWarning are turned into
    // null.
    if (LayParseTemplate(&root, text, &context) > kLayParseWarning)
        return nullptr;
    return root;
}

// All three slots are tested and passed on, so a template that needs fewer objects repeats one, as
// the centre caption does.
static LayoutNode* MarkedTemplate(uint16_t entry, int32_t a, int32_t b, int32_t c)
{
    if (!MarkGroupComplete(a) || !MarkGroupComplete(b) || !MarkGroupComplete(c))
        return nullptr;
    const MarkSlot* marks = gCurrentSketch->marks;
    return HoldersTemplate(entry, {{marks[a].object, marks[b].object, marks[c].object}});
}

// The plotted function's variable between two signs "less or equal"; the
// function is field 2 of the Plot pane's record, enabled for function plots.
static LayoutNode* PlotVariableCaption(const ControlField* record)
{
    constexpr int32_t kPlotFunctionField = 2;
    const ControlField* field = record ? &record[kPlotFunctionField] : nullptr;
    // The field's type is checked before its pointer is used, because the value is shared with
    // whole and real numbers.
    if (!field || field->type != kFieldPointer || !(field->flags & kFieldEnabled) || !field->value.pointer)
        return nullptr;
    auto* function = static_cast<SketchObject*>(field->value.pointer);
    return HoldersTemplate(29, {{function, function, function}});
}

// Tries measurement, segments and points in the order XformDialogConstruction does, so the caption
// names the ratio the dialog would use.
static LayoutNode* RatioCaption()
{
    if (MarkGroupComplete(kMarkRatioMeasure))
        return MarkedLabel(kMarkRatioMeasure);
    if (MarkGroupComplete(kMarkSegmentRatio))
        return MarkedTemplate(27, kSlotNumerator, kSlotDenominator, kSlotDenominator);
    if (MarkGroupComplete(kMarkPointRatio))
        return MarkedTemplate(28, kMarkPointRatioCommon, kSlotRatioDenominatorPoint, kSlotRatioNumeratorPoint);
    return nullptr;
}

// Maps a caption code to the marked object or objects it stands for; null means there is nothing
// to name. The record is used only by the plot caption and may be null.
LayoutNode* XformDefaultParam(int32_t type, const ControlField* record)
{
    switch (type) {
    case 0:
        return MarkedLabel(kSlotVectorHead);
    case 1:
        return MarkedLabel(kSlotVectorTail);
    case 2:
        if (MarkGroupComplete(kMarkAngleMeasure))
            return MarkedLabel(kMarkAngleMeasure);
        // The points are listed as in kParamSources, so the caption reads in the same order as the
        // image's parents.
        return MarkedTemplate(26, kSlotAngleLast, kMarkAngleVertex, kSlotAngleFirst);
    case 3:
        return RatioCaption();
    case 4:
        return MarkedLabel(kMarkFirstDistance);
    case 5:
        return MarkedLabel(kMarkSecondDistance);
    case 6:
        return MarkedTemplate(25, kMarkCenter, kMarkCenter, kMarkCenter);
    case 7:
        return PlotVariableCaption(record);
    default:
        return nullptr;
    }
}
