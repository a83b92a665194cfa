// A paste into the sketch copied from moves by 20 more pixels each time; into
// another sketch the first paste is centred in its window and the next ones
// move on from there. A sketch's paste count and view key (isCurrentMark and
// viewKey) are set for every page when a copy is made.
#include "core/interaction/paste.h"

#include <algorithm>

#include "core/base/geom.h"
#include "core/base/memory.h"
#include "core/base/stream.h"
#include "core/files/object_records.h"
#include "core/files/sketch_stream.h"
#include "core/geometry/transform.h"
#include "core/interaction/tool_replay.h"
#include "core/model/kinds.h"
#include "core/model/object.h"
#include "core/model/selection.h"
#include "core/model/sketch.h"
#include "core/model/undo.h"
#include "core/model/walk.h"

namespace {

constexpr int32_t kStreamLevel = 4;

RealPoint PasteOffset(Sketch* sketch, const IntRect& source)
{
    // If the view key has changed since it was last stored, the count restarts at 0, so the paste
    // is centred even in the sketch copied from.
    if (SkViewPositionKey(sketch) != sketch->viewKey)
        sketch->isCurrentMark = 0;
    const int32_t n = sketch->isCurrentMark;
    // A negative count marks the sketch copied from: -1 moves the paste by 20 pixels both ways, -2
    // by 40.
    if (n < 0)
        return {-double{kPasteStep} * n, -double{kPasteStep} * n};
    const IntRect& w = sketch->window;
    // Half the difference of the edge sums is the distance between centres: a window from 0 to 800
    // and a source from 100 to 300 give (800 - 400) / 2 = 200, or 220 when n is 1.
    const int32_t dx = ((w.left + w.right) - (source.left + source.right)) / 2 + kPasteStep * n;
    const int32_t dy = ((w.top + w.bottom) - (source.top + source.bottom)) / 2 + kPasteStep * n;
    return {static_cast<double>(dx), static_cast<double>(dy)};
}

void Translate(SketchObject* object, RealPoint offset)
{
    auto transform = ClassRow(object->objClass).transform;
    if (!transform)
        return;
    XformParams params{};
    params.dx = offset.x;
    params.dy = offset.y;
    transform(object, object, &params, XformTranslate);
}

// Every object of the fragment in order: free copies of the givens, then the steps.
StatusCode ReplayObjects(ToolCtx* ctx, RealPoint offset)
{
    StatusCode status = kStatusOk;
    for (int32_t i = 0; i < ctx->objectCount && !StatusIsFailure(status); ++i) {
        SketchObject* made = nullptr;
        const bool given = i < ctx->givenCount;
        // The maximum keeps the worst status so far, so a notice outlasts later successes while
        // only a failure ends the loop.
        status = std::max(status, given ? ToolCreateFreeGiven(ctx, i, &made, true)
                                        : ToolReplicateObject(ctx, i, &made));
        // An entry that existed before the paste must not be moved with the new objects.
        if (StatusIsFailure(status) || !made || (ctx->entries[i].flags & kToolEntryExisted))
            continue;
        // A given is moved whatever its row says, because its copy is free; a replayed step on a
        // path stays where the replay put it.
        if (given || !(ConstructionRow(made->row).flags & kRowOnPath))
            Translate(made, offset);
    }
    return status;
}

// Objects made before a failure go again, newest first.
void DeleteCreated(ListHandle created)
{
    uint16_t count = 0;
    ListCount(created, &count);
    while (count > 0) {
        // Each object is looked up again from its handle, as it may have left the sketch before
        // its turn.
        SketchObject* o = ObjFromHandle(ListGet(created, --count));
        if (o && ObjIsListed(o))
            DeleteObject(o, true, true);
    }
}

// The created objects as a chain in creation order; their count.
int32_t ChainCreated(ListHandle created, SketchObject** head, int32_t* kind)
{
    uint16_t count = 0;
    ListCount(created, &count);
    *head = nullptr;
    int32_t n = 0;
    // Going from newest to oldest and linking each at the head leaves the oldest first.
    for (uint16_t i = count; i-- > 0;) {
        SketchObject* o = ObjFromHandle(ListGet(created, i));
        if (!o || !ObjIsListed(o))
            continue;
        *kind = n == 0 ? o->kind : CommonKind(*kind, o->kind);
        o->chain = *head;
        *head = o;
        ++n;
    }
    return n;
}

StatusCode RecordPaste(SketchObject* chain, int32_t count, int32_t kind)
{
    // Names come in threes per kind, singular before plural: kind 2 gives 3 for one object and 4
    // for several. A kind below 1 gives name 0.
    const int32_t name = kind < 1 ? 0 : 3 * kind - (count > 1 ? 2 : 3);
    const UndoDescriptor descriptor{.verb = kUndoVerbPaste, .name = name, .hidden = 0, .text = nullptr};
    uint32_t* cursor = nullptr;
    UndoRecord* record =
        UndoBegin(descriptor, 1, UndoObjectEntryBytes(kUndoItemCreated) * static_cast<uint32_t>(count), &cursor);
    if (!record)
        return kStatusNoMemory;
    UndoPushObjects(&cursor, count, chain, kUndoItemCreated);
    return UndoCommit(record, false);
}

}  // namespace

