// Replay of tool objects. A counterpart is made in two phases: everything of
// the tool object is first read with the tool sketch current (its lists live in
// the tool's pool, its records go out through their stored forms), then the
// object is built with the target current. The stored forms are the ones the
// document reader checks, so a damaged tool gives the reader's statuses.
#include "core/interaction/tool_replay.h"

#include <algorithm>
#include <cstring>

#include "core/base/memory.h"
#include "core/files/param_stream.h"
#include "core/geometry/path.h"
#include "core/geometry/picture.h"
#include "core/model/kinds.h"
#include "core/model/object.h"
#include "core/model/sketch.h"
#include "core/text/text_style.h"
#include "core/text/labels.h"
#include "core/values/derivative.h"
#include "core/values/expr_record.h"
#include "core/values/measurements.h"

namespace {

// Copies objects from a tool sketch into the current sketch, one tool number at a time. A ToolCtx
// links the two sides: its entries hold the counterpart made for a number, and parents are looked
// up there, so an object can be replayed after its parents and not before. The activity of the
// current sketch selects whether a tool is used, copied or built. ToolMakeFromObjects runs the
// same path the other way round: it lends the current sketch's objects out as a temporary tool,
// replays them into a new sketch and numbers the results as that sketch's tool objects.
constexpr int32_t kStoredLevel = 4;
constexpr int32_t kDrawnPoints = 2;
constexpr int32_t kToolCodeNone = 5;

using TransferFn = int32_t (*)(TransferContext* context);

// What a counterpart is made from, read out of the tool sketch.
struct ObjectImage {
    CreationRecord record;
    uint32_t* parents;  // tool numbers
    uint16_t parentCount;
    uint32_t* params;
    uint16_t paramCount;
    uint8_t* extension;  // stored form
    uint32_t extensionLength;
    uint8_t* classData;  // stored form
    uint32_t classLength;
    LabelBlock label;
    // Says that the label text belongs to this image. Build clears it when it hands the label on,
    // and ImageFree then leaves the text alone.
    bool hasLabel;
    bool labelShown;
    int32_t labelState;
};

void ImageFree(ObjectImage* image)
{
    MemFree(image->parents);
    MemFree(image->params);
    MemFree(image->extension);
    MemFree(image->classData);
    if (image->hasLabel)
        LabelTextFree(&image->label);
    *image = {};
}

SketchObject** ToolObjects(const Sketch* tool)
{
    return static_cast<SketchObject**>(tool->toolObjects);
}

// A null object gives a side without base or kind. ExtensionExtra uses that form to ask for a
// native size and then, for text classes, points the base at a plain block of its own.
TransferSide ObjectSide(SketchObject* object)
{
    TransferSide side{};
    side.mode = kTransferObject;
    side.addressing = kTransferObjectRecord;
    side.base = reinterpret_cast<uint8_t*>(object);
    if (object) {
        side.row = object->row;
        side.kind = object->kind;
        side.params = object->params;
    }
    return side;
}

TransferSide StoredSide(uint8_t* body, uint32_t length)
{
    TransferSide side{};
    side.mode = kTransferStored;
    side.cursor = body;
    side.length = length;
    side.version = kStoredLevel;
    side.option = kStoredLevel;
    return side;
}

// The stored form of one of the object's records, a MemAlloc block.
StatusCode StoreRecord(TransferFn transfer, SketchObject* object, uint8_t** body, uint32_t* length)
{
    // Two passes run the same transfer function: kTransferSize leaves the needed length in the
    // destination, then kTransferMove writes into a block of that length.
    TransferContext context{};
    context.operation = kTransferSize;
    context.advance = true;
    context.codes = &kObjFileCodes;
    context.source = ObjectSide(object);
    context.destination = StoredSide(nullptr, 0);
    StatusCode status = transfer(&context);
    if (StatusIsFailure(status))
        return status;
    *length = context.destination.length;
    *body = static_cast<uint8_t*>(MemAlloc(std::max<uint32_t>(*length, 1), kMemZero));
    // The request is at least one byte, so a record of length 0 still has a block and Build sees a
    // non-null extension. On a failed move the block stays with the caller, and ImageFree frees
    // it.
    if (!*body)
        return kStatusNoMemory;
    context.operation = kTransferMove;
    context.destination = StoredSide(*body, *length);
    status = transfer(&context);
    return status == kStatusInternal ? kStatusMalformed : status;
}

// Reads the tool object's lists, records and label; the tool sketch is current.
StatusCode ReadImage(const Sketch* tool, SketchObject* t, int32_t row, ObjectImage* image)
{
    // The row comes from the caller, not from the object: Replicate passes 0 for a free copy, and
    // with row 0 the parent and parameter lists are read as empty.
    image->record = {row, t->traced, t->visibility, t->objClass, t->lineStyle, t->kind, t->color};
    uint16_t count = 0;
    const uint32_t* entries = ListEntriesAndCount(row != 0 ? t->parents : 0, &count);
    if (count) {
        image->parents = static_cast<uint32_t*>(MemAlloc(count * sizeof(uint32_t), 0));
        if (!image->parents)
            return kStatusNoMemory;
        for (uint16_t i = 0; i < count; ++i) {
            const SketchObject* parent = ObjFromHandle(entries[i]);
            // A parent is stored as its number in the tool, since handles of the tool sketch mean
            // nothing in the target. The number is checked both ways: a parent that says 3 must
            // also be the object at position 3, or the tool is malformed.
            const int32_t n = parent ? parent->givenIndex : -1;
            if (!parent || n < 0 || n >= tool->toolObjectCount || ToolObjects(tool)[n] != parent)
                return kStatusMalformed;
            image->parents[i] = static_cast<uint32_t>(n);
        }
        image->parentCount = count;
    }
    entries = ListEntriesAndCount(row != 0 ? t->params : 0, &count);
    if (count) {
        image->params = static_cast<uint32_t*>(MemAlloc(count * sizeof(uint32_t), 0));
        if (!image->params)
            return kStatusNoMemory;
        std::memcpy(image->params, entries, count * sizeof(uint32_t));
        image->paramCount = count;
    }
    const ObjectClass& cls = ClassRow(t->objClass);
    StatusCode status = kStatusOk;
    if (cls.transferExtension &&
        StatusKeepWorse(&status, StoreRecord(cls.transferExtension, t, &image->extension, &image->extensionLength)))
        return status;
    if (cls.transferRecord &&
        StatusKeepWorse(&status, StoreRecord(cls.transferRecord, t, &image->classData, &image->classLength)))
        return status;
    image->labelShown = t->labelShown;
    image->labelState = LabelGetState(t);
    return status;
}

// The label the counterpart takes over: a copy of the tool object's.
StatusCode CopyLabel(SketchObject* t, ObjectImage* image)
{
    image->label = t->detail->label;
    // The struct copy takes the tool label's text storage with it. Length and inline text are
    // emptied first, so that LabelBlockSetText gives the copy text of its own and two labels do
    // not share one block.
    image->label.heapLength = 0;
    image->label.text.inlineText[0] = 0;
    int32_t length = 0;
    const char* text = LabelText(t->detail->label, &length);
    if (!LabelBlockSetText(&image->label, text, length))
        return kStatusNoMemory;
    image->hasLabel = true;
    return kStatusOk;
}

// The native form the creation hook takes: an image, or a text object's init record.
StatusCode ExtensionExtra(const ObjectImage& image, int32_t objClass, uint8_t** native)
{
    TransferFn transfer = ClassRow(objClass).transferExtension;
    TransferContext context{};
    context.operation = kTransferSize;
    context.codes = &kObjFileCodes;
    context.source = StoredSide(nullptr, 0);
    context.destination = ObjectSide(nullptr);
    if (StatusCode status = transfer(&context); StatusIsFailure(status))
        return status;
    const uint32_t size = context.destination.length;
    *native = static_cast<uint8_t*>(MemAlloc(std::max<uint32_t>(size, 1), kMemZero));
    if (!*native)
        return kStatusNoMemory;
    context = {};
    context.operation = kTransferMove;
    context.advance = true;
    context.codes = &kObjFileCodes;
    context.source = StoredSide(image.extension, image.extensionLength);
    // For a class with textOps the block is addressed like an object record, through the base; for
    // the others it is an image with a cursor and a length.
    if (ClassRow(objClass).textOps) {
        context.destination = ObjectSide(nullptr);
        context.destination.base = *native;
    } else {
        context.destination.mode = kTransferImage;
        context.destination.cursor = *native;
        context.destination.length = size;
    }
    const StatusCode status = transfer(&context);
    return status == kStatusInternal ? kStatusMalformed : status;
}

StatusCode ApplyClassData(const ObjectImage& image, SketchObject* object)
{
    // The way back from StoreRecord, straight into the new object. The object counts as defined
    // once the transfer has worked; when copying, CopyDetails later replaces that with the tool
    // object's own state.
    TransferContext context{};
    context.operation = kTransferMove;
    context.advance = true;
    context.codes = &kObjFileCodes;
    context.source = StoredSide(image.classData, image.classLength);
    context.destination = ObjectSide(object);
    const StatusCode status = ClassRow(object->objClass).transferRecord(&context);
    if (!StatusIsFailure(status))
        object->defined = 1;
    return status == kStatusInternal ? kStatusMalformed : status;
}

// The parents in the target: the counterparts of the image's tool numbers.
StatusCode MapParents(const ToolCtx* ctx, const ObjectImage& image, ListHandle* parents, bool* swap)
{
    *parents = 0;
    *swap = false;
    if (image.parentCount == 0)
        return kStatusOk;
    if (!ListNew(image.parentCount, image.parentCount, parents))
        return kStatusNoMemory;
    for (uint16_t i = 0; i < image.parentCount; ++i) {
        const uint32_t n = image.parents[i];
        const SketchObject* counterpart = n < static_cast<uint32_t>(ctx->entryCount) ? ctx->entries[n].object : nullptr;
        if (!counterpart || !ObjIsListed(counterpart)) {
            ListFree(parents);
            return kStatusMalformed;
        }
        ListEntries(*parents)[i] = counterpart->handle;
        // The first parent alone decides about the swap; Build exchanges the two intersection rows
        // because of it and passes the mark on to the new entry.
        if (i == 0)
            *swap = (ctx->entries[n].flags & kToolEntrySwap) != 0;
    }
    // Parents that are distinct in the tool can meet in the target, for instance when two givens
    // were matched to the same point; the row goes along because the check depends on the
    // construction.
    if (!CheckDistinctParents(image.record.row, ListEntries(*parents), image.parentCount)) {
        ListFree(parents);
        return kStatusParentsNotDistinct;
    }
    return kStatusOk;
}

// The parameter block: the tool's words, or a fresh block on the new path for
// a point on a path in use, none while a tool is built.
StatusCode MakeParams(const ObjectImage& image, int32_t mode, ListHandle parents, ListHandle* params)
{
    *params = 0;
    // The path in the target may be of another kind than the tool's and take a different number of
    // words. In use mode the count therefore comes from the new path and the block starts as
    // zeros; a path without an interface gets no block.
    uint16_t words = image.paramCount;
    const bool onPath = image.record.row == kRowPointOnPath;
    if (onPath && mode == kToolModeBuild)
        return kStatusOk;
    if (onPath && mode == kToolModeUse) {
        const SketchObject* path = ObjFromHandle(ListGet(parents, 0));
        const PathInterface* ops = path ? PathInterfaceOf(path->kind) : nullptr;
        words = ops ? static_cast<uint16_t>(ops->paramWords) : 0;
    }
    if (words == 0)
        return kStatusOk;
    if (!ListNew(words, words, params))
        return kStatusNoMemory;
    uint32_t* to = ListEntries(*params);
    if (onPath && mode == kToolModeUse)
        std::memset(to, 0, words * sizeof(uint32_t));
    else
        std::memcpy(to, image.params, words * sizeof(uint32_t));
    return kStatusOk;
}

// A replayed label "=..." names its references by the counterparts' labels.
void SubstituteLabel(const ToolCtx* ctx, SketchObject* object)
{
    int32_t length = 0;
    const char* text = LabelText(object->detail->label, &length);
    if (length < 1 || text[0] != '=')
        return;
    char buffer[kLabelTextMax + 1];
    // The leading '=' is left out. For "={1}{2}" the buffer gets "{1}{2}", which turns into "AB"
    // when the two counterparts are labelled A and B. Text beyond kLabelTextMax is cut.
    const auto kept = static_cast<size_t>(std::min(length - 1, kLabelTextMax));
    std::memcpy(buffer, text + 1, kept);
    buffer[kept] = 0;
    ToolSubstituteNames(ctx, buffer, sizeof buffer);
    LabelSetUserText(object, buffer, true);
    if (KindIsA(object->kind, kKindMeasurement))
        MeasSetNameFromLabel(object);
}

void ShowLabels(SketchObject* object, const ObjectImage& image)
{
    // These are the target's preferences, since the tool sketch is no longer current. The cases
    // are tried in order and at most one applies: automatic point labels, then a label shown in
    // the tool, then the labels of a measured value's parents.
    const SketchDefaults& prefs = gCurrentSketch->prefs;
    const bool visible = object->visibility == kVisShown;
    const ObjectClass& cls = ClassRow(object->objClass);
    const bool canLabel = cls.hasLabel && cls.hasLabel(object);
    if (object->objClass == kClassPoint && prefs.autoLabelPoints && !object->labelShown && visible)
        LabelSetVisible(object, true, nullptr, false);
    else if (image.labelShown && canLabel)
        LabelSetVisible(object, true, nullptr, false);
    else if (prefs.autoLabelMeasured && visible && KindIsA(object->kind, kKindMeasurement) &&
             LabelGetState(object) < kLabelTyped)
        LabelShowParents(object);
}

// What a copy takes over besides the record: style, values and picture.
void CopyDetails(SketchObject* object, const SketchObject* t, bool copying, bool labelPassed, int32_t labelState)
{
    if (labelPassed)
        LabelSetState(object, labelState);
    if (copying) {
        object->detail->style = t->detail->style;
        // Free objects, row 0, are left out here because Build has given them their class record
        // through ApplyClassData.
        if (object->row != 0 && ClassRow(object->objClass).copyValues)
            ClassRow(object->objClass).copyValues(object, t);
        object->defined = t->defined;
    }
    if (object->objClass == kClassPicture && (t->row != 0 || copying))
        PictureCopyImage(object, const_cast<SketchObject*>(t));
}

// The image's label text passes to the creation, which owns it from then on.
StatusCode Build(ToolCtx* ctx, int32_t number, ObjectImage& image, SketchObject** out)
{
    const int32_t mode = gCurrentSketch->activity;
    const bool copying = mode == kToolModeBuildCopy || mode == kToolModeCopy;
    SketchObject* t = ToolObjects(ctx->tool)[number];
    CreationRecord record = image.record;
    ListHandle parents = 0;
    bool swap = false;
    StatusCode status = MapParents(ctx, image, &parents, &swap);
    if (StatusIsFailure(status))
        return status;
    // A swapped first parent exchanges the two rows: an object recorded with
    // kRowIntersectStraightCurve1 is made with kRowIntersectStraightCurve2 and the reverse.
    // Without this the counterpart would take the other intersection.
    if (swap && (record.row == kRowIntersectStraightCurve1 || record.row == kRowIntersectStraightCurve2))
        record.row = record.row == kRowIntersectStraightCurve1 ? kRowIntersectStraightCurve2
                                                               : kRowIntersectStraightCurve1;
    ListHandle params = 0;
    if (StatusKeepWorse(&status, MakeParams(image, mode, parents, &params))) {
        ListFree(&parents);
        return status;
    }
    // The native form is made just when the class that will result is the recorded one. If the new
    // parents lead to another class, the extension would not fit it, and extra stays null.
    const int32_t made = ObjResultClass(record, parents);
    uint8_t* native = nullptr;
    if (made >= 0 && made == record.objClass && image.extension &&
        StatusKeepWorse(&status, ExtensionExtra(image, made, &native))) {
        if (native && ClassRow(made).onCreate)
            ClassRow(made).onCreate(nullptr, native);
        MemFree(native);
        ListFree(&parents);
        ListFree(&params);
        return status;
    }
    void* extra = native;
    // For these classes the creation takes the number itself, not an address, so the first four
    // bytes travel inside the pointer.
    if (native && ClassRow(made).extensionIsValue) {
        uint32_t value = 0;
        std::memcpy(&value, native, sizeof value);
        extra = reinterpret_cast<void*>(static_cast<uintptr_t>(value));
    }
    LabelBlock label = image.label;
    const bool passLabel = image.hasLabel;
    // Cleared before the creation is tried: on failure as well, ImageFree must not free a text
    // that has been handed over.
    image.hasLabel = false;
    uint16_t flags = 0;
    // A null object can mean lack of memory or a refused creation. The failure counter, compared
    // before and after, tells the two apart.
    const uint32_t failures = gMemFailures;
    SketchObject* object = CreateObjectWithStyle(record, extra, parents, params, passLabel ? &label : nullptr, &flags,
                                                 mode != kToolModeBuild && mode != kToolModeBuildCopy);
    MemFree(native);
    if (!object)
        return gMemFailures != failures ? kStatusNoMemory : kStatusMalformed;
    const bool reused = flags & kCreateReused;
    // A reused object was in the target already and keeps its own values, label and picture; it is
    // also left out of the created list.
    if (!reused) {
        if (record.row == 0 && image.classData)
            StatusKeepWorse(&status, ApplyClassData(image, object));
        if (passLabel && mode == kToolModeUse)
            SubstituteLabel(ctx, object);
        CopyDetails(object, t, copying, passLabel, image.labelState);
        ShowLabels(object, image);
        if (ClassRow(object->objClass).textCategory < 5)
            ObjRelayoutText(object, false);
        if (ctx->created && !ListAppend(&ctx->created, object->handle))
            StatusKeepWorse(&status, kStatusNoMemory);
    }
    ToolCtxEntry& entry = ctx->entries[number];
    entry.object = object;
    entry.flags = static_cast<uint16_t>((reused ? kToolEntryExisted : 0) | (flags & (kCreateShown | kCreateReversed)));
    if (swap)
        entry.flags |= kToolEntrySwap;
    *out = object;
    return status;
}

StatusCode Replicate(ToolCtx* ctx, int32_t number, bool asFree, SketchObject** out)
{
    *out = nullptr;
    if (!ctx->tool || number < 0 || number >= ctx->objectCount || number >= ctx->tool->toolObjectCount)
        return kStatusMalformed;
    SketchObject* t = ToolObjects(ctx->tool)[number];
    const int32_t mode = gCurrentSketch->activity;
    const bool copying = mode == kToolModeBuildCopy || mode == kToolModeCopy;
    ObjectImage image{};
    StatusCode status = kStatusOk;
    {
        SketchScope scope(ctx->tool);
        status = ReadImage(ctx->tool, t, asFree ? 0 : t->row, &image);
        const bool assumed = t->detail->label.assumed != 0;
        // An assumed label goes along in every mode, a typed one just when copying; otherwise the
        // counterpart is created without a label from the tool.
        if (!StatusIsFailure(status) && (assumed || (copying && LabelGetState(t) == kLabelTyped)))
            StatusKeepWorse(&status, CopyLabel(t, &image));
    }
    if (!StatusIsFailure(status))
        status = std::max(status, Build(ctx, number, image, out));
    ImageFree(&image);
    return status;
}

// Length of the label text of the counterpart a reference names, or -1 when
// the reference stays as it is; *text null for a missing counterpart.
int32_t ReferenceText(const ToolCtx* ctx, uint32_t n, const char** text)
{
    *text = nullptr;
    // With 5 objects, {6} is beyond them and stays as written, while {0} gets no number and
    // reports a missing counterpart.
    if (n > static_cast<uint32_t>(ctx->objectCount))
        return -1;
    int32_t number = -1;
    // A given is found through its row's object, whose givenIndex is the place in the entries;
    // without a tool the number is used directly. Later references count the objects from 1, so
    // with two givens {3} means entry 2.
    if (n >= 1 && n <= static_cast<uint32_t>(ctx->givenCount))
        number = ctx->tool ? ctx->tool->givens[n - 1].object->givenIndex : static_cast<int32_t>(n - 1);
    else if (n >= 1)
        number = static_cast<int32_t>(n - 1);
    SketchObject* object = number >= 0 && number < ctx->entryCount ? ctx->entries[number].object : nullptr;
    if (!object)
        return 0;
    int32_t length = 0;
    *text = GetObjectLabel(object, kLabelDerived, &length);
    return length;
}

}  // namespace

