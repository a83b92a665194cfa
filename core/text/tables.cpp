// Tables: the cell grid, its measures, the two compute functions, rows added
// and removed, the commands on the selected table and the text operations.
// Drawing is in table_draw.cpp, the stored record in table_records.cpp.
#include "core/model/kind_table.h"
#include "core/text/tables.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/base/alert.h"
#include "core/base/memory.h"
#include "core/base/strings.h"
#include "core/model/classes.h"
#include "core/geometry/iteration.h"
#include "core/model/hooks.h"
#include "core/model/dialog_host.h"
#include "core/model/handles.h"
#include "core/model/kinds.h"
#include "core/model/object.h"
#include "core/model/ring_index.h"
#include "core/model/object_query.h"
#include "core/model/sketch.h"
#include "core/model/ui_metrics.h"
#include "core/model/walk.h"
#include "core/text/editor_platform.h"
#include "core/text/labels.h"
#include "core/text/layout.h"
#include "core/text/layout_text.h"
#include "core/text/markup.h"
#include "core/text/name_layout.h"
#include "core/text/text_objects.h"
#include "core/text/value_interface.h"

static constexpr int32_t kActivityToolApplied = 3;
static constexpr int32_t kActivityToolScript = 5;
static constexpr int32_t kActivityPaste = 6;
static constexpr int32_t kLabelStateTable = 4;
static constexpr int32_t kDialogAddTableData = 14;
static constexpr int32_t kDialogRemoveTableData = 15;
static constexpr int32_t kHelpTables = 45;
static constexpr int32_t kBucketTableData = 1;
// Row 0 holds the column widths and row 1 the headings, so values start at row 2 and a table with
// rows == 2 has none.
static constexpr int32_t kFirstDataRow = 2;
static constexpr uint16_t kEntryIterationNumber = 21;
static constexpr uint16_t kEntryElided = 29;

TableObject* TableData(SketchObject* table)
{
    return ObjClassPart<TableObject>(table);
}

const TableObject* TableData(const SketchObject* table)
{
    return ObjClassPart<TableObject>(table);
}

// Cells lie row after row: with 4 columns, row 2 and column 3 is cell 11. Nothing is checked, so
// the cells must exist and both indexes lie within the grid.
TableCell* TableCellAt(SketchObject* table, int32_t row, int32_t column)
{
    TableObject* t = TableData(table);
    return &t->cells[static_cast<size_t>(row) * static_cast<size_t>(t->columns) + static_cast<size_t>(column)];
}

static bool IsIterationTable(const SketchObject* table)
{
    return table->row == kRowIterationTable;
}

// The rows and columns to be stored, which can be fewer than the table has. An iteration table
// stores none, and while a custom tool is applied only measures and headings count. Drawing and
// measuring read the table's own counts instead.
void TableDims(const SketchObject* table, int32_t* rows, int32_t* columns)
{
    const TableObject* t = TableData(table);
    *rows = t->rows;
    *columns = t->columns;
    if (IsIterationTable(table)) {
        *rows = *columns = 0;
    } else if (gCurrentSketch && gCurrentSketch->activity == kActivityToolApplied) {
        *rows = std::min(*rows, kFirstDataRow);
    }
}

// Moves the cells to a larger zeroed block; rows is left to the caller. Cells are copied flat, so
// an existing table must keep its column count, and capacity must not shrink. On failure the table
// is unchanged.
int32_t TableGrowCells(SketchObject* table, int32_t capacity, int32_t columns)
{
    TableObject* t = TableData(table);
    const size_t count = static_cast<size_t>(capacity) * static_cast<size_t>(columns);
    auto* cells = static_cast<TableCell*>(MemAlloc(std::max<size_t>(count, 1) * sizeof(TableCell), kMemZero));
    if (!cells)
        return 0;
    if (t->cells)
        std::memcpy(cells, t->cells, static_cast<size_t>(t->capacity) * static_cast<size_t>(columns) * sizeof(TableCell));
    // Only the old array is freed; the trees now belong to the copied cells.
    MemFree(t->cells);
    t->cells = cells;
    t->capacity = capacity;
    t->columns = columns;
    return 1;
}

static void FreeCells(TableCell* cells, size_t count)
{
    for (size_t i = 0; cells && i < count; ++i)
        LayNodeFree(cells[i].node);
    MemFree(cells);
}

