// Reads fuzzed bytes as the block that follows a previous-generation object
// record. An 8-byte prefix sets the record: class, form and version, row, old
// construction code, parent count, kind, flags and the calculation byte; the
// rest is the stream. Two free points, the segment between them and a point
// on it stand in the object table for the parent and target numbers. A block
// that fails must hold nothing; what a block made besides is deleted with the
// sketch.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "core/base/list.h"
#include "core/base/memory.h"
#include "core/base/stream.h"
#include "core/model/classes.h"
#include "core/files/old_document_read.h"
#include "core/geometry/point.h"
#include "core/model/constructions.h"
#include "core/model/object.h"
#include "core/model/sketch.h"
#include "core/model/walk.h"
#include "fake_platform.h"

static constexpr size_t kPrefix = 8;

static SketchObject* FreePoint()
{
    const CreationRecord record = {.row = 0, .traced = 0, .visibility = 0, .objClass = kClassPoint,
                                   .lineStyle = 1, .kind = 4, .color = 0};
    uint16_t status = 0;
    return CreateObjectFromRecord(record, nullptr, 0, 0, nullptr, true, false, &status, false);
}

// An object of the row on the parents, recomputed.
static SketchObject* Constructed(int32_t row, std::initializer_list<SketchObject*> parents, ListHandle params)
{
    ListHandle list = 0;
    for (SketchObject* p : parents)
        if (!p || !ListAppend(&list, p->handle)) {
            ListFree(&list);
            ListFree(&params);
            return nullptr;
        }
    const Construction& c = kConstructionTable[row];
    const CreationRecord record = {.row = row, .traced = 0, .visibility = 0, .objClass = c.resultClass,
                                   .lineStyle = 1, .kind = c.resultKind, .color = 0};
    uint16_t status = 0;
    SketchObject* made = CreateObjectFromRecord(record, nullptr, list, params, nullptr, true, false, &status, false);
    if (made)
        RecomputeObject(made, nullptr, false);
    return made;
}

static ListHandle Half()
{
    ListHandle params = 0;
    const double t = 0.5;
    uint32_t words[2];
    std::memcpy(words, &t, sizeof t);
    if (!ListAppend(&params, words[0]) || !ListAppend(&params, words[1]))
        ListFree(&params);
    return params;
}

static void ReadBlock(const uint8_t* data, size_t size)
{
    SketchObject* a = FreePoint();
    SketchObject* b = FreePoint();
    if (b)
        PointSetPosition(b, 100, 50, 1, nullptr, false);
    SketchObject* segment = Constructed(kRowSegment, {a, b}, 0);
    SketchObject* table[5] = {nullptr, a, b, segment, Constructed(kRowPointOnPath, {segment}, Half())};
    OldDocReader reader{};
    reader.page = gCurrentSketch;
    reader.macForm = data[1] & 1;
    reader.version = static_cast<uint16_t>(10 + (data[1] >> 1) % 3);
    reader.distanceUnit = (data[1] >> 3) % 3;
    reader.angleUnit = (data[1] >> 5) % 3;
    reader.objects = table;
    reader.objectsRead = 4;
    OldDocObject object{};
    object.header = {.row = data[2] % 94, .traced = 0, .visibility = 0, .objClass = data[0] % 20,
                     .lineStyle = 1, .kind = data[5], .color = 0};
    object.parentCount = data[4] % 4;
    StreamPutU16(object.record + kOldRecParentCount, object.parentCount);
    StreamPutU16(object.record + kOldRecStyle + 4, data[5]);
    StreamPutU32(object.record + kOldRecExtraLength, data[3] * 3u);
    object.record[kOldRecRow] = data[3];
    object.record[kOldRecLabelShown] = data[6] & 1;
    object.record[kOldRecHidden] = data[6] & 2;
    object.record[kOldRecColor] = data[6] >> 3;
    object.record[kOldRecNoCaptionLabel] = data[7];
    object.record[kOldRecLabelText] = 'A';
    if (StreamOpenMemoryCopy(data + kPrefix, size - kPrefix, &reader.stream) != kStatusOk)
        return;
    OldDocBlock block{};
    const StatusCode status = OldDocReadClassData(&reader, &object, &block);
    if (status != kStatusOk && status != kStatusLong && (block.extra || block.label || block.parents))
        __builtin_trap();
    ListHandle params = 0;
    if (status == kStatusOk && OldDocConvertTransformParams(&reader, object, &params) == kStatusOk)
        ListFree(&params);
    OldDocFreeBlock(&block);
    StreamFreeMemory(reader.stream);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < kPrefix || !StreamInit())
        return 0;
    FakePlatformReset();
    Sketch* previous = nullptr;
    Sketch* sketch = SkCreate(0, nullptr);
    if (!sketch)
        return 0;
    SetCurrentSketch(sketch, &previous);
    ReadBlock(data, size);
    SkFree(sketch);
    SetCurrentSketch(previous, nullptr);
    StreamShutdown();
    return 0;
}
