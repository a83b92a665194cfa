// Reads fuzzed bytes as the stored record of an iteration rule. The first byte
// picks a rule of one or of two maps over the same pre-image; the rest is the
// record. A refused record must leave the rule as it was; an accepted one must
// fit the rule's parents (a two-map rule's parents also read as one map), keep the depth within the limits and the
// image count its count, write back the same fields, and recompute.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/base/list.h"
#include "core/base/record_transfer.h"
#include "core/model/classes.h"
#include "core/model/constructions.h"
#include "core/files/preferences.h"
#include "core/geometry/iteration.h"
#include "core/geometry/point.h"
#include "core/model/object.h"
#include "core/model/sketch.h"
#include "core/model/walk.h"

// The trap stays in builds that define NDEBUG, where an assert would vanish, so a broken condition
// always stops the run as a crash.
static void Check(bool holds)
{
    if (!holds)
        __builtin_trap();
}

// Class and kind come from the construction table, so the record agrees with its row. The object
// is recomputed at once because the next one made may take its position from it. Null comes back
// when creation fails, and callers test for that.
static SketchObject* Make(int32_t row, std::initializer_list<const SketchObject*> parents)
{
    ListHandle list = 0;
    for (const SketchObject* p : parents)
        ListAppend(&list, p->handle);
    const Construction& c = kConstructionTable[row];
    CreationRecord record{.row = row, .traced = 0, .visibility = 0, .objClass = c.resultClass,
                          .lineStyle = 0, .kind = c.resultKind, .color = 0};
    uint16_t status = 0;
    SketchObject* o = CreateObjectFromRecord(record, nullptr, list, 0, nullptr, true, false, &status, false);
    if (o)
        RecomputeObject(o, nullptr, true);
    return o;
}

static SketchObject* Free(double x, double y)
{
    SketchObject* p = Make(0, {});
    if (p)
        PointSetPosition(p, x, y, 1, nullptr, false);
    return p;
}

// A pre-image mapped to the midpoints of its segments to the targets.
static SketchObject* NewRule(int32_t maps)
{
    // With two maps the targets are (300, 100) and (200, 300), so the midpoints fall at (200, 100)
    // and (150, 200).
    SketchObject* a = Free(100, 100);
    std::vector<SketchObject*> objects = {a};
    for (int32_t i = 0; i < maps && a; ++i) {
        SketchObject* b = Free(300 - 100 * i, 100 + 200 * i);
        SketchObject* segment = b ? Make(2, {a, b}) : nullptr;
        SketchObject* mid = segment ? Make(1, {segment}) : nullptr;
        if (!mid)
            return nullptr;
        // The pre-image stays first and one image per map follows, in step with the preImageCount
        // of 1 and the mapCount passed below.
        objects.push_back(mid);
    }
    if (!a)
        return nullptr;
    IterMade made{};
    IterCreateArgs args{.objects = objects, .depthParameter = nullptr, .preImageCount = 1, .mapCount = maps,
                        .depth = 3, .finalOnly = false, .nonPointOnly = false, .tabulate = false,
                        .random = false, .preview = true};
    return IterCreate(args, &made);
}

static TransferSide Side(TransferMode mode, uint8_t* bytes, size_t size)
{
    TransferSide side{};
    side.mode = mode;
    side.cursor = bytes;
    side.length = static_cast<uint32_t>(size);
    side.version = 2;
    return side;
}

static TransferSide ObjectSide(SketchObject* object)
{
    TransferSide side{};
    side.mode = kTransferObject;
    side.addressing = kTransferObjectRecord;
    side.base = reinterpret_cast<uint8_t*>(object);
    return side;
}

static void ReadIntoRule(SketchObject* rule, std::vector<uint8_t>& bytes)
{
    // Copied by value before the transfer, since the transfer writes into the same data and a
    // refusal is judged against the old fields.
    IterRuleClassData before = *IterRuleData(rule);
    TransferContext in{.operation = kTransferMove, .advance = false,
                       .source = Side(kTransferStored, bytes.data(), bytes.size()),
                       .destination = ObjectSide(rule), .codes = nullptr};
    const StatusCode status = IterRuleRecordIO(&in);
    const IterRuleClassData* r = IterRuleData(rule);
    if (StatusIsFailure(status)) {
        Check(r->preImageCount == before.preImageCount && r->mapCount == before.mapCount);
        Check(r->depth == before.depth && r->seed == before.seed && r->imageCount == before.imageCount);
        return;
    }
    // The record may bring other counts than the rule was made with, so the parents are tested
    // against what the rule holds now.
    Check(IterCheckParents(rule) == kStatusOk);
    Check(r->depth >= 0 && r->depth <= gPreferences.maxIterations);
    // One map is bound only by the preference limit; with more maps the tree limit applies as
    // well.
    Check(r->mapCount == 1 || r->depth <= kIterTreeDepthLimit);
    Check(r->imageCount == IterImageCount(r->depth, r->mapCount));
    Check(r->random <= 1 && r->finalOnly <= 1);
    uint8_t back[kIterRuleRecordSize] = {};
    TransferContext out{.operation = kTransferMove, .advance = false, .source = ObjectSide(rule),
                        .destination = Side(kTransferStored, back, sizeof back), .codes = nullptr};
    Check(IterRuleRecordIO(&out) == kStatusOk);
    // Only bytes 6 to 9 and 12 to 15 are compared. This relies on an accepted record being at
    // least 16 bytes long.
    Check(std::memcmp(back + 6, bytes.data() + 6, 4) == 0 && std::memcmp(back + 12, bytes.data() + 12, 4) == 0);
    SketchObject* head = rule;
    // The head goes in by address, and the recompute starts from whatever the collection leaves
    // there.
    ObjCollectDependents(&head, true);
    ObjRecomputeChain(head, true, nullptr);
}

// Runs the same bytes into a plain image, with no object behind it. There are no parents to fit
// here, so only the signs of the counts and depth and the 0 or 1 flags are checked.
static void ReadIntoImage(std::vector<uint8_t>& bytes)
{
    uint8_t image[sizeof(IterRuleInit)] = {};
    TransferContext in{.operation = kTransferMove, .advance = false,
                       .source = Side(kTransferStored, bytes.data(), bytes.size()),
                       .destination = Side(kTransferImage, image, sizeof image), .codes = nullptr};
    if (StatusIsFailure(IterRuleRecordIO(&in)))
        return;
    IterRuleInit r;
    // Copied out because a byte array need not be aligned for the struct.
    std::memcpy(&r, image, sizeof r);
    Check(r.preImageCount > 0 && r.mapCount > 0 && r.depth >= 0 && r.finalOnly <= 1 && r.random <= 1);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // The low bit alone decides: 4 gives one map, 3 gives two.
    const int32_t maps = 1 + (data[0] & 1);
    std::vector<uint8_t> bytes(data + 1, data + size);
    Sketch* sketch = SkCreate(0, nullptr);
    if (!sketch)
        return 0;
    Sketch* previous = nullptr;
    // Must come before NewRule, whose creation calls name no sketch.
    SetCurrentSketch(sketch, &previous);
    const int32_t savedLimit = gPreferences.maxIterations;
    // The limit is global and this function runs many times in one process, so it is fixed for the
    // run and put back afterwards.
    gPreferences.maxIterations = 300;
    // Without a rule only this half is skipped; the image read below still runs.
    if (SketchObject* rule = NewRule(maps))
        ReadIntoRule(rule, bytes);
    ReadIntoImage(bytes);
    gPreferences.maxIterations = savedLimit;
    SkFree(sketch);
    SetCurrentSketch(previous, nullptr);
    return 0;
}