SketchObject* ToolObjectAt(const Sketch* tool, int32_t number)
{
    if (!tool || !tool->toolObjects || number < 0 || number >= tool->toolObjectCount)
        return nullptr;
    return ToolObjects(tool)[number];
}

// ToolCtxInit adds these counts up as extra entries behind the tool's objects: three givens, two
// of which take drawn points, need 4 more.
int32_t ToolDrawnPointCount(int32_t kind)
{
    if (kind < 0 || kind >= kKindCount || KindIsA(kind, kKindPointLike))
        return 0;
    return KindRow(kind).toolCode == kToolCodeNone ? 0 : kDrawnPoints;
}

bool ToolCtxFromCounts(ToolCtx* ctx, int32_t givenCount, int32_t objectCount, int32_t extra)
{
    *ctx = {};
    // An empty context is refused, and the count stays below kToolLinkUnplaced so that no entry
    // number can equal that value. The tool is left null, which ReferenceText allows for.
    const int32_t count = objectCount + extra;
    if (count <= 0 || count >= kToolLinkUnplaced)
        return false;
    ctx->entries = static_cast<ToolCtxEntry*>(MemAlloc(static_cast<size_t>(count) * sizeof(ToolCtxEntry), kMemZero));
    if (!ctx->entries)
        return false;
    ctx->givenCount = givenCount;
    ctx->objectCount = objectCount;
    ctx->entryCount = count;
    return true;
}

