// Tables (class 17): one column per tabulated object, a heading row of their
// names and data rows that collect their values. Measurement tables (row 91)
// take rows from the user or automatically at an interval; iteration tables
// (row 92) take theirs from the iteration, which owns their rows.
//
// The cell grid has rows x columns cells, row by row. Row 0 holds the column
// widths and column 0 the row heights in their size fields; row 1 is the
// heading row, whose size fields hold the parent's recompute count when its
// value was last stored; rows 2 .. rows - 1 are data rows. Column c shows
// parent c - 1 (for an iteration table parent 0 is the iteration and column 1
// the iteration number). Every cell owns its layout tree.
//
// Stored form: the extension record 2317, a chunk {2317, total, 16}, a 16-byte
// first part (i16 x, i16 y, i16 rows, i16 columns, i16 live, 6 zero bytes) and
// the cells row by row, each the markup of its tree or a single '0' for an
// empty cell, padded with zero bytes to a multiple of 4.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "core/base/clock.h"
#include "core/base/status.h"
#include "core/base/stream.h"
#include "core/model/styles.h"
#include "core/model/constructions.h"

struct GraphicsPort;
struct LayoutNode;
struct SketchObject;
struct TextOps;
struct TransferContext;

struct TableCell {
    LayoutNode* node;
    int32_t size;  // row 0: column width; column 0: row height; row 1: recompute count
};

struct TableObject {
    int32_t rows;  // the two non-value rows included
    int32_t capacity;
    int32_t columns;  // column 0 included
    int32_t live;     // 1 while the last row follows the parents' values
    TableCell* cells;
    int32_t savedWidth, savedHeight;
    Deadline deadline;  // the next automatic row
    int32_t rowsToAdd;
    int32_t interval;  // milliseconds
    int32_t iterationsAsked;
};

// What onCreate takes: made by the record reader or a paste, owning its cells.
struct TableCreateRecord {
    int32_t x, y;
    int32_t rows, columns;
    TableCell* cells;  // rows x columns
    int32_t live;
};

inline constexpr int32_t kTableMaxRows = 23;  // an iteration table's 21 data rows
inline constexpr int32_t kTableGrowRows = 10;
inline constexpr int32_t kTableBottomLimit = 30000;
inline constexpr uint32_t kTableRecordId = 2317;
inline constexpr uint32_t kTableFirstPart = 16;
inline constexpr uint32_t kTableHeaderSize = 28;

extern const TextOps kTableTextOps;

TableObject* TableData(SketchObject* table);
const TableObject* TableData(const SketchObject* table);
TableCell* TableCellAt(SketchObject* table, int32_t row, int32_t column);
// The part of the grid that is stored: none of an iteration table, at most
// two rows while a custom tool is applied.
void TableDims(const SketchObject* table, int32_t* rows, int32_t* columns);
// 1 when the cell array holds capacity rows of columns cells; new cells are empty.
int32_t TableGrowCells(SketchObject* table, int32_t capacity, int32_t columns);
// Frees the old tree and stores node (may be null); 1 when the column width
// or the row height changed.
int32_t TableSetCell(SketchObject* table, int32_t row, int32_t column, LayoutNode* node);
// Lays every cell out again, measures the rows and columns and the box; answers 0.
int32_t TableRelayout(SketchObject* table);
void TableMeasureBox(SketchObject* table);
void TableDropLastRow(SketchObject* table);
// The heading of column c and the value layout of an object (null when it
// has none); both are the caller's.
LayoutNode* TableHeadingLayout(SketchObject* table, int32_t column);
LayoutNode* TableValueLayout(SketchObject* object);

// Class methods.
int32_t TableCreate(SketchObject* table, void* record);
void TableDestroy(SketchObject* table);
void TableScaledDraw(GraphicsPort* port, SketchObject* table);
void TableRescale(SketchObject* table);
int32_t TableComputeMeasured(SketchObject* table, std::span<const uint32_t> parents);
int32_t TableComputeIteration(SketchObject* table, std::span<const uint32_t> parents);
// Frees the cells a creation record holds and clears them.
void TableCreateRecordFree(TableCreateRecord* record);

// Editing.
int32_t TableAddRowCommand(SketchObject* table);
int32_t TableAddRow(SketchObject* table);
int32_t TableHasData(const SketchObject* table);
int32_t TableRemoveRow(SketchObject* table);
void TableSetSource(SketchObject* table, int32_t live);
void TableAddDataCommand();
void TableRemoveDataCommand();

// Whether the object can be a column of a measurement table.
bool TableCanTabulate(const SketchObject* object);

// The iteration's calls: rows for count iterations (at most 21 data rows
// shown), and the values of iteration index as row index + 2.
int32_t TableSetRowCount(SketchObject* table, int32_t count);
void TableUpdateColumns(SketchObject* table, int32_t index, int32_t number);

// Draws the cells and the grid, stopping below bottomLimit.
void TableDraw(GraphicsPort* port, SketchObject* table, int32_t bottomLimit);

// Text operations.
TextStyle* TableTextStyle(SketchObject* table);
void TableSetTextStyle(SketchObject* table, const TextStyle& style);
int32_t TableShowsNames(SketchObject* table, int32_t use);
void TableRefreshNames(SketchObject* table);

// ---- Stored records

// The class's extension transfer.
int32_t TableExtensionTransfer(TransferContext* context);
// The cell markup of the stored grid rounded up to 4; buffer null: only counts.
size_t TableWriteCells(SketchObject* table, uint8_t* buffer);
// Builds the record's cells from markup. 35 malformed, 4 bytes left over, 100
// no memory; on failure the record holds no cells.
StatusCode TableReadCells(TableCreateRecord* record, const uint8_t* markup, uint32_t length);
// One previous-generation table record at the stream's position; *record is a
// new creation record, or null on failure. 9 counts out of range, 35 a record
// too short for its counts, 100 no memory.
StatusCode TableReadLegacy(StreamHandle stream, TableCreateRecord** record, int32_t x, int32_t y,
                           bool longEntries);