// Frees the cells and their trees but not the record itself. Clearing the pointer makes a second
// call harmless.
void TableCreateRecordFree(TableCreateRecord* record)
{
    FreeCells(record->cells, static_cast<size_t>(record->rows) * static_cast<size_t>(record->columns));
    record->cells = nullptr;
}

// ---- Measures

static int32_t PaddingX()
{
    return gUIMetrics.tableCellPadX;
}

static int32_t PaddingY()
{
    return gUIMetrics.tableCellPadY;
}

static int32_t Gap()
{
    return gUIMetrics.tableGridLine;
}

// A cell's size with its padding included.
struct CellExtent {
    int32_t width, height;
};

// Lays the tree out first if it is dirty, in the table's style. An empty cell still takes its
// padding, so a row of empty cells has a height. A width of 40, overhang 2 and padding 5 make 52.
static CellExtent TableCellExtent(SketchObject* table, const TableCell& cell)
{
    LayoutNode* node = cell.node;
    if (!node)
        return {2 * PaddingX(), 2 * PaddingY()};
    if (node->dirty) {
        GraphicsPort* port = GdiGetDrawDC(gCurrentSketch, nullptr);
        LayDrawContext ctx = {.port = port, .style = table->detail->style, .x = 0, .y = 0};
        LayNodeLayout(node, &ctx);
        GdiReleaseDrawDC(gCurrentSketch, nullptr, port);
    }
    return {node->width + node->overhang + 2 * PaddingX(), node->ascent + node->descent + 2 * PaddingY()};
}

// Stores the measure in the size field; 1 when it changed.
static int32_t StoreSize(TableCell* cell, int32_t size)
{
    if (cell->size == size)
        return 0;
    cell->size = size;
    return 1;
}

// Column 0 is left out of the maximum because it is where the result is stored.
static int32_t TableRowHeight(SketchObject* table, int32_t row)
{
    int32_t height = 0;
    for (int32_t c = 1; c < TableData(table)->columns; ++c)
        height = std::max(height, TableCellExtent(table, *TableCellAt(table, row, c)).height);
    return StoreSize(TableCellAt(table, row, 0), height);
}

// The heading in row 1 counts towards the width like any value.
static int32_t TableColumnWidth(SketchObject* table, int32_t column)
{
    int32_t width = 0;
    for (int32_t r = 1; r < TableData(table)->rows; ++r)
        width = std::max(width, TableCellExtent(table, *TableCellAt(table, r, column)).width);
    return StoreSize(TableCellAt(table, 0, column), width);
}

// Takes ownership of node and frees the old tree; null empties the cell. Answers nonzero when a
// column width or row height changed. The table's box is not updated here, so callers that see a
// change follow with TableMeasureBox.
int32_t TableSetCell(SketchObject* table, int32_t row, int32_t column, LayoutNode* node)
{
    TableCell* cell = TableCellAt(table, row, column);
    // Must be measured before the old tree is freed.
    const CellExtent old = TableCellExtent(table, *cell);
    LayNodeFree(cell->node);
    cell->node = node;
    const CellExtent now = TableCellExtent(table, *cell);
    int32_t changed = 0;
    const int32_t width = TableCellAt(table, 0, column)->size;
    // The whole column is scanned only if the new cell is wider or the old one may have set the
    // width. At width 80, going from 50 to 60 needs no scan, but going from 80 to 60 does, as
    // another cell may now be widest.
    if (now.width > width || old.width == width)
        changed |= TableColumnWidth(table, column);
    const int32_t height = TableCellAt(table, row, 0)->size;
    if (now.height > height || old.height == height)
        changed |= TableRowHeight(table, row);
    return changed;
}

// Rebuilds right and bottom from left and top and the stored sizes, so those must be current. With
// g = 1, left 10 and widths 40 and 50, right is 10 + 3 + 41 + 51 = 105.
void TableMeasureBox(SketchObject* table)
{
    TableObject* t = TableData(table);
    const int32_t g = Gap();
    IntRect& b = table->bounds;
    // Summed in 64 bits so that many large cells cannot overflow before the cap below.
    int64_t right = int64_t{b.left} + 3 * g;
    for (int32_t c = 1; c < t->columns && t->cells; ++c)
        right += TableCellAt(table, 0, c)->size + g;
    int64_t bottom = int64_t{b.top} + 3 * g;
    for (int32_t r = 1; r < t->rows && t->cells; ++r)
        bottom += TableCellAt(table, r, 0)->size + g;
    b.right = Clamp16(static_cast<int32_t>(std::min<int64_t>(right, INT16_MAX)));
    // TableDraw recognises a table cut off by this cap from bottom being equal to
    // kTableBottomLimit.
    b.bottom = Clamp16(static_cast<int32_t>(std::min<int64_t>(bottom, kTableBottomLimit)));
    // Kept so that RestoreBox can rebuild the box at another corner without measuring.
    t->savedWidth = b.right - b.left;
    t->savedHeight = b.bottom - b.top;
    RingObjectChanged(table);
}