bool ToolCtxInit(ToolCtx* ctx, Sketch* tool, bool countDrawnGivens, bool keepCreated)
{
    *ctx = {};
    if (!tool || !tool->toolObjects || tool->givenCount < 0 || tool->givenCount > tool->toolObjectCount)
        return false;
    int32_t extra = 0;
    for (int32_t i = 0; countDrawnGivens && i < tool->givenCount; ++i)
        extra += ToolDrawnPointCount(tool->givens[i].kind);
    if (!ToolCtxFromCounts(ctx, tool->givenCount, tool->toolObjectCount, extra))
        return false;
    ctx->tool = tool;
    // A created list is kept from its first entry on; a placeholder list marks it wanted.
    if (keepCreated && !ListNew(4, 0, &ctx->created)) {
        ToolCtxFree(ctx, false);
        return false;
    }
    return true;
}

void ToolCtxFree(ToolCtx* ctx, bool makeDerivatives)
{
    uint16_t count = 0;
    ListCount(ctx->created, &count);
    if (makeDerivatives && count)
        DerivCreateAll(ctx->created, false);
    ListFree(&ctx->created);
    MemFree(ctx->entries);
    *ctx = {};
}

// Needs the target sketch current with its activity set, and counterparts in the context for the
// object's parents.
StatusCode ToolReplicateObject(ToolCtx* ctx, int32_t number, SketchObject** out)
{
    return Replicate(ctx, number, false, out);
}

