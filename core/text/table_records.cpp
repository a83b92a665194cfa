// The stored table record 2317 and the reader of previous-generation tables.
// Both readers trust no count: the cells a record claims are held against the
// bytes it has (every cell takes at least one byte) before anything is
// allocated, and the legacy record's entries against its body and block.
#include <algorithm>
#include <cstring>

#include "core/base/memory.h"
#include "core/base/record_transfer.h"
#include "core/base/text.h"
#include "core/text/font_records.h"
#include "core/base/byte_runs.h"
#include "core/model/object.h"
#include "core/model/sketch.h"
#include "core/text/layout.h"
#include "core/text/layout_text.h"
#include "core/text/markup.h"
#include "core/text/tables.h"

static constexpr int32_t kActivityToolApplied = 3;
static constexpr int32_t kActivityToolScript = 5;
// Greatest length accepted both for the body and for the separate block of short entries.
static constexpr uint32_t kLegacyBodyLimit = 64000;
static constexpr int32_t kLegacyColumnsMax = 20;
static constexpr int32_t kLegacyRowsMax = 50;
// Four u16 fields take 8 bytes and five more are skipped, which puts the block length at offset
// 13.
static constexpr uint32_t kLegacyBlockLengthAt = 13;
// The shortest body that still holds all the fixed fields, 17 bytes.
static constexpr uint32_t kLegacyFieldsEnd = kLegacyBlockLengthAt + 4;
static constexpr size_t kLegacyValueChars = 30;

// Font numbers are mapped through the document's font list except while a
// custom tool is applied or a tool script stepped.
static bool MapsFonts()
{
    // Without a current sketch the fonts are mapped as well.
    return !gCurrentSketch ||
           (gCurrentSketch->activity != kActivityToolApplied && gCurrentSketch->activity != kActivityToolScript);
}

// Writes the cells row by row, measures row and column included, and answers the padded length. A
// null buffer only measures; callers rely on both passes taking the same path, since they reserve
// space from the first one. TableDims decides how many rows are stored.
size_t TableWriteCells(SketchObject* table, uint8_t* buffer)
{
    int32_t rows = 0, columns = 0;
    TableDims(table, &rows, &columns);
    const LayWriteOptions options = {.fontMap = FontToFileIndex, .nodeWriter = nullptr, .flags = 0};
    const LayWriteOptions* used = MapsFonts() ? &options : nullptr;
    char* out = reinterpret_cast<char*>(buffer);
    size_t n = 0;
    for (int32_t r = 0; r < rows; ++r) {
        for (int32_t c = 0; c < columns; ++c) {
            const LayoutNode* node = TableCellAt(table, r, c)->node;
            if (!node)
                n += LayPut(out, n, "0", 1);
            else
                n += LayNodeToTemplate(node, out ? out + n : nullptr, used);
        }
    }
    // The padding is zeroed so that no stale bytes of the buffer end up in the record.
    const uint32_t total = TransferPadded(n);
    if (buffer)
        std::memset(buffer + n, 0, total - n);
    return total;
}

