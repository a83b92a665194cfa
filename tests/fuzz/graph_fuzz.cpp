// Builds a sketch from fuzzed bytes the way a damaged document, pasting and
// the tools would feed creation: records with any row, class, kind, parents and
// parameter block, then moves, hides, deletes, undoes and redoes. A run may
// then turn to the edits a user makes: Split and Merge on a selection, Delete,
// constructions, drags, Undo and Redo in any order. Each undo and redo must
// give back, byte for byte, the page seen when the same steps were last in
// effect (save for a name handed out meanwhile, which stays handed out), and
// at its end the run undoes every edit and redoes them all, which must give
// back the first page and the last; closing then releases the whole history.
// After every step the graph must hold: every listed object after its live,
// listed parents, the hidden count equal to the objects hidden by the user,
// each listed object in exactly the ring its layer names, every kind one of
// its class, and the list pool's blocks tiling it with its free chain whole.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include "core/base/list.h"
#include "core/base/memory.h"
#include "core/base/stream.h"
#include "core/data/startup.h"
#include "core/geometry/point.h"
#include "core/interaction/arrow_tool.h"
#include "core/interaction/current_tool.h"
#include "core/interaction/drag.h"
#include "core/interaction/exec_handlers.h"
#include "core/interaction/motion.h"
#include "core/model/classes.h"
#include "core/model/constructions.h"
#include "core/model/graph_edit.h"
#include "core/model/selection.h"
#include "core/model/batch.h"
#include "core/model/handles.h"
#include "core/model/object.h"
#include "core/model/object_list.h"
#include "core/model/sketch.h"
#include "core/model/undo.h"
#include "core/model/walk.h"
#include "core/text/font_records.h"
#include "core/text/labels.h"
#include "doc_builder.h"
#include "fake_clock.h"
#include "fake_motion_platform.h"
#include "fake_platform.h"

namespace {

struct Bytes {
    const uint8_t* data;
    size_t size;
    size_t at = 0;