// Stands in for a given in one of two ways. As a copy it is replayed as a free object with its own
// class; otherwise it becomes a plain placeholder, a calculation for measurements and calculations
// and a free point for everything else.
StatusCode ToolCreateFreeGiven(ToolCtx* ctx, int32_t index, SketchObject** out, bool asCopy)
{
    *out = nullptr;
    SketchObject* t = ctx->tool ? ToolObjectAt(ctx->tool, index) : nullptr;
    if (!t || index >= ctx->entryCount)
        return kStatusMalformed;
    if (asCopy)
        return Replicate(ctx, index, true, out);
    const bool value = t->objClass == kClassMeasurement || t->objClass == kClassCalculation;
    CreationRecord record{.row = kRowFree, .traced = 0, .visibility = t->visibility, .objClass = kClassPoint,
                          .lineStyle = t->lineStyle, .kind = kKindPoint, .color = t->color};
    CalcRecord calc{};
    if (value) {
        const int32_t calcKind = t->objClass == kClassCalculation ? CalcData(t)->kind : 4;
        if (!CalcCreateRecord(&calc, calcKind))
            return kStatusNoMemory;
        record.objClass = kClassCalculation;
        record.kind = t->objClass == kClassCalculation ? int32_t{t->kind} : int32_t{kKindParameter};
    }
    LabelBlock label{};
    bool hasLabel = false;
    if (LabelGetState(t) > 5) {
        // The label text lies in the tool sketch, so that sketch is current while it is read; the
        // scope ends before the object is created in the target. If the text cannot be set, the
        // object is made without a label.
        SketchScope scope(ctx->tool);
        int32_t length = 0;
        const char* text = LabelText(t->detail->label, &length);
        label.anchor = kLabelAnchorUnset;
        label.width = -1;
        label.state = LabelGetState(t);
        hasLabel = LabelBlockSetText(&label, text, length);
    }
    uint16_t flags = 0;
    SketchObject* object =
        CreateObjectWithStyle(record, value ? &calc : nullptr, 0, 0, hasLabel ? &label : nullptr, &flags, false);
    if (!object)
        return kStatusNoMemory;
    object->defined = 0;
    ctx->entries[index] = {.object = object, .flags = 0, .link = ctx->entries[index].link};
    if (ctx->created && !ListAppend(&ctx->created, object->handle))
        return kStatusNoMemory;
    *out = object;
    return kStatusOk;
}