// Gives the box its last measured size again at the present left and top, for a compute that
// changed no cell.
static void RestoreBox(SketchObject* table)
{
    const TableObject* t = TableData(table);
    IntRect& b = table->bounds;
    b.right = Clamp16(b.left + t->savedWidth);
    b.bottom = Clamp16(b.top + t->savedHeight);
    RingObjectChanged(table);
}

// Discards every cached measure and takes all of them again, as needed after a change of style or
// scale. The box comes last because it sums the row heights and column widths.
int32_t TableRelayout(SketchObject* table)
{
    TableObject* t = TableData(table);
    if (!t->cells)
        return 0;
    const size_t count = static_cast<size_t>(t->capacity) * static_cast<size_t>(t->columns);
    for (size_t i = 0; i < count; ++i) {
        if (t->cells[i].node)
            LayMarkSubtreeDirty(t->cells[i].node);
    }
    for (int32_t r = 1; r < t->rows; ++r)
        TableCellAt(table, r, 0)->size = 0;
    for (int32_t c = 1; c < t->columns; ++c)
        TableCellAt(table, 0, c)->size = 0;
    for (int32_t r = 1; r < t->rows; ++r)
        TableRowHeight(table, r);
    for (int32_t c = 1; c < t->columns; ++c)
        TableColumnWidth(table, c);
    TableMeasureBox(table);
    return 0;
}

// Drops the last value row; measures and headings always stay. The capacity is kept, so a row can
// be added again without allocating. The box is left to the caller.
void TableDropLastRow(SketchObject* table)
{
    TableObject* t = TableData(table);
    if (t->rows <= kFirstDataRow)
        return;
    const int32_t last = t->rows - 1;
    // Starts at column 0 to clear the row's height too, because GrowOneRow expects spare cells to
    // be empty.
    for (int32_t c = 0; c < t->columns; ++c) {
        TableCell* cell = TableCellAt(table, last, c);
        LayNodeFree(cell->node);
        *cell = {};
    }
    t->rows = last;
    // The dropped row may have held the widest cell of a column.
    for (int32_t c = 1; c < t->columns; ++c)
        TableColumnWidth(table, c);
}

// ---- Headings and values

static LayoutNode* TextRun(const char* text)
{
    LayoutNode* node = LayNodeNew(kLayText, nullptr, 0);
    if (node && !LayTextSetString(node, text)) {
        LayNodeFree(node);
        return nullptr;
    }
    return node;
}

static LayoutNode* ListRun(uint16_t entry)
{
    char text[256];
    GetListString256(kListInterfaceWords, entry, text);
    return TextRun(text);
}

// The object whose name heads the column of o.
static SketchObject* HeadingObject(SketchObject* o)
{
    // A merged text is headed by its measurement only if it has exactly one; with none or several
    // it keeps its own name.
    if (o->kind == kKindMergedText) {
        SketchObject* only = nullptr;
        int32_t found = 0;
        for (uint32_t handle : ObjParentEntries(o)) {
            SketchObject* p = ObjFromHandle(handle);
            if (p && (KindIsA(p->kind, kKindMeasurement) || KindIsA(p->kind, kKindAnalyticMeasure))) {
                only = p;
                ++found;
            }
        }
        if (found == 1)
            o = only;
    }
    // Also applies to the parent just picked above, so a merged text can lead through an analytic
    // measure to that measure's first parent.
    if (KindIsA(o->kind, kKindAnalyticMeasure) && !KindIsA(o->kind, kKindFunction)) {
        if (SketchObject* first = ObjParent(o, 0))
            o = first;
    }
    return o;
}

