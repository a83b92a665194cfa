// Reads fuzzed bytes as the block that follows a previous-generation object
// record. An 8-byte prefix sets the record: class, form and version, row, old
// construction code, parent count, kind, flags and the calculation byte; the
// rest is the stream. Three free points stand in the object table for the
// parent numbers. A block that fails must hold nothing.
#include <cstddef>
#include <cstdint>

#include "core/base/list.h"
#include "core/base/memory.h"
#include "core/base/stream.h"
#include "core/model/classes.h"
#include "core/files/old_document_read.h"
#include "core/model/object.h"
#include "core/model/sketch.h"
#include "fake_platform.h"

static constexpr size_t kPrefix = 8;

static SketchObject* FreePoint()
{
    const CreationRecord record = {.row = 0, .traced = 0, .visibility = 0, .objClass = kClassPoint,
                                   .lineStyle = 1, .kind = 4, .color = 0};
    uint16_t status = 0;
    return CreateObjectFromRecord(record, nullptr, 0, 0, nullptr, true, false, &status, false);
}

static void ReadBlock(const uint8_t* data, size_t size)
{
    SketchObject* table[4] = {nullptr, FreePoint(), FreePoint(), FreePoint()};
    OldDocReader reader{};
    reader.page = gCurrentSketch;
    reader.macForm = data[1] & 1;
    reader.version = static_cast<uint16_t>(10 + (data[1] >> 1) % 3);
    reader.distanceUnit = (data[1] >> 3) % 3;
    reader.angleUnit = (data[1] >> 5) % 3;
    reader.objects = table;
    reader.objectsRead = 3;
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