void ToolSortGivens(Sketch* tool)
{
    ToolGiven* g = tool->givens;
    const int32_t count = tool->givenCount;
    const auto assumed = [](const ToolGiven& given) { return given.object->detail->label.assumed != 0; };
    // Neighbours change places just when an assumed given stands behind one that is not, so both
    // groups keep their order. With assumed givens marked *, a b* c d* becomes b* a d* c after the
    // first pass and b* d* a c after the second; the third finds nothing and stops.
    for (int32_t pass = 0; g && pass < count; ++pass) {
        bool swapped = false;
        for (int32_t i = 0; i + 1 < count; ++i) {
            if (!assumed(g[i]) && assumed(g[i + 1])) {
                std::swap(g[i], g[i + 1]);
                swapped = true;
            }
        }
        if (!swapped)
            break;
    }
    // Givens first, in given order; the steps keep their order behind them.
    SketchObject** all = ToolObjects(tool);
    if (!all || !g)
        return;
    int32_t next = count;
    for (int32_t i = 0; i < tool->toolObjectCount; ++i)
        all[i]->givenIndex = -2;
    for (int32_t i = 0; i < count; ++i)
        g[i].object->givenIndex = i;
    SketchObject** end = all + tool->toolObjectCount;
    // Brings the steps behind the givens without changing their order. The givens are still in
    // their old array order afterwards, so the next loop writes them again in row order; this
    // relies on each given being in the array once.
    std::stable_partition(all, end, [](const SketchObject* o) { return o->givenIndex >= 0; });
    for (int32_t i = 0; i < count; ++i)
        all[i] = g[i].object;
    for (SketchObject** o = all + count; o < end; ++o)
        (*o)->givenIndex = next++;
}