    bool More() const { return at < size; }
    uint8_t Next() { return at < size ? data[at++] : 0; }
    uint32_t Word()
    {
        uint32_t w = 0;
        for (int i = 0; i < 4; ++i)
            w = w << 8 | Next();
        return w;
    }
};

void Require(bool holds)
{
    if (!holds)
        std::abort();
}

// A page as the writer gives it.
struct Page {
    StatusCode status;
    std::vector<uint8_t> bytes;
    bool operator==(const Page&) const = default;
};

// Every object the run has made; some are gone by now, which the handles tell.
// Once editing, the page as it was with each number of edits in effect.
struct Run {
    Bytes in;
    Sketch* sketch;
    std::vector<uint32_t> made;
    bool editing;
    std::vector<std::optional<Page>> pages;
};

// Free blocks never touch, the chain climbs through them and nothing else, and
// the blocks tile the pool: a list freed twice breaks one of these.
void CheckPool()
{
    const auto* words = reinterpret_cast<const uint32_t*>(gListPool);
    const uint32_t size = gListPool->size;
    uint32_t free = gListPool->firstFree;
    uint32_t block = 8;
    uint32_t freeEnd = 0;
    while (block < size) {
        const uint32_t header = words[block / 4];
        if (block == free) {
            const uint32_t next = header;
            const uint32_t end = block + (words[block / 4 + 1] + 1) * 4;
            Require(block != freeEnd && end <= size && (next == 0 || next > block));
            free = next;
            block = freeEnd = end;
            continue;
        }
        const uint32_t capacity = header & 0xFFFF;
        Require(capacity >= 2 && header >> 16 <= capacity && (free == 0 || free > block));
        block += (capacity + 1) * 4;
    }
    Require(block == size && free == 0);
}

void CheckGraph(const Sketch* sketch)
{
    std::unordered_map<const SketchObject*, size_t> position;
    int32_t hidden = 0;
    const SketchObject* previous = nullptr;
    for (const SketchObject* o = sketch->firstObject; o; o = o->next) {
        Require(o->prev == previous);
        Require(ObjFromHandle(o->handle) == o);
        Require(ObjClassHasKind(o->objClass, o->kind));
        uint16_t count = 0;
        const uint32_t* parents = ListEntriesAndCount(o->parents, &count);
        for (uint16_t i = 0; i < count; ++i) {
            const SketchObject* parent = ObjFromHandle(parents[i]);
            Require(parent && position.count(parent) == 1);
        }
        hidden += o->visibility == kVisHiddenByUser;
        position[o] = position.size();
        previous = o;
    }
    Require(sketch->lastObject == previous);
    Require(sketch->hiddenCount == hidden);
    size_t ringed = 0;
    for (int32_t ring = 0; ring < kRingCount; ++ring) {
        const SketchObject* head = sketch->rings[ring];
        if (!head)
            continue;
        const SketchObject* o = head;
        do {
            Require(position.count(o) == 1 && ObjLayerCategory(o) == ring);
            Require(o->detail->ringNext->detail->ringPrev == o);
            o = o->detail->ringNext;
            Require(++ringed <= position.size());
        } while (o != head);
    }
    Require(ringed == position.size());
}

SketchObject* Pick(Run& run)
{
    if (run.made.empty())
        return nullptr;
    return ObjFromHandle(run.made[run.in.Next() % run.made.size()]);
}

// A parent list of up to five entries: made objects, some of them gone, or
// a handle that never named anything.
ListHandle PickParents(Run& run)
{
    ListHandle list = 0;
    const uint8_t count = run.in.Next() % 6;
    for (uint8_t i = 0; i < count; ++i) {
        const uint8_t choice = run.in.Next();
        uint32_t handle = choice == 255 || run.made.empty() ? choice : run.made[choice % run.made.size()];
        if (!ListAppend(&list, handle))
            break;
    }
    return list;
}

ListHandle PickParams(Run& run)
{
    ListHandle list = 0;
    const uint8_t words = run.in.Next() % 20;
    for (uint8_t i = 0; i < words; ++i)
        if (!ListAppend(&list, run.in.Word()))
            break;
    return list;
}

void Keep(Run& run, SketchObject* object, uint16_t status)
{
    if (!object)
        return;
    if (status == 0)
        RecomputeObject(object, nullptr, true);
    run.made.push_back(object->handle);
}

CreationRecord PickRecord(Run& run)
{
    const int32_t visibilities[] = {kVisShown, kVisHiddenByUser, kVisHiddenByProgram, 2};
    CreationRecord record{};
    record.row = run.in.Next() % 96;
    record.traced = run.in.Next() & 1;
    record.visibility = visibilities[run.in.Next() % 4];
    record.objClass = run.in.Next() % 22;
    record.lineStyle = 1;
    record.kind = run.in.Next() % 80;
    record.color = 0;
    return record;
}

// The creation extra: a small value for the classes whose hooks take one
// (grid type, vertex count, axis direction); curves, iteration rules, text
// objects, measurements, calculations, pictures and tables take a creation
// record, which the tools build, so none is invented for them. The value is
// consumed before the parents are picked, and
// the class the creation makes is known only with them.
uint8_t PickExtra(Run& run, uint8_t range)
{
    return run.in.Next() % range;
}

void* ExtraFor(uint8_t value, int32_t row, int32_t recordClass, ListHandle parents)
{
    if (row < 0 || row >= kConstructionCount)
        return reinterpret_cast<void*>(static_cast<uintptr_t>(value));
    int32_t objClass = row == 0 ? recordClass : kConstructionTable[row].resultClass;
    if (objClass == kClassImageOfParent) {
        const SketchObject* first = ObjFromHandle(ListGet(parents, 0));
        objClass = first ? kClassTable[first->objClass].imageClass : -1;
    }
    const bool curve = recordClass == kClassCurve || kConstructionTable[row].resultClass == kClassCurve;
    if (curve || objClass == kClassMeasurement || objClass == kClassText || objClass == kClassIterationRule ||
        objClass == kClassCalculation || objClass == kClassPicture || objClass == kClassDataTable ||
        objClass == kClassButton)
        return nullptr;
    return reinterpret_cast<void*>(static_cast<uintptr_t>(value));
}

void CreateFromRecord(Run& run)
{
    const CreationRecord record = PickRecord(run);
    const uint8_t flags = run.in.Next();
    const uint8_t value = PickExtra(run, 8);
    ListHandle parents = PickParents(run);
    ListHandle params = PickParams(run);
    void* extra = ExtraFor(value, record.row, record.objClass, parents);
    uint16_t status = 0;
    SketchObject* object = CreateObjectFromRecord(record, extra, parents, params, nullptr, true, flags & 1, &status,
                                                  flags & 2);
    Keep(run, object, status);
}

void Construct(Run& run)
{
    const int32_t row = run.in.Next() % 94;
    const uint8_t value = PickExtra(run, 4);
    ListHandle parents = PickParents(run);
    ListHandle params = PickParams(run);
    void* extra = ExtraFor(value, row, -1, parents);
    uint16_t status = 0;
    Keep(run, CreateObject(row, extra, parents, params, true, true, &status), status);
}

void FreePoint(Run& run)
{
    uint16_t status = 0;
    SketchObject* point = CreateObject(0, nullptr, 0, 0, true, run.in.Next() & 1, &status);
    if (point) {
        // One statement each: the order of arguments is the compiler's.
        const double x = run.in.Next() * 2.0 - 256;
        const double y = run.in.Next() * 2.0 - 256;
        PointSetPosition(point, x, y, 1, nullptr, false);
    }
    Keep(run, point, status);
}

void MovePoint(Run& run)
{
    SketchObject* point = Pick(run);
    if (!ObjIsListed(point) || point->objClass != kClassPoint || point->row != 0)
        return;
    const double x = run.in.Next() * 3.0 - 384;
    const double y = run.in.Next() * 3.0 - 384;
    PointSetPosition(point, x, y, 1, nullptr, false);
    SketchObject* head = point;
    ObjCollectDependents(&head, true);
    ObjRecomputeChain(head, true, nullptr);
}

// An object of the page now, which the selection can take.
SketchObject* PickListed(Run& run)
{
    int32_t count = 0;
    for (const SketchObject* o = run.sketch->firstObject; o; o = o->next)
        ++count;
    if (count == 0)
        return nullptr;
    int32_t at = run.in.Next() % count;
    SketchObject* o = run.sketch->firstObject;
    while (at-- > 0)
        o = o->next;
    return o;
}

// A drag with the arrow tool, as the view feeds it: a press on an object's
// place, a move, a release; a drag that moved something is one undo step.
void Drag(Run& run)
{
    SketchObject* o = PickListed(run);
    if (!o || o->objClass != kClassPoint)
        return;
    const RealPoint at = PointPosition(o);
    if (!std::isfinite(at.x) || !std::isfinite(at.y) || std::fabs(at.x) > 30000 || std::fabs(at.y) > 30000)
        return;
    const IntPoint press = {static_cast<int16_t>(std::lround(at.x)), static_cast<int16_t>(std::lround(at.y))};
    const IntPoint release = {static_cast<int16_t>(press.x + run.in.Next() - 128),
                              static_cast<int16_t>(press.y + run.in.Next() - 128)};
    ArrowMouseMove(0, press, true);
    ArrowMouseDown(0, press);
    ArrowMouseMove(0, release, true);
    MotionTick();
    ArrowMouseUp(0, release);
}

void Hide(Run& run)
{
    SketchObject* object = Pick(run);
    const int32_t states[] = {kVisShown, kVisHiddenByUser, kVisHiddenByProgram};
    const int32_t state = states[run.in.Next() % 3];
    if (ObjIsListed(object))
        SetObjectHiddenIfChanged(object, state, run.in.Next() & 1);
}

void Delete(Run& run)
{
    SketchObject* object = Pick(run);
    if (!ObjIsListed(object))
        return;
    SketchObject* head = nullptr;
    SketchObject* tail = nullptr;
    ObjDeleteCascade(object, &head, &tail);
    if (UndoRecordObjects({.verb = kUndoVerbDelete, .name = -1, .hidden = 0, .text = nullptr}, head, false) != 0) {
        // Without a step nothing holds the objects: they go for good, dependents first.
        for (SketchObject* o = head; o;) {
            SketchObject* next = o->chain;
            ListFree(&o->parents);
            DeleteObject(o, false, true);
            o = next;
        }
    }
}

struct BatchInput {
    Run* run;
};

SketchObject* GenerateFromRecord(int32_t, void* user, uint16_t* status)
{
    Run& run = *static_cast<BatchInput*>(user)->run;
    const CreationRecord record = PickRecord(run);
    ListHandle parents = PickParents(run);
    ListHandle params = PickParams(run);
    SketchObject* object = CreateObjectFromRecord(record, nullptr, parents, params, nullptr, true, false, status,
                                                  true);
    if (object)
        run.made.push_back(object->handle);
    return object;
}

void Batch(Run& run)
{
    BatchInput input = {&run};
    const uint8_t flags = run.in.Next();
    CreateObjectBatch(flags & 1, flags & 2, 1 + run.in.Next() % 4, GenerateFromRecord, BatchRollback, &input,
                      flags & 4 ? kBatchNoUndo : 1);
}

void SelectSome(Run& run)
{
    SelClear();
    const uint8_t count = 1 + run.in.Next() % 2;
    for (uint8_t i = 0; i < count; ++i) {
        SketchObject* o = PickListed(run);
        if (o && !SelIsSelected(o))
            SelAdd(o);
    }
}

// The Split/Merge command as its menu item runs it: only when its state allows it.
void SplitOrMerge(Run& run)
{
    SelectSome(run);
    int32_t text = 0, code = 0, execute = 0, argument = 0;
    if (!GraphEditSplitMergeState(&text, &code, &execute, &argument))
        return;
    constexpr int32_t kExecuteSplit = 14;
    if (execute == kExecuteSplit)
        SplitCommand(argument);
    else
        MergeCommand(argument);
}

void DeleteSelected(Run& run)
{
    SelectSome(run);
    CmdDeleteSelection();
}

// The page without what the file keeps but undo need not give back: the
// selection, and the label counters, which hand out letters onwards only.
Page Write(Sketch* sketch)
{
    std::vector<SketchObject*> selected;
    for (SketchObject* o = sketch->selection; o; o = o->detail->nextSelected)
        selected.insert(selected.begin(), o);
    SelClear();
    LabelCounter counters[kLabelCounterCount];
    std::memcpy(counters, sketch->labelCounters, sizeof counters);
    std::memset(sketch->labelCounters, 0, sizeof counters);
    Page page{};
    page.bytes = BuilderWriteSketch(sketch, true, false, &page.status);
    std::memcpy(sketch->labelCounters, counters, sizeof counters);
    for (SketchObject* o : selected)
        SelAdd(o);
    return page;
}

size_t StepsInEffect(const Sketch* sketch)
{
    size_t steps = 0;
    for (const UndoRecord* r = sketch->undoNewest; r; r = r->previous)
        ++steps;
    return steps;
}

void BeginEdits(Run& run)
{
    UndoDropHistory(run.sketch, 0);
    run.pages = {Write(run.sketch)};
    run.editing = true;
}

// One record of a written page: its id and body.
struct Record {
    uint32_t id;
    std::span<const uint8_t> body;
    bool operator==(const Record& other) const
    {
        return id == other.id && std::equal(body.begin(), body.end(), other.body.begin(), other.body.end());
    }
};

std::vector<Record> Records(const std::vector<uint8_t>& bytes)
{
    std::vector<Record> records;
    for (size_t at = 0; at + kRecordHeaderSize <= bytes.size();) {
        const uint32_t length = StreamGetU32(&bytes[at]);
        Require(length <= bytes.size() - at - kRecordHeaderSize);
        records.push_back({StreamGetU32(&bytes[at + 4]), {&bytes[at + kRecordHeaderSize], length}});
        at += kRecordHeaderSize + length;
    }
    return records;
}

// The label record of an object whose label a text asked a letter for (hidden,
// automatic), which no edit takes back, like the counters that hand them out.
constexpr uint32_t kRecordLabel = 2005;
bool HandedOutName(const Record& r)
{
    return r.id == kRecordLabel && r.body.size() >= 4 && StreamGetU16(r.body.data()) == kLabelAutomatic &&
           StreamGetU16(r.body.data() + 2) == 0;
}

// The page now is the page seen before, or that page with names handed out
// meanwhile: their label records, each with the style index record that follows it.
bool SamePage(const Page& before, const Page& now)
{
    if (before.status != now.status)
        return false;
    const std::vector<Record> old = Records(before.bytes);
    const std::vector<Record> current = Records(now.bytes);
    size_t i = 0;
    for (size_t j = 0; j < current.size(); ++j) {
        if (i < old.size() && old[i] == current[j]) {
            ++i;
            continue;
        }
        if (!HandedOutName(current[j]) || (i < old.size() && old[i].id == kRecordLabel))
            return false;
        if (j + 1 < current.size() && current[j + 1].id == kRecordStyleIndex &&
            (i >= old.size() || old[i].id != kRecordStyleIndex))
            ++j;
    }
    return i == old.size();
}

// The page with the steps now in effect is the one seen when they were last in
// effect: an undo or a redo gives back that page, and an edit that makes no
// step leaves the page as it was. A new step drops the undone ones and their
// pages; a history dropped whole starts the pages afresh.
void CheckPage(Run& run, size_t before, bool replay)
{
    const size_t steps = StepsInEffect(run.sketch);
    Page page = Write(run.sketch);
    // A gesture may make more than one step (a press on a crossing makes the
    // intersection, then drags it): the pages between are not known.
    const bool made = !replay && steps > before;
    const bool dropped = replay ? steps + 1 < before || steps > before + 1 : steps < before;
    if (dropped)
        run.pages.clear();
    if (made)
        run.pages.resize(before + 1);
    if (made || dropped || steps >= run.pages.size()) {
        run.pages.resize(steps);
        run.pages.push_back(std::move(page));
        return;
    }
    if (run.pages[steps])
        Require(SamePage(*run.pages[steps], page));
    run.pages[steps] = std::move(page);
}

void Edit(Run& run)
{
    const size_t before = StepsInEffect(run.sketch);
    bool replay = false;
    switch (run.in.Next() % 7) {
    case 0:
    case 1: SplitOrMerge(run); break;
    case 2: DeleteSelected(run); break;
    case 3: replay = true, UndoReplay(true); break;
    case 4: replay = true, UndoReplay(false); break;
    case 5: Construct(run); break;
    default: Drag(run); break;
    }
    CheckPage(run, before, replay);
}

void Step(Run& run)
{
    if (run.editing) {
        Edit(run);
        return;
    }
    switch (run.in.Next() % 12) {
    case 0: FreePoint(run); break;
    case 1:
    case 2: CreateFromRecord(run); break;
    case 3: Construct(run); break;
    case 4: MovePoint(run); break;
    case 5: Hide(run); break;
    case 6: Delete(run); break;
    case 7: UndoReplay(true); break;
    case 8: UndoReplay(false); break;
    case 9: Batch(run); break;
    case 10:
        if (run.in.Next() & 1)
            UndoDropHistory(run.sketch, 0);
        else
            SkRefreshAllObjects(run.in.Next() & 1);
        break;
    default: BeginEdits(run); break;
    }
}

// Undoing every edit gives back the page the edits began on, and redoing them
// the page they ended on.
void UndoAndRedoAll(Run& run)
{
    for (const bool undo : {true, false}) {
        for (;;) {
            const size_t before = StepsInEffect(run.sketch);
            const StatusCode status = UndoReplay(undo);
            CheckGraph(run.sketch);
            CheckPage(run, before, true);
            if (status != kStatusOk)
                break;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = CoreStartup(nullptr, nullptr);
    if (!ready)
        return 0;
    // A merge's animation waits out its frames on this clock.
    static FakeClockScope clock;
    FakePlatformReset();
    FakeMotionPlatformReset();
    Run run = {.in = {data, size}, .sketch = SkCreate(0, nullptr), .made = {}, .editing = false, .pages = {}};
    if (!run.sketch)
        return 0;
    Sketch* previous = nullptr;
    SetCurrentSketch(run.sketch, &previous);
    run.sketch->window = {0, 0, 600, 400};
    ActivateSketch();
    ToolSetKind(kToolTranslate);
    ArrowResetPoint();
    for (int steps = 0; steps < 256 && run.in.More(); ++steps) {
        Step(run);
        CheckGraph(run.sketch);
        CheckPool();
    }
    if (run.editing)
        UndoAndRedoAll(run);
    SelClear();
    ArrowSketchClosing(run.sketch);
    DragEnd();
    // Closing the page releases its whole history.
    SkFree(run.sketch);
    SetCurrentSketch(previous, nullptr);
    return 0;
}