// x with subscript 0 or 1 heads an iteration column as x with subscript n or n+1.
static void SubscriptToIndex(LayoutNode* heading)
{
    if (!heading || heading->nodeClass != kLaySubscript || !heading->firstChild)
        return;
    // The base is the subscript's first child and the script its second. Only a plain run of
    // exactly one character qualifies, so a subscript such as 10 stays as it is.
    LayoutNode* script = heading->firstChild->nextSibling;
    int32_t length = 0;
    const char* text = script && script->nodeClass == kLayText ? LayTextGet(script, &length) : nullptr;
    if (!text || length != 1 || (text[0] != '0' && text[0] != '1'))
        return;
    if (LayTextSetString(script, text[0] == '0' ? "n" : "n+1"))
        LayMarkDirty(script);
}

// Column c is headed by parent c - 1. In an iteration table parent 0 is the rule, so column 1 gets
// the iteration number's caption instead and column 2 shows parent 1. Null leaves the heading
// empty.
LayoutNode* TableHeadingLayout(SketchObject* table, int32_t column)
{
    const bool iteration = IsIterationTable(table);
    if (iteration && column == 1)
        return ListRun(kEntryIterationNumber);
    SketchObject* o = ObjParent(table, static_cast<uint16_t>(column - 1));
    if (!o)
        return nullptr;
    LayoutNode* heading = LayBuildObjectLabel(HeadingObject(o), nullptr, 0, 0);
    if (iteration)
        SubscriptToIndex(heading);
    return heading;
}

// Answers a tree the caller owns, or null, and so an empty cell, for an object that is missing,
// undefined or has no value layout.
LayoutNode* TableValueLayout(SketchObject* object)
{
    if (!object || !object->defined)
        return nullptr;
    const ValueInterface* ops = kClassTable[object->objClass].valueOps;
    if (!ops || !ops->partLayout)
        return nullptr;
    int32_t dropFontAndSize = 0, stacksAsRows = 0, wrapInStyle = 0, fresh = 0;
    LayoutNode* node = ops->partLayout(object, 0, &dropFontAndSize, &stacksAsRows, &wrapInStyle, nullptr, &fresh);
    // A fresh node is handed on as it is. Any other is copied, because TableSetCell will later
    // free what it was given.
    if (!node || fresh)
        return node;
    return LayCopyForValue(node, dropFontAndSize != 0, false);
}

// Fills only empty headings, so those that came with a stored table are kept. TableRefreshNames
// empties them to have them built anew.
static int32_t TableFillHeadings(SketchObject* table)
{
    int32_t changed = 0;
    for (int32_t c = 1; c < TableData(table)->columns; ++c) {
        if (!TableCellAt(table, 1, c)->node)
            changed |= TableSetCell(table, 1, c, TableHeadingLayout(table, c));
    }
    return changed;
}

// ---- Compute

// Whether some column's parent changed since its value was stored; with
// store, the last row takes the changed values.
static bool ScanColumns(SketchObject* table, std::span<const uint32_t> parents, bool store, int32_t* changed)
{
    TableObject* t = TableData(table);
    bool any = false;
    for (int32_t c = 1; c < t->columns; ++c) {
        SketchObject* parent = ObjParentAt(parents, static_cast<size_t>(c - 1));
        TableCell* heading = TableCellAt(table, 1, c);
        // The size field of a heading cell is not a measure: it keeps the parent's recompute count
        // from when its value was last stored. An unchanged count is skipped only if the last
        // row's cell is filled, so a new empty row takes every value.
        if (!parent || (parent->recomputeCount == heading->size && TableCellAt(table, t->rows - 1, c)->node))
            continue;
        any = true;
        // Without store nothing is touched and the first difference settles the answer.
        if (!store)
            return true;
        heading->size = parent->recomputeCount;
        *changed |= TableSetCell(table, t->rows - 1, c, TableValueLayout(parent));
    }
    return any;
}

// An empty last row, with the height of empty cells.
static bool GrowOneRow(SketchObject* table)
{
    TableObject* t = TableData(table);
    // Room is added kTableGrowRows at a time; if that fails, rows stays as it was.
    if (t->rows >= t->capacity && !TableGrowCells(table, t->capacity + kTableGrowRows, t->columns))
        return false;
    ++t->rows;
    TableRowHeight(table, t->rows - 1);
    return true;
}