void ToolSubstituteNames(const ToolCtx* ctx, char* text, int32_t capacity)
{
    const int32_t limit = std::min(capacity - 1, kLabelTextMax);
    if (limit < 0)
        return;
    char result[kLabelTextMax + 1];
    int32_t used = 0;
    const auto put = [&](const char* bytes, int32_t n) {
        n = std::min(n, limit - used);
        if (n > 0)
            std::memcpy(result + used, bytes, static_cast<size_t>(n));
        used += std::max(n, 0);
    };
    const char* at = text;
    while (*at && used < limit) {
        const char* open = std::strchr(at, '{');
        const char* close = open ? std::strchr(open, '}') : nullptr;
        if (!close) {
            put(at, static_cast<int32_t>(std::strlen(at)));
            break;
        }
        put(at, static_cast<int32_t>(open - at));
        uint64_t n = 0;
        int32_t digits = 0;
        // Digits past the tenth are counted but not added, so n cannot overflow and the digit
        // count still rejects the number. Reading stops at the first other character: "{12x}" is
        // taken as 12, while "{}" has no digits and stays.
        for (const char* d = open + 1; d < close && *d >= '0' && *d <= '9'; ++d, ++digits)
            n = digits < 10 ? n * 10 + static_cast<uint64_t>(*d - '0') : n;
        // No digits, or more than a count can hold: the reference stays.
        const bool fits = digits > 0 && digits <= 10 && n <= 0x7FFFFFFF;
        const char* label = nullptr;
        const int32_t length = fits ? ReferenceText(ctx, static_cast<uint32_t>(n), &label) : -1;
        // Three outcomes: with 5 objects and the first counterpart labelled A, "{1}+{9}" becomes
        // "A+{9}", and a reference whose counterpart is missing becomes "?".
        if (length < 0)
            put(open, static_cast<int32_t>(close + 1 - open));
        else if (!label)
            put("?", 1);
        else
            put(label, length);
        at = close + 1;
    }
    result[used] = 0;
    std::memcpy(text, result, static_cast<size_t>(used) + 1);
}

