// Reads fuzzed bytes the two ways a sketch stream's readers meet them. The
// first byte chooses: bit 0 the reader, bit 1 the handheld level, bits 2..7
// the construction row (a parameter block) or the section level (a font
// and style table run). The rest is the input:
// - a stored parameter block of record 2003, read into an object's block and
//   into a native image; an accepted block must have the row's word count,
//   and is written back in both stored forms;
// - a record stream of 1201 and 1203 runs followed by object style records
//   2006 and 2008 (other records are skipped); the tables are written back.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <vector>

#include "core/base/list.h"
#include "core/base/record_transfer.h"
#include "core/base/stream.h"
#include "core/model/constructions.h"
#include "core/text/font_records.h"
#include "core/files/param_stream.h"
#include "core/geometry/transform.h"
#include "core/model/sketch.h"

// The rows with a block of their own, and two without a stream function.
static constexpr int32_t kRows[] = {21, 22, 23, 25, 26, 27, 28, 31, 34, 15, 56, 57, 58, 59, 60, 61, 71, 72, 66, 79};

static void Check(bool holds)
{
    if (!holds)
        __builtin_trap();
}

static TransferSide Bytes(TransferMode mode, uint8_t* bytes, size_t size, int32_t level)
{
    TransferSide side{};
    side.mode = mode;
    side.cursor = bytes;
    side.length = static_cast<uint32_t>(size);
    side.version = level;
    return side;
}

static TransferSide ObjectSide(int32_t row, ListHandle params)
{
    TransferSide side{};
    side.mode = kTransferObject;
    side.row = row;
    side.params = params;
    return side;
}

static void WriteBack(int32_t row, ListHandle params)
{
    for (int32_t level : {1, 4}) {
        std::vector<uint8_t> stored(256);
        TransferContext out{.operation = kTransferMove, .advance = false, .source = ObjectSide(row, params),
                            .destination = Bytes(kTransferStored, stored.data(), stored.size(), level),
                            .codes = &kObjFileCodes};
        ParamStreamTransfer(&out, row);
    }
}

static void ReadBlock(int32_t row, int32_t level, std::vector<uint8_t>& bytes)
{
    TransferContext in{.operation = kTransferMove, .advance = false,
                       .source = Bytes(kTransferStored, bytes.data(), bytes.size(), level),
                       .destination = ObjectSide(0, 0), .codes = &kObjFileCodes};
    const StatusCode status = ParamStreamTransfer(&in, row);
    ListHandle params = in.destination.params;
    Check(StatusIsFailure(status) || status == kStatusNotRecognised ? params == 0 : true);
    const uint16_t transformation = kConstructionTable[row].transformIndex;
    if (params && transformation < kTransformCount && kTransformTable[transformation].sources & 0x7800) {
        uint16_t count = 0;
        ListEntriesAndCount(params, &count);
        Check(count == kTransformTable[transformation].blockWords);
    }
    if (params)
        WriteBack(row, params);
    ListFree(&params);

    std::vector<uint8_t> image(4 + 256);
    TransferContext toImage{.operation = kTransferMove, .advance = false,
                            .source = Bytes(kTransferStored, bytes.data(), bytes.size(), level),
                            .destination = Bytes(kTransferImage, image.data(), image.size(), level),
                            .codes = &kObjFileCodes};
    ParamStreamTransfer(&toImage, row);
}

static void ReadTables(int32_t sectionLevel, const uint8_t* data, size_t size)
{
    StreamHandle in = 0;
    if (StreamOpenMemoryCopy(data, size, &in))
        return;
    StatusCode status = FontTableBeginRead(sectionLevel);
    if (!StatusIsFailure(status))
        StatusKeepWorse(&status, FontTableRead(in));
    if (!StatusIsFailure(status))
        StatusKeepWorse(&status, StyleTableRead(in));
    for (int i = 0; i < 256 && !StatusIsFailure(status) && StreamPeekRecordId(in) != 0; ++i) {
        TextStyle style{};
        const uint32_t id = StreamPeekRecordId(in);
        if (id == kRecordLegacyStyle)
            status = ObjReadLegacyStyle(in, &style);
        else if (id == kRecordStyleIndex)
            status = ObjReadStyleIndex(in, &style);
        else
            status = StreamSkipRecords(in, 1, true);
        Check(style.level == 0);
    }
    StreamFreeMemory(in);
    StreamHandle out = 0;
    if (StreamOpenCounter(&out) == 0) {
        FontStyleTablesWrite(out, sectionLevel == 1);
        StreamFreeMemory(out);
    }
    FontTableFree();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || !StreamInit())
        return 0;
    const bool tables = data[0] & 1;
    const int32_t level = data[0] & 2 ? 1 : 4;
    const int32_t choice = data[0] >> 2;
    Sketch* sketch = SkCreate(0, nullptr);
    if (sketch) {
        Sketch* previous = nullptr;
        SetCurrentSketch(sketch, &previous);
        sketch->prefs.angleUnit = choice % 3;
        sketch->prefs.distanceUnit = choice % 3;
        if (tables) {
            ReadTables(level == 1 ? 1 : choice % 5, data + 1, size - 1);
        } else {
            std::vector<uint8_t> bytes(data + 1, data + size);
            ReadBlock(kRows[static_cast<size_t>(choice) % std::size(kRows)], level, bytes);
        }
        SetCurrentSketch(previous, nullptr);
        SkFree(sketch);
    }
    StreamShutdown();
    return 0;
}