// An automatic row: the new last row takes the current values.
static void AddDueRow(SketchObject* table, std::span<const uint32_t> parents, int32_t* changed)
{
    TableObject* t = TableData(table);
    if (GrowOneRow(table)) {
        // The new row is empty, so parents that did not change are stored too.
        ScanColumns(table, parents, true, changed);
        *changed = 1;
    }
    // Counted down even when no row could be made, so a lack of memory does not keep the request
    // alive forever.
    --t->rowsToAdd;
    SetDeadline(&t->deadline, t->interval);
}

// Fills missing headings, then updates the last row of a live table or adds an automatic row that
// is due. A frozen table changes its values only in the second case.
int32_t TableComputeMeasured(SketchObject* table, std::span<const uint32_t> parents)
{
    TableObject* t = TableData(table);
    const bool due = t->rowsToAdd > 0 && DeadlinePassed(t->deadline);
    table->defined = 1;
    // Text that can be skipped is skipped only while no automatic rows are waiting, as they depend
    // on this compute.
    if (!t->cells || (ObjCanSkipText(table) && t->rowsToAdd == 0))
        return 0;
    int32_t changed = TableFillHeadings(table);
    if (t->rows > kFirstDataRow && (t->live || due)) {
        if (!due)
            ScanColumns(table, parents, true, &changed);
        else if (ScanColumns(table, parents, false, &changed))
            AddDueRow(table, parents, &changed);
    }
    if (changed)
        TableMeasureBox(table);
    else
        RestoreBox(table);
    return 0;
}

// Computes no values: TableSetRowCount makes the rows and TableUpdateColumns fills them. Without a
// value row the table is undefined.
int32_t TableComputeIteration(SketchObject* table, std::span<const uint32_t>)
{
    TableObject* t = TableData(table);
    if (t->rows <= kFirstDataRow || !t->cells) {
        table->defined = 0;
        return 0;
    }
    table->defined = 1;
    if (TableFillHeadings(table))
        TableMeasureBox(table);
    else
        RestoreBox(table);
    return 0;
}

// ---- Creation

static void PlaceAt(SketchObject* table, int32_t x, int32_t y)
{
    // An empty box at the point; TableRelayout gives it its size at the end of TableCreate.
    table->bounds = {Clamp16(x), Clamp16(y), Clamp16(x), Clamp16(y)};
    RingObjectChanged(table);
}

static int32_t CreateIterationTable(SketchObject* table, int32_t columns)
{
    TableObject* t = TableData(table);
    const SketchObject* rule = ObjParent(table, 0);
    int64_t images = 0;
    // With no iteration rule as first parent, images stays 0 and the table starts with one value
    // row.
    if (rule && rule->objClass == kClassIterationRule)
        images = IterImageCount(IterRuleData(rule)->depth, IterRuleData(rule)->mapCount);
    // Leaves room for the 3 added below within 32 bits.
    images = std::clamp<int64_t>(images, 0, INT32_MAX - 3);
    t->iterationsAsked = static_cast<int32_t>(images + 1);
    // The starting state counts as an iteration besides the images, and two rows lead the values:
    // 4 images give 5 iterations and 7 rows, up to kTableMaxRows.
    const auto rows = static_cast<int32_t>(std::min<int64_t>(images + 3, kTableMaxRows));
    // Without memory the table is still created, with no rows; TableComputeIteration then leaves
    // it undefined.
    t->rows = TableGrowCells(table, rows, columns) ? rows : 0;
    t->columns = columns;
    return 1;
}

// Takes the record's cells over and clears its pointer, so freeing the record later does not free
// them twice. A column count that does not match the parents is refused and the cells are freed.
static int32_t AdoptRecord(SketchObject* table, TableCreateRecord* record, int32_t columns)
{
    TableObject* t = TableData(table);
    if (record->columns != columns) {
        TableCreateRecordFree(record);
        return 0;
    }
    t->rows = t->capacity = record->rows;
    t->columns = record->columns;
    t->cells = record->cells;
    record->cells = nullptr;
    const int32_t activity = gCurrentSketch ? gCurrentSketch->activity : 0;
    // After a paste or a script step the headings are dropped, so the next compute builds them
    // from the table's present parents.
    if ((activity == kActivityToolScript || activity == kActivityPaste) && t->rows > 1 && t->columns > 1) {
        for (int32_t c = 1; c < t->columns; ++c) {
            TableCell* heading = TableCellAt(table, 1, c);
            LayNodeFree(heading->node);
            heading->node = nullptr;
        }
    }
    return 1;
}