// Parses rows * columns cells in the order TableWriteCells puts them. The caller sets both counts
// first and has checked them against the length. On failure every tree parsed so far is freed and
// record->cells is null; otherwise the record owns the cells.
StatusCode TableReadCells(TableCreateRecord* record, const uint8_t* markup, uint32_t length)
{
    record->cells = nullptr;
    // At least one cell is asked for, even for an empty grid, so a null answer can only mean that
    // memory ran out.
    const auto cellsOf = [](int32_t rows, int32_t columns) {
        return static_cast<TableCell*>(
            MemAlloc(std::max<size_t>(static_cast<size_t>(rows) * static_cast<size_t>(columns), 1) * sizeof(TableCell),
                     kMemZero));
    };
    TableCell* cells = cellsOf(record->rows, record->columns);
    // When the full grid does not fit in memory, the table is cut to its measures and headings.
    // The count below follows the reduced rows, so the value rows are simply not parsed.
    if (!cells && record->rows > 2 && (cells = cellsOf(2, record->columns)))
        record->rows = 2;
    if (!cells)
        return kStatusNoMemory;
    record->cells = cells;
    LayoutContext context = {.fontMap = MapsFonts() ? FontFromFileIndex : nullptr, .placeholder = nullptr,
                             .user = nullptr};
    LayCursor cursor = {.at = reinterpret_cast<const char*>(markup), .end = reinterpret_cast<const char*>(markup) + length};
    const size_t count = static_cast<size_t>(record->rows) * static_cast<size_t>(record->columns);
    StatusCode status = kStatusOk;
    for (size_t i = 0; i < count && status == kStatusOk; ++i) {
        // Running out of bytes before the last cell is damage; cells are never assumed empty.
        if (LayCursorAtEnd(&cursor)) {
            status = kStatusMalformed;
        } else if (LayCursorIs(&cursor, '0')) {
            // A single '0' stands for an empty cell, whose node is already null from the zeroed
            // allocation.
            ++cursor.at;
        } else {
            // The tree goes straight into its cell, so the cleanup at the end finds it even when a
            // later cell fails.
            const int32_t parsed = LayParseTag(&cells[i].node, &cursor, nullptr, &context);
            if (parsed == kLayParseNoMemory)
                status = kStatusNoMemory;
            else if (parsed != kLayParseOk)
                status = kStatusMalformed;
        }
    }
    // Up to 3 bytes may remain as padding; more means the record holds something this reader did
    // not use.
    if (status == kStatusOk && cursor.end - cursor.at > 3)
        status = kStatusLong;
    if (StatusIsFailure(status))
        TableCreateRecordFree(record);
    return status;
}

// ---- The extension record

struct StoredTable {
    const uint8_t* first;  // the 16-byte first part
    // The rest of the chunk, the cells' markup with its padding. Like first, it points into the
    // source bytes, so it lasts only as long as they do.
    const uint8_t* cells;
    uint32_t cellsLength;
};

// 35 when the chunk is damaged or its first part short; 4 when it is longer.
static StatusCode FindTable(const TransferSide& side, StoredTable* table)
{
    uint32_t firstLength = 0;
    StatusCode status = TransferFindChunk({side.cursor, side.length}, kTableRecordId, &table->first, &firstLength,
                                          &table->cells, &table->cellsLength);
    if (status != kStatusOk || firstLength < kTableFirstPart)
        return kStatusMalformed;
    return firstLength > kTableFirstPart ? kStatusLong : kStatusOk;
}

// Writes the chunk header and answers where the first part starts; the cells follow
// kTableFirstPart bytes later.
static uint8_t* PutHeader(uint8_t* at, uint32_t cellsLength)
{
    TransferBeginChunk(&at, kTableRecordId, kTableFirstPart, cellsLength);
    return at;
}

// Measures the cells, checks the room, then writes header, first part and cells. The length of the
// destination is the room on entry and the bytes written on success.
static StatusCode WriteFromObject(SketchObject* table, TransferSide* to)
{
    const uint32_t cellsLength = static_cast<uint32_t>(TableWriteCells(table, nullptr));
    const uint32_t size = kTableHeaderSize + cellsLength;
    if (!to->cursor || to->length < size)
        return kStatusInternal;
    uint8_t* first = PutHeader(to->cursor, cellsLength);
    int32_t rows = 0, columns = 0;
    TableDims(table, &rows, &columns);
    // Only the first 10 of the 16 bytes are given values below; the others are stored as zero.
    std::memset(first, 0, kTableFirstPart);
    // Coordinates keep their sign through the u16: a left of -5 is stored as 65531 and read back
    // through int16_t as -5.
    StreamPutU16(first, static_cast<uint16_t>(table->bounds.left));
    StreamPutU16(first + 2, static_cast<uint16_t>(table->bounds.top));
    StreamPutU16(first + 4, static_cast<uint16_t>(rows));
    StreamPutU16(first + 6, static_cast<uint16_t>(columns));
    StreamPutU16(first + 8, TableData(table)->live ? 1 : 0);
    TableWriteCells(table, first + kTableFirstPart);
    to->length = size;
    return kStatusOk;
}