// Replays the fragment into the current sketch as one undo step and selects the result. A failure,
// including one in recording the undo step, removes the created objects and returns before the
// selection is touched.
StatusCode PasteReplay(Sketch* fragment, const IntRect& source)
{
    Sketch* sketch = gCurrentSketch;
    const RealPoint offset = PasteOffset(sketch, source);
    ToolCtx ctx{};
    if (!ToolCtxInit(&ctx, fragment, false, true))
        return kStatusNoMemory;
    const int32_t activity = sketch->activity;
    sketch->activity = kToolModeCopy;
    StatusCode status = ReplayObjects(&ctx, offset);
    // Restored before the status is looked at, so a failed replay does not leave the sketch in
    // copy mode.
    sketch->activity = activity;
    SketchObject* chain = nullptr;
    int32_t kind = 0;
    const int32_t count = StatusIsFailure(status) ? 0 : ChainCreated(ctx.created, &chain, &kind);
    if (count > 0)
        StatusKeepWorse(&status, RecordPaste(chain, count, kind));
    if (StatusIsFailure(status)) {
        DeleteCreated(ctx.created);
        ToolCtxFree(&ctx, false);
        return status;
    }
    SelClear();
    for (SketchObject* o = chain; o; o = o->chain) {
        ObjRecomputeAndRedraw(o);
        // Tested after the recompute, which may change whether the object is defined.
        if (o->visibility == kVisShown && o->defined)
            SelAdd(o);
    }
    // The count grows away from zero and keeps its sign: -1 becomes -2, 0 becomes 1. The view key
    // is stored with it, so the next paste steps on unless the view changes.
    sketch->isCurrentMark += sketch->isCurrentMark < 0 ? -1 : 1;
    sketch->viewKey = SkViewPositionKey(sketch);
    ToolCtxFree(&ctx, false);
    return status;
}

// Takes over the block: it is freed here when no stream can be opened on it, and otherwise
// released with the stream.
StatusCode PasteFragment(uint8_t* block, uint32_t length, const IntRect& source)
{
    StreamHandle stream = 0;
    StatusCode status = StreamOpenMemoryRead(block, length, &stream);
    if (status != kStatusOk) {
        MemFree(block);
        return status;
    }
    Sketch* fragment = nullptr;
    const SaveOptions values{.context = kContextTool, .sectionLevel = kStreamLevel, .formatLevel = kStreamLevel};
    status = SkFileRead(stream, &fragment, nullptr, nullptr, false, values, nullptr);
    if (!StatusIsFailure(status) && fragment)
        status = std::max(status, PasteReplay(fragment, source));
    SkFree(fragment);
    StreamFreeMemory(stream);
    return status;
}