// Creates a table from a record or an empty one. Whatever the outcome, the record's cells are
// either taken over or freed here, while the record itself stays with the caller. A null table
// only asks for the cells to be freed.
int32_t TableCreate(SketchObject* table, void* extra)
{
    auto* record = static_cast<TableCreateRecord*>(extra);
    if (!table) {
        if (record)
            TableCreateRecordFree(record);
        return 0;
    }
    TableObject* t = TableData(table);
    *t = {};
    uint16_t parents = 0;
    ListCount(table->parents, &parents);
    // One column for each parent, plus column 0 for the row heights.
    const int32_t columns = parents + 1;
    int32_t made = 0;
    if (IsIterationTable(table)) {
        if (record)
            TableCreateRecordFree(record);
        made = CreateIterationTable(table, columns);
    } else if (record) {
        made = AdoptRecord(table, record, columns);
    } else if ((made = TableGrowCells(table, kTableGrowRows, columns))) {
        t->rows = kFirstDataRow;
    }
    if (!made)
        return 0;
    t->interval = 1000;
    // A name typed by the user and read back with the table stays typed.
    if (LabelGetState(table) < kLabelTyped)
        LabelSetState(table, kLabelStateTable);
    if (record) {
        // A script step ignores the stored position and places the table as a new one.
        if (gCurrentSketch && gCurrentSketch->activity == kActivityToolScript) {
            IntPoint at{};
            PlaceNewTextObject(&at, kClassDataTable);
            record->x = at.x;
            record->y = at.y;
        }
        PlaceAt(table, record->x, record->y);
        t->live = record->live ? 1 : 0;
    } else {
        IntPoint at{};
        PlaceNewTextObject(&at, kClassDataTable);
        PlaceAt(table, at.x, at.y);
        t->live = IsIterationTable(table) ? 0 : 1;
    }
    // Comes last because the box is measured from the corner set above.
    TableRelayout(table);
    return 1;
}

void TableDestroy(SketchObject* table)
{
    TableObject* t = TableData(table);
    // Uses capacity and not rows, to match the size of the allocated block.
    FreeCells(t->cells, static_cast<size_t>(t->capacity) * static_cast<size_t>(t->columns));
    t->cells = nullptr;
    t->rows = t->capacity = 0;
}

void TableRescale(SketchObject* table)
{
    TableRelayout(table);
}

// ---- Rows

int32_t TableHasData(const SketchObject* table)
{
    // True from 4 rows on, that is with at least two value rows; below that TableRemoveRow has
    // nothing it may take.
    return TableData(table)->rows > kFirstDataRow + 1;
}

// Adds a row and lets the recompute fill it. Answers 0 for an iteration table or when memory runs
// out.
int32_t TableAddRow(SketchObject* table)
{
    TableObject* t = TableData(table);
    if (IsIterationTable(table) || !t->cells || !GrowOneRow(table))
        return 0;
    const int32_t live = t->live;
    // Compute stores into the last row only for a live table, so a frozen one is made live for
    // this one pass.
    t->live = 1;
    ObjRecomputeAndRedraw(table);
    t->live = live;
    return 1;
}

int32_t TableAddRowCommand(SketchObject* table)
{
    // With fewer than two value rows, the new row can change the answer of TableHasData.
    if (!TableHasData(table))
        kCoreHooks.markCommandsDirty(kBucketTableData);
    if (TableAddRow(table))
        return 1;
    ReportAlert(kStatusNoMemory, 0);
    return 0;
}

// Recomputes (live) or re-measures the box (frozen) without adding rows.
static void RefreshRows(SketchObject* table)
{
    TableObject* t = TableData(table);
    const int32_t held = t->rowsToAdd;
    // Set to 0 during the recompute so that a due automatic row is not added by the way.
    t->rowsToAdd = 0;
    if (t->live) {
        ObjRecomputeAndRedraw(table);
    } else {
        // Invalidated before and after measuring, since the box may shrink and its old area must
        // be redrawn too.
        SkInvalidateObject(table);
        TableMeasureBox(table);
        SkInvalidateObject(table);
    }
    t->rowsToAdd = held;
}