// Copies a record without parsing its cells. A first part longer than 16 bytes is shortened to the
// known 16, yet used still counts the source up to the end of its cells, so the cursor moves past
// all of it.
static StatusCode CopyRecord(const TransferSide& from, TransferSide* to, uint32_t* used)
{
    StoredTable stored{};
    StatusCode status = FindTable(from, &stored);
    if (StatusIsFailure(status))
        return status;
    const uint32_t size = kTableHeaderSize + stored.cellsLength;
    if (!to->cursor || to->length < size)
        return kStatusInternal;
    uint8_t* first = PutHeader(to->cursor, stored.cellsLength);
    std::memcpy(first, stored.first, kTableFirstPart);
    std::memcpy(first + kTableFirstPart, stored.cells, stored.cellsLength);
    *used = static_cast<uint32_t>(stored.cells + stored.cellsLength - from.cursor);
    to->length = size;
    // The status of FindTable is passed on, so the caller still learns that the first part was
    // longer.
    return status;
}

// Counts that the cells can hold: an empty grid, or a heading and a row of
// at least one column, never more cells than there are bytes.
static bool GridFits(int32_t rows, int32_t columns, uint32_t bytes)
{
    if (rows == 0 && columns == 0)
        return true;
    if (rows < 2 || columns < 1)
        return false;
    // The product is taken in 64 bits because two u16 counts can exceed 32-bit signed range. A
    // grid of 3 by 4 needs at least 12 bytes, one for each cell.
    return static_cast<uint64_t>(rows) * static_cast<uint64_t>(columns) <= bytes;
}

// Fills a creation record from stored bytes. The record is emptied first, so a failure at any step
// leaves it without cells to free.
static StatusCode ReadIntoRecord(const TransferSide& from, TableCreateRecord* record, uint32_t* used)
{
    *record = {};
    StoredTable stored{};
    StatusCode status = FindTable(from, &stored);
    if (StatusIsFailure(status))
        return status;
    const int32_t rows = StreamGetU16(stored.first + 4);
    const int32_t columns = StreamGetU16(stored.first + 6);
    // Must come before TableReadCells, which allocates from these counts.
    if (!GridFits(rows, columns, stored.cellsLength))
        return kStatusMalformed;
    *record = {.x = static_cast<int16_t>(StreamGetU16(stored.first)),
               .y = static_cast<int16_t>(StreamGetU16(stored.first + 2)),
               .rows = rows,
               .columns = columns,
               .cells = nullptr,
               .live = StreamGetU16(stored.first + 8) != 0 ? 1 : 0};
    *used = static_cast<uint32_t>(stored.cells + stored.cellsLength - from.cursor);
    // Both steps can report a remark of their own; the worse of the two is answered.
    StatusKeepWorse(&status, TableReadCells(record, stored.cells, stored.cellsLength));
    return status;
}

// Answers the bytes a move would need: the creation record for an object destination, otherwise
// the header plus the cells, measured from the object or taken from the source record.
static StatusCode SizeQuery(TransferContext* context)
{
    TransferSide& from = context->source;
    TransferSide& to = context->destination;
    // Tested first because the source is not needed for this answer.
    if (to.mode == kTransferObject) {
        to.length = sizeof(TableCreateRecord);
        return kStatusOk;
    }
    if (from.mode == kTransferObject) {
        to.length = kTableHeaderSize +
                    static_cast<uint32_t>(TableWriteCells(reinterpret_cast<SketchObject*>(from.base), nullptr));
        return kStatusOk;
    }
    StoredTable stored{};
    StatusCode status = FindTable(from, &stored);
    if (!StatusIsFailure(status))
        to.length = kTableHeaderSize + stored.cellsLength;
    return status;
}

// Moves a table in one of three directions: object to record, record to creation record, or record
// to record. With an object as destination, base points to a TableCreateRecord and not to a
// SketchObject.
int32_t TableExtensionTransfer(TransferContext* context)
{
    StatusCode status = kStatusOk;
    // The reader asks the size of the creation record before it has the record.
    const bool recordSize = context->operation == kTransferSize && context->destination.mode == kTransferObject;
    if (!recordSize && TransferCheckLength(context, &status, kTableFirstPart, 0))
        return status;
    if (context->operation == kTransferSize)
        return SizeQuery(context);
    if (context->operation != kTransferMove)
        return kStatusInternal;
    TransferSide& from = context->source;
    TransferSide& to = context->destination;
    // The move works on a copy of the destination, so its cursor and length stay untouched if the
    // move fails.
    TransferSide out = to;
    uint32_t used = 0;
    if (from.mode == kTransferObject) {
        status = WriteFromObject(reinterpret_cast<SketchObject*>(from.base), &out);
    } else if (to.mode == kTransferObject) {
        status = ReadIntoRecord(from, reinterpret_cast<TableCreateRecord*>(to.base), &used);
        // A creation record takes no bytes of a stream, so the destination advances by 0.
        out.length = 0;
    } else {
        status = CopyRecord(from, &out, &used);
    }
    if (StatusIsFailure(status) || !context->advance)
        return status;
    // For an object as source, used is still 0 and the source does not advance.
    TransferAdvanceSide(&from, used);
    TransferAdvanceSide(&to, out.length);
    return status;
}