namespace {

// The source sketch lends its objects to a context for the build: given rows,
// object array and numbers, taken back in every case.
struct LentArrays {
    Sketch* source;
    // Runs on the ways out of ToolMakeFromObjects once the loan has begun, so the source does not
    // stay behind with tool numbers. It expects a source that had no arrays of its own, since
    // LendArrays overwrites the pointers and this sets them to null.
    ~LentArrays()
    {
        for (int32_t i = 0; i < source->toolObjectCount; ++i)
            ToolObjects(source)[i]->givenIndex = -1;
        MemFree(source->givens);
        MemFree(source->toolObjects);
        source->givens = nullptr;
        source->toolObjects = nullptr;
        source->givenCount = 0;
        source->toolObjectCount = 0;
    }
};

bool LendArrays(Sketch* source, const ToolObjectRow* rows, int32_t givenCount, int32_t objectCount)
{
    source->givens = static_cast<ToolGiven*>(MemAlloc(static_cast<size_t>(givenCount) * sizeof(ToolGiven) + 1, 0));
    source->toolObjects = MemAlloc(static_cast<size_t>(objectCount) * sizeof(SketchObject*), 0);
    if (!source->givens || !source->toolObjects)
        return false;
    // The rows must list the givens first and a step's parents ahead of the step, as the position
    // becomes the tool number and the replay goes in that order.
    for (int32_t i = 0; i < objectCount; ++i) {
        ToolObjects(source)[i] = rows[i].object;
        rows[i].object->givenIndex = i;
    }
    for (int32_t i = 0; i < givenCount; ++i)
        source->givens[i] = {.object = rows[i].object, .kind = rows[i].kind};
    // The counts are set last: after a failed allocation the destructor's loop must not walk an
    // array that is missing.
    source->givenCount = givenCount;
    source->toolObjectCount = objectCount;
    return true;
}

// Whether a counterpart other than self bears the text as the user's label;
// typed lists the givens whose labels the user typed.
bool BearsUserLabel(const ToolCtx* ctx, const int32_t* typed, int32_t typedCount, const char* text, int32_t self)
{
    for (int32_t k = 0; k < typedCount; ++k) {
        SketchObject* o = ctx->entries[typed[k]].object;
        int32_t length = 0;
        if (typed[k] != self && std::strcmp(LabelText(o->detail->label, &length), text) == 0)
            return true;
    }
    return false;
}

// From the last given to the first: the first coordinate system is assumed,
// and every counterpart without a name of the user's gets its class's next one.
StatusCode LabelGivens(const ToolCtx* ctx)
{
    auto* typed = static_cast<int32_t*>(MemAlloc(static_cast<size_t>(ctx->givenCount) * sizeof(int32_t) + 1, 0));
    if (!typed)
        return kStatusNoMemory;
    int32_t typedCount = 0;
    for (int32_t i = 0; i < ctx->givenCount; ++i)
        if (ctx->entries[i].object && LabelGetState(ctx->entries[i].object) >= kLabelTyped)
            typed[typedCount++] = i;
    bool coordMarked = false;
    for (int32_t i = ctx->givenCount - 1; i >= 0; --i) {
        SketchObject* o = ctx->entries[i].object;
        if (!o)
            continue;
        // Going backwards, this marks the last coordinate system among the givens and no other.
        if (!coordMarked && o->objClass == kClassCoordSystem) {
            o->detail->label.assumed = 1;
            coordMarked = true;
        }
        if (LabelGetState(o) >= kLabelAutomatic)
            continue;
        char text[kLabelTextMax + 1];
        // If another given was typed "B" and the next automatic name is B too, a further name is
        // drawn until one is free.
        do
            LabelNextAuto(LabelCategory(o), text);
        while (BearsUserLabel(ctx, typed, typedCount, text, i));
        if (LabelStore(o, text, false) == kStatusOk)
            LabelSetState(o, kLabelAutomatic);
    }
    MemFree(typed);
    return kStatusOk;
}

StatusCode BuildTool(ToolCtx* ctx, const ToolObjectRow* rows, bool asCopy)
{
    // The activity is what Build reads as its mode. The loops end through their conditions instead
    // of returning, so the reset to kToolModeNormal is reached after a failure as well.
    gCurrentSketch->activity = asCopy ? kToolModeBuildCopy : kToolModeBuild;
    StatusCode status = kStatusOk;
    SketchObject* made = nullptr;
    for (int32_t i = 0; i < ctx->givenCount && !StatusIsFailure(status); ++i) {
        status = std::max(status, ToolCreateFreeGiven(ctx, i, &made, true));
        ctx->entries[i].flags = kToolEntryExisted;
    }
    if (!StatusIsFailure(status))
        StatusKeepWorse(&status, LabelGivens(ctx));
    for (int32_t i = ctx->givenCount; i < ctx->objectCount && !StatusIsFailure(status); ++i) {
        SketchObject* t = rows[i].object;
        // ReadImage takes the visibility from the source object. The row's value is lent to it for
        // one replay and the old one put back, so the source sketch keeps its own.
        const uint8_t visibility = t->visibility;
        t->visibility = static_cast<uint8_t>(rows[i].hidden);
        status = std::max(status, ToolReplicateObject(ctx, i, &made));
        t->visibility = visibility;
    }
    gCurrentSketch->activity = kToolModeNormal;
    return status;
}

// The new tool takes its objects' numbers and given rows.
StatusCode AdoptArrays(Sketch* tool, const ToolCtx* ctx, const ToolObjectRow* rows)
{
    tool->givens = static_cast<ToolGiven*>(MemAlloc(static_cast<size_t>(ctx->givenCount) * sizeof(ToolGiven) + 1, 0));
    tool->toolObjects = MemAlloc(static_cast<size_t>(ctx->objectCount) * sizeof(SketchObject*), 0);
    if (!tool->givens || !tool->toolObjects)
        return kStatusNoMemory;
    for (int32_t i = 0; i < ctx->objectCount; ++i) {
        // A new object still has a negative number. If entry 4 was resolved to the object already
        // numbered 2, that 2 is found here, and one object would have to hold two numbers.
        SketchObject* o = ctx->entries[i].object;
        if (!o || o->givenIndex >= 0)
            return kStatusMalformed;  // a step found an earlier object of the tool
        o->givenIndex = i;
        if (rows[i].kind != o->kind && ObjClassHasKind(o->objClass, rows[i].kind))
            o->kind = static_cast<int16_t>(rows[i].kind);
        ToolObjects(tool)[i] = o;
    }
    for (int32_t i = 0; i < ctx->givenCount; ++i)
        tool->givens[i] = {.object = ctx->entries[i].object, .kind = rows[i].kind};
    tool->givenCount = ctx->givenCount;
    tool->toolObjectCount = ctx->objectCount;
    // Needs the arrays and counts in place. LabelGivens may have marked a coordinate system as
    // assumed; this moves it to the front and renumbers the objects.
    ToolSortGivens(tool);
    return kStatusOk;
}

}  // namespace