int32_t TableRemoveRow(SketchObject* table)
{
    TableObject* t = TableData(table);
    // One value row always stays here; TableRemoveDataCommand takes the last one of a frozen table
    // itself.
    if (IsIterationTable(table) || t->rows <= kFirstDataRow + 1)
        return 0;
    // For a live table of 6 rows the count goes 5, 4, then 5 again: one row fewer, with an empty
    // last row that RefreshRows fills. Growing back needs no allocation, because the dropped rows
    // left spare capacity.
    TableDropLastRow(table);
    if (t->live) {
        // The live row stays: the last frozen row goes and an empty row takes its values.
        TableDropLastRow(table);
        GrowOneRow(table);
    }
    RefreshRows(table);
    // Restarts the wait, so an automatic row does not appear straight after the removal.
    if (t->rowsToAdd > 0)
        SetDeadline(&t->deadline, t->interval);
    if (!TableHasData(table))
        kCoreHooks.markCommandsDirty(kBucketTableData);
    return 1;
}

void TableSetSource(SketchObject* table, int32_t live)
{
    TableObject* t = TableData(table);
    // Reduced to 0 or 1 so that asking for the present state is recognised and costs no recompute.
    const int32_t value = live ? 1 : 0;
    if (t->live == value)
        return;
    t->live = value;
    ObjRecomputeAndRedraw(table);
}

static SketchObject* SelectedTable()
{
    // Only the head of the selection is looked at.
    SketchObject* head = gCurrentSketch ? gCurrentSketch->selection : nullptr;
    return head && head->objClass == kClassDataTable ? head : nullptr;
}

static ControlField Field(int32_t type)
{
    ControlField field{};
    field.type = type;
    field.flags = kFieldEnabled | kFieldShown;
    field.upper = kFieldNoUpper;
    field.lower = kFieldNoLower;
    return field;
}

// Choice 0 adds one row at once. The other choice only records a count and an interval; the rows
// are then added by TableComputeMeasured as each deadline passes.
void TableAddDataCommand()
{
    SketchObject* table = SelectedTable();
    if (!table)
        return;
    TableObject* t = TableData(table);
    ControlField fields[3] = {Field(kFieldChoice), Field(kFieldWhole), Field(kFieldReal)};
    fields[0].value.whole = 0;
    // Proposes the rows still waiting, or 10 when there are none.
    fields[1].value.whole = t->rowsToAdd > 0 ? t->rowsToAdd : 10;
    fields[2].value.real = t->interval / 1000.0;
    if (!RunSketchDialog(kDialogAddTableData, fields, nullptr, kHelpTables, 0))
        return;
    if (fields[0].value.whole == 0) {
        TableAddRowCommand(table);
        return;
    }
    t->rowsToAdd = fields[1].value.whole;
    // Seconds become milliseconds, 0.5 giving 500, and the clamp keeps the conversion to int32_t
    // in range.
    const double ms = std::clamp(fields[2].value.real * 1000.0, 0.0, double{INT32_MAX});
    t->interval = static_cast<int32_t>(ms);
    SetDeadline(&t->deadline, t->interval);
}

void TableRemoveDataCommand()
{
    SketchObject* table = SelectedTable();
    if (!table || IsIterationTable(table))
        return;
    ControlField field = Field(kFieldChoice);
    field.value.whole = 0;
    if (!RunSketchDialog(kDialogRemoveTableData, &field, nullptr, kHelpTables, 0))
        return;
    if (field.value.whole == 0) {
        TableRemoveRow(table);
        return;
    }
    // Stops at one value row.
    while (TableRemoveRow(table)) {
    }
    TableObject* t = TableData(table);
    // A frozen table loses that row too, down to its headings; a live one keeps it to show the
    // current values.
    if (!t->live && t->rows > kFirstDataRow) {
        TableDropLastRow(table);
        ObjRecomputeAndRedraw(table);
        kCoreHooks.markCommandsDirty(kBucketTableData);
    }
}

// ---- The iteration's rows

int32_t TableSetRowCount(SketchObject* table, int32_t count)
{
    TableObject* t = TableData(table);
    // All old values go, even when the count stays the same.
    while (t->rows > kFirstDataRow)
        TableDropLastRow(table);
    // A count of 5 gives 7 rows, and a negative one gives just the 2 leading rows.
    const int32_t rows = std::clamp(count, 0, kTableMaxRows - kFirstDataRow) + kFirstDataRow;
    if (rows > t->capacity && !TableGrowCells(table, rows, t->columns))
        return 0;
    t->rows = rows;
    // Keeps the full count, beyond the row limit if need be, so that TableUpdateColumns can tell
    // which iteration is the last.
    t->iterationsAsked = count;
    return 1;
}