// ---- Previous-generation tables

static constexpr uint8_t kRunsU32[] = {1, 4, 0, 0};
// The four u16 fields, five bytes not read, the u32 cell-block length.
static constexpr uint8_t kRunsBodyFields[] = {4, 2, 5, 1, 1, 4, 0, 0};
static constexpr uint8_t kRunsColumnEntry[] = {1, 2, 0, 0};

// The raw bytes of a legacy table. It owns body and block; entries and end point into one of them,
// and block stays null for long entries.
struct LegacyInput {
    uint8_t* body;
    uint8_t* block;  // the short entries' separate block
    const uint8_t* entries;
    const uint8_t* end;
    uint32_t entrySize;
};

// Clears the struct as well, since entries and end would otherwise point into freed memory.
static void LegacyInputFree(LegacyInput* in)
{
    MemFree(in->body);
    MemFree(in->block);
    *in = {};
}

// Reads the body (and the separate block) and finds where the n + n * m
// entries are; 35 when the record is too short for them.
static StatusCode LegacyReadInput(StreamHandle stream, bool longEntries, LegacyInput* in, int32_t* n, int32_t* m)
{
    uint8_t word[4];
    StatusCode status = StreamRead(stream, word, sizeof word);
    if (status != kStatusOk)
        return status;
    OldDocSwapRecord(kRunsU32, word);
    const uint32_t length = StreamGetU32(word);
    // A length over the limit means this is no such table, while one too short for the fixed
    // fields means a damaged one; the two get different statuses.
    if (length > kLegacyBodyLimit)
        return kStatusNotRecognised;
    if (length < kLegacyFieldsEnd)
        return kStatusMalformed;
    if ((status = StreamReadAlloc(stream, &in->body, length, 0)) != kStatusOk)
        return status;
    OldDocSwapRecord(kRunsBodyFields, {in->body, length});
    *n = StreamGetU16(in->body + 4);
    *m = StreamGetU16(in->body + 6);
    // These bounds keep the later sums small: at most 20 + 20 * 50 = 1020 entries.
    if (*n < 1 || *n > kLegacyColumnsMax || *m < 1 || *m > kLegacyRowsMax)
        return kStatusNotRecognised;
    in->entrySize = longEntries ? 6 : 5;
    // n column entries come first, then n values for each of m rows. With n = 3 and m = 4 that is
    // 15 entries, or 75 bytes at 5 each.
    const uint64_t needed = uint64_t{in->entrySize} * static_cast<uint64_t>(*n + *n * *m);
    if (longEntries) {
        // Long entries lie in the body itself, after 10 bytes and 32 for each column: n = 3 starts
        // them at 106.
        const uint32_t start = 10 + 32 * static_cast<uint32_t>(*n);
        if (start + needed > length)
            return kStatusMalformed;
        in->entries = in->body + start;
        in->end = in->body + length;
        return kStatusOk;
    }
    const uint32_t blockLength = StreamGetU32(in->body + kLegacyBlockLengthAt);
    if (blockLength < needed || blockLength > kLegacyBodyLimit)
        return kStatusMalformed;
    // If this read fails the body stays in the struct, and TableReadLegacy frees it.
    if ((status = StreamReadAlloc(stream, &in->block, blockLength, 0)) != kStatusOk)
        return status;
    in->entries = in->block;
    in->end = in->block + blockLength;
    return kStatusOk;
}

