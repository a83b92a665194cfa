// Builds a sketch from fuzzed bytes the way a damaged document, pasting and
// the tools would feed creation: records with any row, class, kind, parents and
// parameter block, then moves, hides, deletes, undoes and redoes. After every
// step the graph must hold: every listed object after its live, listed
// parents, the hidden count equal to the objects hidden by the user, each
// listed object in exactly the ring its layer names, every kind one of its class.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "core/base/list.h"
#include "core/base/memory.h"
#include "core/model/classes.h"
#include "core/model/constructions.h"
#include "core/geometry/coord_system.h"
#include "core/geometry/point.h"
#include "core/model/batch.h"
#include "core/model/handles.h"
#include "core/model/object.h"
#include "core/model/object_list.h"
#include "core/model/sketch.h"
#include "core/model/undo.h"
#include "core/model/walk.h"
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

// Every object the run has made; some are gone by now, which the handles tell.
struct Run {
    Bytes in;
    Sketch* sketch;
    std::vector<uint32_t> made;
};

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
    if (point)
        PointSetPosition(point, run.in.Next() * 2.0 - 256, run.in.Next() * 2.0 - 256, 1, nullptr, false);
    Keep(run, point, status);
}

void MovePoint(Run& run)
{
    SketchObject* point = Pick(run);
    if (!ObjIsListed(point) || point->objClass != kClassPoint || point->row != 0)
        return;
    PointSetPosition(point, run.in.Next() * 3.0 - 384, run.in.Next() * 3.0 - 384, 1, nullptr, false);
    SketchObject* head = point;
    ObjCollectDependents(&head, true);
    ObjRecomputeChain(head, true, nullptr);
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

void Step(Run& run)
{
    switch (run.in.Next() % 11) {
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
    default:
        if (run.in.Next() & 1)
            UndoDropHistory(run.sketch, 0);
        else
            SkRefreshAllObjects(run.in.Next() & 1);
        break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] {
        MemInit(nullptr);
        UndoInstallObjectItems();
        CoordInstallUndoItems();
        return true;
    }();
    (void)ready;
    FakePlatformReset();
    Run run = {.in = {data, size}, .sketch = SkCreate(0, nullptr), .made = {}};
    if (!run.sketch)
        return 0;
    Sketch* previous = nullptr;
    SetCurrentSketch(run.sketch, &previous);
    for (int steps = 0; steps < 256 && run.in.More(); ++steps) {
        Step(run);
        CheckGraph(run.sketch);
    }
    SkFree(run.sketch);
    SetCurrentSketch(previous, nullptr);
    return 0;
}