// Writes one iteration's values, with index counting from 0, so index 0 goes to row 2.
// TableSetRowCount must have made the rows. The values are the parents' present ones, so it has to
// be called while they stand at that iteration.
void TableUpdateColumns(SketchObject* table, int32_t index, int32_t number)
{
    TableObject* t = TableData(table);
    if (t->capacity < kFirstDataRow + 1 || !t->cells || index < 0)
        return;
    int32_t row = index + kFirstDataRow;
    int32_t changed = 0;
    // With a limit of 100 rows and 120 iterations, index 98 is the first without a row and puts
    // the elided mark in row 98. Indexes up to 118 are then passed over, and index 119 overwrites
    // row 99, so the last iteration always shows.
    if (row >= t->rows) {
        // Below the limit an index past the end has no place and is ignored.
        if (t->rows < kTableMaxRows)
            return;
        if (row == t->rows) {
            for (int32_t c = 1; c < t->columns; ++c)
                changed |= TableSetCell(table, t->rows - 2, c, ListRun(kEntryElided));
        }
        if (index + 1 != t->iterationsAsked) {
            // The elided mark may have changed a size, so the box is brought up to date before
            // leaving.
            if (changed)
                TableMeasureBox(table);
            return;
        }
        row = t->rows - 1;
    }
    char digits[16];
    std::snprintf(digits, sizeof digits, "%i", static_cast<int>(number));
    changed |= TableSetCell(table, row, 1, TextRun(digits));
    // Column 1 holds the number just written, so the parents' values start at column 2 with parent
    // 1.
    for (int32_t c = 2; c < t->columns; ++c)
        changed |= TableSetCell(table, row, c, TableValueLayout(ObjParent(table, static_cast<uint16_t>(c - 1))));
    if (changed) {
        SkInvalidateObject(table);
        TableMeasureBox(table);
    }
}

bool TableCanTabulate(const SketchObject* object)
{
    const int32_t kind = object->kind;
    if (!KindIsA(kind, kKindMeasurement) && !KindIsA(kind, kKindAnalyticMeasure) && !KindIsA(kind, kKindMergedText))
        return false;
    // TableValueLayout gets its values through valueOps, so an object without it could only fill
    // empty cells.
    return kClassTable[object->objClass].valueOps != nullptr;
}

// ---- Text operations

TextStyle* TableTextStyle(SketchObject* table)
{
    return &table->detail->style;
}

// The fonts of the stored cells, so that the document's font list holds them.
static size_t TableCollectFonts(SketchObject* table, const LayWriteOptions* options)
{
    int32_t rows = 0, columns = 0;
    TableDims(table, &rows, &columns);
    size_t n = 0;
    for (int32_t r = 0; r < rows; ++r) {
        for (int32_t c = 0; c < columns; ++c) {
            // Runs the template writer with a null buffer: no text is kept, but every stored node
            // is visited with the given options.
            if (const LayoutNode* node = TableCellAt(table, r, c)->node)
                n += LayNodeToTemplate(node, nullptr, options);
        }
    }
    return n;
}

// Each cell's measures depend on the style, hence the full relayout. The area is invalidated on
// both sides of it because the box can change size.
void TableSetTextStyle(SketchObject* table, const TextStyle& style)
{
    SkInvalidateObject(table);
    table->detail->style = style;
    TableRelayout(table);
    SkInvalidateObject(table);
}

int32_t TableShowsNames(SketchObject* table, int32_t use)
{
    if (table->givenIndex != -1)
        return 0;
    return use == 1 || use == 2;
}

void TableRefreshNames(SketchObject* table)
{
    TableObject* t = TableData(table);
    if (table->givenIndex != -1 || t->capacity < kFirstDataRow || !t->cells)
        return;
    // Emptied headings are what makes TableFillHeadings build them again from the parents' present
    // names.
    for (int32_t c = 1; c < t->columns; ++c)
        TableSetCell(table, 1, c, nullptr);
    const int32_t held = t->rowsToAdd;
    // Held at 0 so that refreshing names never adds a due row as a side effect.
    t->rowsToAdd = 0;
    ObjRecomputeAndRedraw(table);
    t->rowsToAdd = held;
}

const TextOps kTableTextOps = {
    .textStyle = TableTextStyle,
    .collectFonts = TableCollectFonts,
    .setTextStyle = TableSetTextStyle,
    .showsNames = TableShowsNames,
    .refreshNames = TableRefreshNames,
};