// The column entries must number 1, 2, .., n, each followed by a zero byte.
static bool LegacyColumnsInOrder(LegacyInput* in, int32_t n, int32_t* columns)
{
    bool inOrder = true;
    int32_t largest = 0;
    for (int32_t i = 0; i < n; ++i) {
        uint8_t entry[3];
        // Copied out because the swap works in place and the entries are read-only here; 3 bytes
        // fit within either entry size.
        std::memcpy(entry, in->entries + static_cast<size_t>(i) * in->entrySize, sizeof entry);
        OldDocSwapRecord(kRunsColumnEntry, entry);
        const int32_t number = StreamGetU16(entry);
        // The largest number sets the column count even when the order is wrong: 1, 2, 3 and 3, 1,
        // 2 both give 4 columns, counting column 0.
        largest = std::max(largest, number);
        inOrder = inOrder && number == i + 1 && entry[2] == 0;
    }
    *columns = largest + 1;
    return inOrder;
}

// Turns the entry's first four bytes, a 32-bit float, into a text run. When memory runs out it
// answers null, which leaves the cell empty without failing the table.
static LayoutNode* LegacyValueRun(const uint8_t* entry)
{
    uint8_t bytes[4];
    std::memcpy(bytes, entry, sizeof bytes);
    OldDocSwapRecord(kRunsU32, bytes);
    const uint32_t bits = StreamGetU32(bytes);
    float value = 0;
    std::memcpy(&value, &bits, sizeof value);
    char text[kLegacyValueChars + 1];
    TextFormatRadians(text, sizeof text, value, false);
    LayoutNode* run = LayNodeNew(kLayText, nullptr, 0);
    if (run && !LayTextSetString(run, text)) {
        LayNodeFree(run);
        run = nullptr;
    }
    return run;
}

// Column entries in order give a frozen table with its values; otherwise the table becomes live,
// with one empty value row and none of the stored values.
static StatusCode LegacyFillRecord(LegacyInput* in, int32_t n, int32_t m, TableCreateRecord* record)
{
    const bool inOrder = LegacyColumnsInOrder(in, n, &record->columns);
    // Two rows are added for measures and headings, so m = 4 makes 6 rows.
    record->rows = inOrder ? m + 2 : 3;
    record->live = inOrder ? 0 : 1;
    const size_t count = static_cast<size_t>(record->rows) * static_cast<size_t>(record->columns);
    record->cells = static_cast<TableCell*>(MemAlloc(count * sizeof(TableCell), kMemZero));
    if (!record->cells)
        return kStatusNoMemory;
    if (!inOrder)
        return kStatusOk;
    // Skips the n column entries; the values follow row by row.
    const uint8_t* entry = in->entries + static_cast<size_t>(n) * in->entrySize;
    // Row 1 stays empty, and TableFillHeadings fills it when the table is computed. Being in order
    // means columns is n + 1, so the loops read exactly the n * m values whose length was checked.
    for (int32_t r = 2; r < record->rows; ++r) {
        for (int32_t c = 1; c < record->columns; ++c, entry += in->entrySize)
            record->cells[static_cast<size_t>(r) * static_cast<size_t>(record->columns) + static_cast<size_t>(c)].node =
                LegacyValueRun(entry);
    }
    return kStatusOk;
}

// Reads a legacy table and hands the caller a new creation record to own, or null with any status
// but kStatusOk.
StatusCode TableReadLegacy(StreamHandle stream, TableCreateRecord** record, int32_t x, int32_t y, bool longEntries)
{
    *record = nullptr;
    LegacyInput in{};
    int32_t n = 0, m = 0;
    StatusCode status = LegacyReadInput(stream, longEntries, &in, &n, &m);
    TableCreateRecord* made = nullptr;
    if (status == kStatusOk) {
        made = static_cast<TableCreateRecord*>(MemAlloc(sizeof(TableCreateRecord), kMemZero));
        status = made ? kStatusOk : kStatusNoMemory;
    }
    if (made) {
        *made = {.x = x, .y = y, .rows = m + 2, .columns = 0, .cells = nullptr, .live = 0};
        status = LegacyFillRecord(&in, n, m, made);
    }
    // The values are text runs of their own by now, so the raw bytes can go whether or not the
    // fill succeeded.
    LegacyInputFree(&in);
    if (status != kStatusOk && made) {
        // This frees the cells and their trees but not the record, which needs its own MemFree.
        TableCreateRecordFree(made);
        MemFree(made);
        made = nullptr;
    }
    *record = made;
    return status;
}