StatusCode ToolMakeFromObjects(const ToolObjectRow* rows, bool asCopy, int32_t givenCount, int32_t objectCount,
                               const char* name, Sketch** tool)
{
    *tool = nullptr;
    Sketch* source = gCurrentSketch;
    if (!source || givenCount < 0 || objectCount < givenCount || objectCount >= kToolLinkUnplaced)
        return kStatusMalformed;
    LentArrays lent{source};
    if (!LendArrays(source, rows, givenCount, objectCount))
        return kStatusNoMemory;
    Sketch* made = SkCreate(0, nullptr);
    if (!made || (name && SkSetName(made, name) != kStatusOk)) {
        SkFree(made);
        return kStatusNoMemory;
    }
    ToolCtx ctx{};
    StatusCode status = ToolCtxInit(&ctx, source, false, false) ? kStatusOk : kStatusNoMemory;
    if (!StatusIsFailure(status)) {
        // The lent source plays the tool and the new sketch is the target, current for the length
        // of this block. Objects are created here while their records are read from the source.
        SketchScope scope(made);
        StatusKeepWorse(&status, BuildTool(&ctx, rows, asCopy));
        if (!StatusIsFailure(status))
            StatusKeepWorse(&status, AdoptArrays(made, &ctx, rows));
    }
    ToolCtxFree(&ctx, false);
    if (StatusIsFailure(status)) {
        SkFree(made);
        return status;
    }
    *tool = made;
    return status;
}
