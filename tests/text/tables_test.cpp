/*
 * Exercises measurement tables through their life: tabulating, adding and removing rows, layout
 * and drawing, saving, undo and reading back, including tables from old documents. The TableTest
 * fixture supplies two distances, and moving one point changes the first while the second stays at
 * 10, so rows can be compared as plain strings. In a table's grid row 0 and column 0 carry sizes,
 * row 1 the headings, and data starts at row 2, which is why row counts here are two above the
 * data rows. A live table's last row follows the current values until the next row is added.
 * Several tests repeat their work under allocation failures, where a result must be whole, reduced
 * in a stated way or refused.
 */
#include "core/text/labels.h"
#include "core/text/tables.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "../geometry/point_fixture.h"
#include "core/base/memory.h"
#include "core/base/record_transfer.h"
#include "core/base/stream.h"
#include "core/base/text.h"
#include "core/base/units.h"
#include "core/model/classes.h"
#include "core/files/old_document.h"
#include "core/files/object_records.h"
#include "core/files/sketch_stream.h"
#include "core/model/selection.h"
#include "core/model/undo.h"
#include "core/model/walk.h"
#include "core/text/name_layout.h"
#include "core/values/measurements.h"
#include "fail_heap.h"
#include "doc_builder.h"
#include "fake_clock.h"
#include "fake_dialogs.h"
#include "text_fixture.h"
#include "core/model/constructions.h"

namespace {


// A cell without a node and a cell with an empty text both come back as an empty string, so tests
// that must tell them apart look at the node itself.
std::string CellText(SketchObject* table, int32_t row, int32_t column)
{
    const LayoutNode* node = TableCellAt(table, row, column)->node;
    return node ? Plain(node) : std::string();
}

// The data rows' texts, row by row, columns joined by '|'.
std::vector<std::string> DataRows(SketchObject* table)
{
    std::vector<std::string> rows;
    const TableObject* t = TableData(table);
    // Starting at row 2 and column 1 leaves out the sizes and the headings; a table without data
    // rows gives an empty list.
    for (int32_t r = 2; r < t->rows; ++r) {
        std::string row;
        for (int32_t c = 1; c < t->columns; ++c)
            row += (c > 1 ? "|" : "") + CellText(table, r, c);
        rows.push_back(row);
    }
    return rows;
}

using Rows = std::vector<std::string>;

// The points lie at (0, 0), (3, 4) and (6, 8), so the distances are 5 and 10. Precision 1 for the
// first and 0 for the second gives the texts "5.0 pixels" and "10 pixels".
class TableTest : public PointFixture {
public:
    void SetUp() override
    {
        PointFixture::SetUp();
        ASSERT_TRUE(StreamInit());
        gCurrentSketch->prefs.distanceUnit = kUnitPixels;
        a = Free(0, 0);
        b = Free(3, 4);
        c = Free(6, 8);
        ab = Make(kRowDistance, {a, b});
        MeasData(ab)->precision = 1;
        ac = Make(kRowDistance, {a, c});
        MeasData(ac)->precision = 0;
    }

    void TearDown() override
    {
        PointFixture::TearDown();
        StreamShutdown();
    }

    // The order of the parents sets the order of the columns: ab is column 1 and ac column 2 of a
    // measurement table.
    SketchObject* Table(int32_t row = kRowMeasureTable)
    {
        SketchObject* t = Make(row, {ab, ac});
        EXPECT_NE(t, nullptr);
        return t;
    }

    // Moves b and recomputes what depends on it.
    void MoveB(double x, double y)
    {
        // Point a stays at the origin, so MoveB(0, n) makes the first distance n. The head starts
        // as b and is replaced by the chain of its dependents, through which the table is reached
        // by way of ab.
        PointSetPosition(b, x, y, 1, nullptr, false);
        SketchObject* head = b;
        ObjCollectDependents(&head, true);
        ObjRecomputeChain(head, true, nullptr);
    }

    // Writing takes two passes through the same function: the first, with an empty destination,
    // yields the length, the second fills the buffer. The stored side is built again after the
    // resize because the vector's memory may have moved.
    static std::vector<uint8_t> Record(SketchObject* table)
    {
        std::vector<uint8_t> bytes;
        TransferContext context{};
        context.operation = kTransferSize;
        context.source = ObjectSide(table);
        context.destination = StoredSide(bytes);
        EXPECT_EQ(TableExtensionTransfer(&context), kStatusOk);
        bytes.resize(context.destination.length);
        context.operation = kTransferMove;
        context.destination = StoredSide(bytes);
        EXPECT_EQ(TableExtensionTransfer(&context), kStatusOk);
        return bytes;
    }

    // The same transfer in the other direction: the destination has no object, and its base is
    // pointed at the create record instead. Cells placed there belong to the record until an
    // object is created from it or it is freed.
    static StatusCode Read(std::vector<uint8_t>& bytes, TableCreateRecord* record)
    {
        TransferContext context{};
        context.operation = kTransferMove;
        context.source = StoredSide(bytes);
        context.destination = ObjectSide(nullptr);
        context.destination.base = reinterpret_cast<uint8_t*>(record);
        return TableExtensionTransfer(&context);
    }

    SketchObject* a = nullptr;
    SketchObject* b = nullptr;
    SketchObject* c = nullptr;
    SketchObject* ab = nullptr;
    SketchObject* ac = nullptr;
};

TEST_F(TableTest, TabulatingTwoMeasurementsGivesHeadingsAndOneRowOfValues)
{
    ASSERT_TRUE(TableCanTabulate(ab));
    EXPECT_FALSE(TableCanTabulate(a));
    SketchObject* table = Table();
    const TableObject* t = TableData(table);
    EXPECT_EQ(t->columns, 3);
    // The two rows are those for sizes and headings. The table is already live, although it has no
    // row yet that could follow the values.
    EXPECT_EQ(t->rows, 2);
    EXPECT_EQ(t->live, 1);
    EXPECT_EQ(t->interval, 1000);
    EXPECT_TRUE(DataRows(table).empty());
    Tree name(LayBuildObjectLabel(ab, nullptr, 0, 0));
    EXPECT_EQ(CellText(table, 1, 1), name ? Plain(name.get()) : "");
    EXPECT_EQ(TableAddRowCommand(table), 1);
    EXPECT_EQ(DataRows(table), Rows({"5.0 pixels|10 pixels"}));
    // A lone live row does not count as data, since it holds nothing beyond the current values.
    // Data begins with the first frozen row.
    EXPECT_FALSE(TableHasData(table));
}

TEST_F(TableTest, AddingRowsFreezesTheLiveRowAndFollowsTheValues)
{
    SketchObject* table = Table();
    // The first row is live and follows b to 7. The second add freezes that 7.0 and starts a new
    // live row, which the next move takes to 2.0.
    TableAddRowCommand(table);
    MoveB(0, 7);
    EXPECT_EQ(DataRows(table), Rows({"7.0 pixels|10 pixels"}));
    TableAddRowCommand(table);
    MoveB(0, 2);
    EXPECT_EQ(DataRows(table), Rows({"7.0 pixels|10 pixels", "2.0 pixels|10 pixels"}));
    EXPECT_TRUE(TableHasData(table));
    // With the source off the last row stops following, so the move to 9 leaves 2.0 in place. An
    // add then appends the current 9.0 as another fixed row, and the table stays off.
    TableSetSource(table, 0);
    MoveB(0, 9);
    EXPECT_EQ(DataRows(table), Rows({"7.0 pixels|10 pixels", "2.0 pixels|10 pixels"}));
    TableAddRowCommand(table);
    EXPECT_EQ(DataRows(table), Rows({"7.0 pixels|10 pixels", "2.0 pixels|10 pixels", "9.0 pixels|10 pixels"}));
    EXPECT_EQ(TableData(table)->live, 0);
}

TEST_F(TableTest, RowsGrowPastTheFirstCapacity)
{
    SketchObject* table = Table();
    TableAddRowCommand(table);
    // Each pass moves b and then freezes that value, so rows 0 to 11 hold 1 to 12 and the live row
    // repeats 12. Thirteen data rows plus two make 15, which fit the capacity of 20.
    for (int i = 1; i <= 12; ++i) {
        MoveB(0, i);
        TableAddRowCommand(table);
    }
    const Rows rows = DataRows(table);
    ASSERT_EQ(rows.size(), 13u);
    EXPECT_EQ(rows[0], "1.0 pixels|10 pixels");
    EXPECT_EQ(rows[10], "11.0 pixels|10 pixels");
    EXPECT_EQ(rows[12], "12.0 pixels|10 pixels");
    EXPECT_EQ(TableData(table)->capacity, 20);
}

// The live setting is applied after the rows are filled and just before removal, so both kinds of
// table start from the same data.
struct RemoveCase {
    const char* name;
    int32_t live;
    int32_t choice;  // 0 the last entry, 1 all
    Rows expected;
};

TEST_F(TableTest, RemovingRows)
{
    const RemoveCase cases[] = {
        // A live table keeps its live row, which takes the current value.
        {"live, last", 1, 0, {"1.0 pixels|10 pixels", "2.0 pixels|10 pixels", "4.0 pixels|10 pixels"}},
        {"live, all", 1, 1, {"4.0 pixels|10 pixels"}},
        {"frozen, last", 0, 0, {"1.0 pixels|10 pixels", "2.0 pixels|10 pixels", "3.0 pixels|10 pixels"}},
        {"frozen, all", 0, 1, {}},
    };
    for (const RemoveCase& k : cases) {
        SCOPED_TRACE(k.name);
        SketchObject* table = Table();
        TableAddRowCommand(table);
        for (int i = 1; i <= 3; ++i) {
            MoveB(0, i);
            TableAddRowCommand(table);
        }
        // Before the command the rows read 1, 2, 3 and 4, the last being live. Removing the last
        // entry leaves 1, 2, 3 in a frozen table, but 1, 2, 4 in a live one.
        MoveB(0, 4);
        TableSetSource(table, k.live);
        SelClear();
        // The command takes its table from the selection, not from an argument.
        SelAdd(table);
        FakeDialogScope dialog(1);
        // The answer writes into the dialog's controls as a user would; returning true accepts
        // them.
        dialog.answer = [&](ControlField* record) {
            record[0].value.whole = k.choice;
            return true;
        };
        TableRemoveDataCommand();
        ASSERT_EQ(dialog.runs.size(), 1u);
        EXPECT_EQ(dialog.runs[0].kind, 15);
        EXPECT_EQ(dialog.runs[0].helpTopic, 45);
        EXPECT_EQ(DataRows(table), k.expected);
        SelClear();
    }
}

TEST_F(TableTest, AutomaticRowsComeAtMostOncePerIntervalAndOnlyOnChange)
{
    FakeClockScope clock;
    SketchObject* table = Table();
    TableAddRowCommand(table);
    SelClear();
    SelAdd(table);
    FakeDialogScope dialog(3);
    dialog.answer = [](ControlField* record) {
        // Choice 1 asks for automatic rows, here two of them at 0.5 seconds, which the table keeps
        // as 500 milliseconds.
        record[0].value.whole = 1;
        record[1].value.whole = 2;
        record[2].value.real = 0.5;
        return true;
    };
    TableAddDataCommand();
    ASSERT_EQ(dialog.runs.size(), 1u);
    // The recorded fields show what the dialog proposed before the answer: ten rows, and 1.0
    // second from the table's interval of 1000.
    EXPECT_EQ(dialog.runs[0].fields[1].value.whole, 10);
    EXPECT_DOUBLE_EQ(dialog.runs[0].fields[2].value.real, 1.0);
    EXPECT_EQ(TableData(table)->interval, 500);
    MoveB(0, 1);  // not due: the live row follows
    EXPECT_EQ(DataRows(table), Rows({"1.0 pixels|10 pixels"}));
    FakeClockScope::Advance(500);
    ObjRecomputeAndRedraw(table);  // due, but nothing changed
    EXPECT_EQ(DataRows(table), Rows({"1.0 pixels|10 pixels"}));
    MoveB(0, 2);  // due and changed: a new row takes the value
    EXPECT_EQ(DataRows(table), Rows({"1.0 pixels|10 pixels", "2.0 pixels|10 pixels"}));
    // The row just added restarted the interval, so this move is not due and changes the live row
    // from 2.0 to 3.0 instead of adding one.
    MoveB(0, 3);
    EXPECT_EQ(DataRows(table), Rows({"1.0 pixels|10 pixels", "3.0 pixels|10 pixels"}));
    FakeClockScope::Advance(500);
    MoveB(0, 4);
    EXPECT_EQ(DataRows(table), Rows({"1.0 pixels|10 pixels", "3.0 pixels|10 pixels", "4.0 pixels|10 pixels"}));
    EXPECT_EQ(TableData(table)->rowsToAdd, 0);
    // Both requested rows have been used up, so even a due and changed value adds none and the
    // table stays at three rows.
    FakeClockScope::Advance(500);
    MoveB(0, 5);
    EXPECT_EQ(DataRows(table).size(), 3u);
    TableAddDataCommand();
    // The second dialog proposes ten rows again, not the two entered last time.
    EXPECT_EQ(dialog.runs[1].fields[1].value.whole, 10);
    SelClear();
}

TEST_F(TableTest, IterationTablesShowTheFirstIterationsElisionAndTheLast)
{
    SketchObject* table = Table(kRowIterationTable);
    EXPECT_EQ(TableData(table)->live, 0);
    // Of 31 iterations the table shows the first 19, a row of dots and the last, 21 rows, or 23
    // with the two at the top. Iterations 19 to 29 get no row with their own number.
    ASSERT_EQ(TableSetRowCount(table, 31), 1);
    EXPECT_EQ(TableData(table)->rows, 23);
    for (int32_t i = 0; i < 31; ++i)
        TableUpdateColumns(table, i, i);
    ObjRecomputeAndRedraw(table);
    // Column 1 counts the iterations, so of the two parents just the second shows its values.
    EXPECT_EQ(CellText(table, 1, 1), "n");
    const Rows rows = DataRows(table);
    ASSERT_EQ(rows.size(), 21u);
    EXPECT_EQ(rows[0], "0|10 pixels");
    EXPECT_EQ(rows[18], "18|10 pixels");
    EXPECT_EQ(rows[19], "...|...");
    EXPECT_EQ(rows[20], "30|10 pixels");
    // The number of rows comes from the iteration count, so adding or removing single rows is
    // refused with 0.
    EXPECT_EQ(TableAddRow(table), 0);
    EXPECT_EQ(TableRemoveRow(table), 0);
    // Setting a new count empties the data cells, and three rows need no dots. The cells stay
    // blank until the columns are updated again.
    ASSERT_EQ(TableSetRowCount(table, 3), 1);
    EXPECT_EQ(DataRows(table), Rows({"|", "|", "|"}));
}

TEST_F(TableTest, TheBoxFollowsTheCellSizes)
{
    SketchObject* table = Table();
    TableAddRowCommand(table);
    const TableObject* t = TableData(table);
    const int32_t g = 1;
    // Beside the cell sizes there are three fixed pixels and one after each column and row. The
    // sums start at column 1 and row 1, so the headings count but the cells that carry sizes do
    // not.
    int32_t width = 3 * g, height = 3 * g;
    for (int32_t col = 1; col < t->columns; ++col)
        width += TableCellAt(table, 0, col)->size + g;
    for (int32_t r = 1; r < t->rows; ++r)
        height += TableCellAt(table, r, 0)->size + g;
    EXPECT_EQ(table->bounds.right - table->bounds.left, width);
    EXPECT_EQ(table->bounds.bottom - table->bounds.top, height);
    // "5.0" is 3 characters of advance 7, plus 6 pixels of padding each side.
    EXPECT_GE(TableCellAt(table, 0, 1)->size, 3 * 7 + 12);
    EXPECT_EQ(TableCellAt(table, 2, 0)->size, 10 + 3 + 4);
}

// A right or bottom of -1 means that the edge is not held back and the plain sum of sizes is
// expected.
struct ClampCase {
    const char* name;
    int32_t width, height;  // of column 1 and row 2
    int32_t right, bottom;
};

TEST_F(TableTest, WideAndTallBoxesAreHeldAtTheirLimits)
{
    const ClampCase cases[] = {
        {"fits", 100, 50, -1, -1},
        // The right edge would wrap 16 bits.
        {"too wide", 40000, 50, 32767, -1},
        {"too tall", 100, 40000, -1, kTableBottomLimit},
    };
    for (const ClampCase& k : cases) {
        SCOPED_TRACE(k.name);
        SketchObject* table = Table();
        TableAddRowCommand(table);
        table->bounds.left = 100;
        table->bounds.top = 100;
        // The sizes are set by hand and the box measured without laying out the text again.
        // Otherwise the texts' own sizes would replace 40000 and no limit would be reached.
        TableCellAt(table, 0, 1)->size = k.width;
        TableCellAt(table, 2, 0)->size = k.height;
        TableMeasureBox(table);
        const int64_t right = 100 + 3 + k.width + 1 + TableCellAt(table, 0, 2)->size + 1;
        const int64_t bottom = 100 + 3 + TableCellAt(table, 1, 0)->size + 1 + k.height + 1;
        EXPECT_EQ(table->bounds.right, k.right < 0 ? right : k.right);
        EXPECT_EQ(table->bounds.bottom, k.bottom < 0 ? bottom : k.bottom);
    }
}

TEST_F(TableTest, ATableCutOffAtTheLimitStopsDrawingAboveIt)
{
    SketchObject* table = Table();
    for (int i = 0; i < 3; ++i)
        TableAddRowCommand(table);
    // With a heading row 17 high the full sum is 29900 + 3 + 18 + 41 + 41 + 18 = 30021, just past
    // the limit of 30000, so the bottom is held there.
    table->bounds.top = 29900;
    TableCellAt(table, 2, 0)->size = 40;
    TableCellAt(table, 3, 0)->size = 40;
    TableMeasureBox(table);
    ASSERT_EQ(table->bounds.bottom, kTableBottomLimit);
    // Dropping the calls made so far keeps the texts handled while building the table out of the
    // counts.
    gFakeText.calls.clear();
    TableDraw(nullptr, table, kTableBottomLimit);
    // Rows start at 29902, 29920 and 29961: the third is past 30000 - 50. Each
    // cell draws its number and its unit.
    int32_t inSecond = 0, below = 0;
    for (const FakeTextCall& call : gFakeText.calls) {
        if (call.entry != "GdiDrawTextAt")
            continue;
        inSecond += call.y >= 29920 && call.y < 29961;
        below += call.y >= 29961;
    }
    // Two columns with a number and a unit each make four draws in the second row. The row at
    // 29961 must draw nothing, although it begins above the limit itself.
    EXPECT_EQ(inSecond, 4);
    EXPECT_EQ(below, 0);
}

TEST_F(TableTest, ToolsStoreTheHeadingsOnlyAndPastesMakeThemAgain)
{
    SketchObject* table = Table();
    TableAddRowCommand(table);
    // The activity decides what a record holds: at 3 the data row is left out and the row count
    // falls to 2. It is set back to 0 at once so that later steps run as usual.
    sketch->activity = 3;
    std::vector<uint8_t> bytes = Record(table);
    sketch->activity = 0;
    EXPECT_EQ(StreamGetU16(bytes.data() + 16), 2);
    TableCreateRecord record{};
    ASSERT_EQ(Read(bytes, &record), kStatusOk);
    ASSERT_NE(record.cells, nullptr);
    // Cells run row by row, so with three columns index 4 is 1 * 3 + 1, the first heading.
    EXPECT_NE(record.cells[4].node, nullptr);
    sketch->activity = 6;
    SketchObject* pasted = CreateFromRow(kRowMeasureTable, Handles({ab, ac}), &record);
    sketch->activity = 0;
    ASSERT_NE(pasted, nullptr);
    // Although the record carried headings, a table pasted at activity 6 starts without them.
    // Recomputing builds them from its own parents.
    EXPECT_EQ(TableCellAt(pasted, 1, 1)->node, nullptr);
    ObjRecomputeAndRedraw(pasted);
    EXPECT_EQ(CellText(pasted, 1, 2), CellText(table, 1, 2));
    EXPECT_TRUE(DataRows(pasted).empty());
}

TEST_F(TableTest, IterationTablesStoreNoCells)
{
    SketchObject* table = Table(kRowIterationTable);
    std::vector<uint8_t> bytes = Record(table);
    // An iteration table's cells can be made again by iterating, so its record is the header
    // alone, with zero rows and zero columns.
    EXPECT_EQ(bytes.size(), kTableHeaderSize);
    EXPECT_EQ(StreamGetU16(bytes.data() + 16), 0);
    EXPECT_EQ(StreamGetU16(bytes.data() + 18), 0);
}

TEST_F(TableTest, RenamingRebuildsTheHeadingsButNotForTheTableItself)
{
    SketchObject* table = Table();
    TableAddRowCommand(table);
    // Index 0 gives 0, while 1 and 2, the numbers of the measurement columns, give 1.
    EXPECT_EQ(TableShowsNames(table, 0), 0);
    EXPECT_EQ(TableShowsNames(table, 1), 1);
    EXPECT_EQ(TableShowsNames(table, 2), 1);
    const std::string heading = CellText(table, 1, 1);
    // Nothing was renamed, so rebuilding must give the same heading, and the data row must come
    // through untouched.
    TableRefreshNames(table);
    EXPECT_EQ(CellText(table, 1, 1), heading);
    EXPECT_EQ(DataRows(table), Rows({"5.0 pixels|10 pixels"}));
}

// A table's name is not derived from its values': renaming one leaves the
// table without a name (a letter handed out there would keep the state and
// be saved with the page).
TEST_F(TableTest, RenamingAValueItShowsLeavesTheTableUnnamed)
{
    // This distance has an end point of its own and is the table's sole parent, so the rename
    // below reaches the table through one value.
    SketchObject* distance = Make(kRowDistance, {Free(9, 12), b});
    SketchObject* table = Make(kRowMeasureTable, {distance});
    ASSERT_NE(table, nullptr);
    const int32_t state = LabelGetState(table);
    const std::string name = GetObjectLabel(table, kLabelProvisional, nullptr);
    LabelSetUserText(distance, "d", false);
    EXPECT_EQ(LabelGetState(table), state);
    EXPECT_EQ(GetObjectLabel(table, kLabelProvisional, nullptr), name);
}

TEST_F(TableTest, ARecordReadBackEqualsTheOneWritten)
{
    SketchObject* table = Table();
    for (int i = 1; i <= 3; ++i) {
        MoveB(0, i);
        TableAddRowCommand(table);
    }
    std::vector<uint8_t> bytes = Record(table);
    ASSERT_GE(bytes.size(), kTableHeaderSize);
    // The header starts with the id and the total length; rows, columns and the live flag are
    // 16-bit words at 16, 18 and 20. Three adds give 3 + 2 = 5 rows.
    EXPECT_EQ(StreamGetU32(bytes.data()), kTableRecordId);
    EXPECT_EQ(StreamGetU32(bytes.data() + 4), bytes.size());
    EXPECT_EQ(StreamGetU16(bytes.data() + 16), 5);
    EXPECT_EQ(StreamGetU16(bytes.data() + 18), 3);
    EXPECT_EQ(StreamGetU16(bytes.data() + 20), 1);
    EXPECT_EQ(bytes.size() % 4, 0u);
    // Cells follow the header at 28, and one without text is the single character 0. The first
    // four are row 0 and the start of row 1, which hold sizes and no text.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes.data()) + 28, 4), "0000");

    TableCreateRecord record{};
    ASSERT_EQ(Read(bytes, &record), kStatusOk);
    EXPECT_EQ(record.rows, 5);
    EXPECT_EQ(record.columns, 3);
    EXPECT_EQ(record.live, 1);
    EXPECT_EQ(record.x, table->bounds.left);
    SketchObject* copy = CreateFromRow(kRowMeasureTable, Handles({ab, ac}), &record);
    ASSERT_NE(copy, nullptr);
    // Creating the table takes the cells out of the record, so the caller has nothing left to
    // free.
    EXPECT_EQ(record.cells, nullptr);
    EXPECT_EQ(DataRows(copy), DataRows(table));
    EXPECT_EQ(Record(copy), bytes);
}

// The bodies of the records with the id, in order.
std::vector<std::vector<uint8_t>> Bodies(const std::vector<uint8_t>& bytes, uint32_t id)
{
    std::vector<std::vector<uint8_t>> bodies;
    // A record is an 8-byte head, length then id, followed by its body. The length leaves out the
    // head, so a body of 28 bytes at 0 puts the next record at 36. A last body that runs past the
    // end is left out.
    for (size_t at = 0; at + 8 <= bytes.size(); at += 8 + StreamGetU32(bytes.data() + at)) {
        const uint32_t length = StreamGetU32(bytes.data() + at);
        if (StreamGetU32(bytes.data() + at + 4) == id && at + 8 + length <= bytes.size())
            bodies.emplace_back(bytes.begin() + static_cast<std::ptrdiff_t>(at + 8),
                                bytes.begin() + static_cast<std::ptrdiff_t>(at + 8 + length));
    }
    return bodies;
}

std::vector<uint8_t> WritePage(Sketch* page)
{
    StatusCode status = kStatusOk;
    std::vector<uint8_t> bytes = BuilderWriteSketch(page, true, false, &status);
    EXPECT_EQ(status, kStatusOk);
    return bytes;
}

// Deleting the point a table's measurement stands on and undoing writes the
// page as before: the table's label keeps the state it had (4, which a table
// cannot derive a name at) and no label counter moves. (The point and what
// stands on it are the newest objects, so undo puts them back in their places.)
TEST_F(TableTest, UndoneDeletionOfItsPointWritesTheSamePage)
{
    UndoInstallObjectItems();
    SketchObject* p = Free(9, 12);
    SketchObject* table = Make(kRowMeasureTable, {Make(kRowDistance, {p, b})});
    ASSERT_NE(table, nullptr);
    LabelSetState(table, kLabelDerivedImage);
    // The selection is cleared before both writes, so a difference in what is selected cannot make
    // the bytes differ.
    SelClear();
    const std::vector<uint8_t> before = WritePage(sketch);
    SketchObject* head = nullptr;
    SketchObject* tail = nullptr;
    // The cascade takes the distance and the table along with the point and hands them back as one
    // list. Its head is what undo records, so the three return together.
    ObjDeleteCascade(p, &head, &tail);
    ASSERT_FALSE(ObjIsListed(table));
    ASSERT_EQ(UndoRecordObjects({.verb = kUndoVerbDelete, .name = -1, .hidden = 0, .text = nullptr}, head, false),
              kStatusOk);
    ASSERT_EQ(UndoReplay(true), kStatusOk);
    EXPECT_EQ(LabelGetState(table), kLabelDerivedImage);
    SelClear();
    EXPECT_EQ(WritePage(sketch), before);
}

TEST_F(TableTest, APageWithATableReadsBackWithTheSameTableRecord)
{
    SketchObject* table = Table();
    for (int i = 1; i <= 2; ++i) {
        MoveB(0, i);
        TableAddRowCommand(table);
    }
    TableSetSource(table, 0);
    const std::vector<uint8_t> bytes = WritePage(sketch);
    const auto records = Bodies(bytes, kTableRecordId);
    ASSERT_EQ(records.size(), 1u);
    // The page must hold the same bytes that the transfer gives for the table on its own, which
    // ties the page writer to Record.
    EXPECT_EQ(records[0], Record(table));
    StreamHandle stream = 0;
    ASSERT_EQ(StreamOpenMemoryCopy(bytes.data(), bytes.size(), &stream), kStatusOk);
    Sketch* read = nullptr;
    const SaveOptions values = {.context = kContextPage, .sectionLevel = 4, .formatLevel = 4};
    EXPECT_EQ(SkFileRead(stream, &read, nullptr, nullptr, false, values, nullptr), kStatusOk);
    StreamFreeMemory(stream);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(Bodies(WritePage(read), kTableRecordId), records);
    SkFree(read);
    // The page just read has been freed, so the fixture's sketch is made the current one before
    // anything else uses it.
    SetCurrentSketch(sketch, nullptr);
    // Short of memory the page is read or refused whole, and nothing is left behind.
    Sketch* again = nullptr;
    StatusCode status = kStatusOk;
    RunWithAllocFailures(
        [&] {
            // Reset on each attempt, because the check below frees the page of the attempt before
            // and the old pointer would dangle.
            again = nullptr;
            StreamHandle in = 0;
            if ((status = StreamOpenMemoryCopy(bytes.data(), bytes.size(), &in)) != kStatusOk)
                return;
            status = SkFileRead(in, &again, nullptr, nullptr, false, values, nullptr);
            StreamFreeMemory(in);
        },
        [&](bool) {
            EXPECT_EQ(again != nullptr, !StatusIsFailure(status));
            // A page can also come back with a status that is neither a failure nor kStatusOk. Its
            // table may then be reduced, so the records are compared just for kStatusOk.
            if (again && status == kStatusOk) {
                EXPECT_EQ(Bodies(WritePage(again), kTableRecordId), records);
            }
            SkFree(again);
            SetCurrentSketch(sketch, nullptr);
        });
}

TEST_F(TableTest, EmptyCellsWriteZerosPaddedToFour)
{
    SketchObject* table = Table();
    TableData(table)->live = 0;
    // The expression 1 + r % 2 runs through columns 1, 2, 1, so both headings are emptied. Raising
    // the row count to 3 by hand then gives 3 * 3 = 9 cells without text.
    for (int32_t r = 0; r < 3; ++r)
        TableSetCell(table, 1, 1 + r % 2, nullptr);
    TableData(table)->rows = 3;
    std::vector<uint8_t> bytes = Record(table);
    // Nine cells of one character are padded with three zero bytes to 12, after the header of 28.
    ASSERT_EQ(bytes.size(), 28u + 12u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes.data()) + 28, 12), std::string("000000000") + '\0' + '\0' + '\0');
}

TEST_F(TableTest, AColumnCountThatDoesNotFitTheParentsRefusesTheTable)
{
    SketchObject* table = Table();
    std::vector<uint8_t> bytes = Record(table);
    TableCreateRecord record{};
    ASSERT_EQ(Read(bytes, &record), kStatusOk);
    // The record has three columns, which calls for two parents, but gets one. The refusal also
    // has to release the cells, or they would leak.
    EXPECT_EQ(CreateFromRow(kRowMeasureTable, Handles({ab}), &record), nullptr);
    EXPECT_EQ(record.cells, nullptr);
}

// One entry describes four kinds of change: -1 cuts, an offset at or past the end extends, another
// value of 0 or more replaces a word, and -2 leaves the record intact.
struct DamageCase {
    const char* name;
    uint32_t offset;  // of the 16-bit word changed; past the end: bytes added
    int64_t value;    // -1: cut the record to offset bytes
    StatusCode status;
};

TEST_F(TableTest, DamagedRecordsGiveTheirStatusAndLeakNothing)
{
    SketchObject* table = Table();
    TableAddRowCommand(table);
    const std::vector<uint8_t> good = Record(table);
    const uint32_t end = static_cast<uint32_t>(good.size());
    const DamageCase cases[] = {
        {"intact", 0, -2, kStatusOk},
        {"shorter than a first part", 15, -1, kStatusMalformed},
        {"cut inside the cells", end - 6, -1, kStatusMalformed},
        {"another id", 0, 2300, kStatusMalformed},
        {"one row", 16, 1, kStatusMalformed},
        {"no columns", 18, 0, kStatusMalformed},
        {"more cells than bytes", 16, 0x7FFF, kStatusMalformed},
        {"first part short", 8, 12, kStatusMalformed},
        {"cell not markup", 30, 0x3C3C, kStatusMalformed},
        {"four bytes after the cells", end + 4, 0, kStatusLong},
    };
    for (const DamageCase& k : cases) {
        SCOPED_TRACE(k.name);
        std::vector<uint8_t> bytes = good;
        if (k.value == -1) {
            bytes.resize(k.offset);
            // The length word at 4 exists only if eight bytes remain. It is lowered to the cut, so
            // the reader meets a record that agrees with its size and is short in content.
            if (bytes.size() >= 8)
                StreamPutU32(bytes.data() + 4, std::min<uint32_t>(StreamGetU32(bytes.data() + 4), k.offset));
        } else if (k.offset >= end) {
            bytes.resize(k.offset, 0);
            // The length is raised along with the bytes, so the four extra zeros count as part of
            // the record and give kStatusLong.
            StreamPutU32(bytes.data() + 4, k.offset);
        } else if (k.value >= 0) {
            StreamPutU16(bytes.data() + k.offset, static_cast<uint16_t>(k.value));
        }
        RunWithAllocFailures(
            [&] {
                TableCreateRecord record{};
                const StatusCode status = Read(bytes, &record);
                if (status == kStatusNoMemory)
                    return;
                // Short of memory the data rows are left unread.
                if (status != k.status) {
                    EXPECT_EQ(status, kStatusLong);
                    // Short of memory the reader may keep just the rows for sizes and headings and
                    // report kStatusLong, even for the intact record. The two rows show that
                    // nothing of the data was half read.
                    EXPECT_EQ(record.rows, 2);
                } else {
                    EXPECT_EQ(status, k.status);
                }
                if (StatusIsFailure(status)) {
                    EXPECT_EQ(record.cells, nullptr);
                }
                TableCreateRecordFree(&record);
            },
            [](bool) {});
    }
}

TEST_F(TableTest, AddingRowsUnderAllocationFailuresKeepsTheTable)
{
    SketchObject* table = Table();
    for (int i = 0; i < 9; ++i)
        TableAddRowCommand(table);
    RunWithAllocFailures(
        [&] {
            // The table is shared by all attempts and grows when one succeeds, so the count is
            // read afresh. An attempt may add exactly one row or, returning 0, none.
            const int32_t rows = TableData(table)->rows;
            if (TableAddRow(table) == 0)
                EXPECT_EQ(TableData(table)->rows, rows);
            else
                EXPECT_EQ(TableData(table)->rows, rows + 1);
        },
        [&](bool) { EXPECT_LE(TableData(table)->rows, TableData(table)->capacity); });
}

// ---- Legacy tables

struct LegacyTable {
    // The columns' numbers; 1, 2 gives a table of three columns and 1, 3 one of four, column 0
    // included.
    std::vector<uint16_t> columns;
    std::vector<float> values;  // m rows of n values
    uint16_t rows;
    // True puts 6-byte entries inside the body, false puts 5-byte entries in a block after it.
    bool longEntries;
};

// Without swap the low byte comes first, with swap the high one: 0x0102 is written as 02 01 or 01
// 02.
void Put16(std::vector<uint8_t>& out, size_t at, uint16_t v, bool swap)
{
    out[at] = static_cast<uint8_t>(swap ? v >> 8 : v);
    out[at + 1] = static_cast<uint8_t>(swap ? v : v >> 8);
}

void Put32(std::vector<uint8_t>& out, size_t at, uint32_t v, bool swap)
{
    for (int i = 0; i < 4; ++i)
        out[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * (swap ? 3 - i : i)));
}

// Builds the bytes of an old table: a 4-byte body length, then the body with the column count at
// 4, the row count at 6 and the size of the entries at 13. For two columns and four values the
// long form has 36 bytes of entries at 74 in a body of 110; the short form has a body of 17
// followed by 30 bytes.
std::vector<uint8_t> LegacyBytes(const LegacyTable& table, bool swap)
{
    const size_t n = table.columns.size();
    const size_t entry = table.longEntries ? 6 : 5;
    // The column numbers come first and the values after them. A number fills two bytes of its
    // entry and a value four; the rest stays zero.
    std::vector<uint8_t> entries((n + table.values.size()) * entry, 0);
    for (size_t i = 0; i < n; ++i)
        Put16(entries, i * entry, table.columns[i], swap);
    for (size_t i = 0; i < table.values.size(); ++i) {
        uint32_t bits = 0;
        std::memcpy(&bits, &table.values[i], 4);
        Put32(entries, (n + i) * entry, bits, swap);
    }
    const size_t start = table.longEntries ? 10 + 32 * n : 17;
    // A long table without columns would have a body of just 10 bytes, too small for the size word
    // at 13, so 17 is the least.
    std::vector<uint8_t> body(std::max<size_t>(table.longEntries ? start + entries.size() : start, 17), 0);
    Put16(body, 4, static_cast<uint16_t>(n), swap);
    Put16(body, 6, table.rows, swap);
    Put32(body, 13, static_cast<uint32_t>(entries.size()), swap);
    std::vector<uint8_t> out(4, 0);
    Put32(out, 0, static_cast<uint32_t>(body.size()), swap);
    if (table.longEntries)
        std::copy(entries.begin(), entries.end(), body.begin() + static_cast<std::ptrdiff_t>(start));
    out.insert(out.end(), body.begin(), body.end());
    if (!table.longEntries)
        out.insert(out.end(), entries.begin(), entries.end());
    return out;
}

// The position 7, -20 is handed in by the caller and comes back in the record's x and y. If the
// stream cannot be opened, the caller's record pointer is left as it was.
StatusCode ReadLegacy(std::vector<uint8_t> bytes, bool longEntries, TableCreateRecord** record)
{
    StreamHandle stream = 0;
    if (StreamOpenMemoryCopy(bytes.data(), bytes.size(), &stream) != kStatusOk)
        return kStatusNoMemory;
    const StatusCode status = TableReadLegacy(stream, record, 7, -20, longEntries);
    StreamClose(stream, nullptr);
    return status;
}

std::string RecordCell(const TableCreateRecord* record, int32_t r, int32_t c)
{
    const LayoutNode* node = record->cells[r * record->columns + c].node;
    return node ? Plain(node) : std::string();
}

// The reader allocates the record itself as well as its cells, so freeing takes two steps, the
// cells first.
void FreeRecord(TableCreateRecord* record)
{
    if (!record)
        return;
    TableCreateRecordFree(record);
    MemFree(record);
}

TEST_F(TableTest, LegacyTablesReadInEitherVariantAndByteOrder)
{
    // The expected text is made by the program's own formatter, so the test does not depend on how
    // it writes multiples of pi.
    const auto radians = [](float v) {
        char text[32];
        TextFormatRadians(text, sizeof text, v, false);
        return std::string(text);
    };
    for (bool longEntries : {false, true}) {
        for (bool swap : {false, true}) {
            SCOPED_TRACE(std::to_string(longEntries) + " " + std::to_string(swap));
            // The reader takes the byte order from this global, so it must agree with the order
            // the bytes are built in. It is reset after the loops for the sake of later tests.
            gOldDocOtherByteOrder = swap;
            const LegacyTable legacy = {{1, 2}, {2.5f, 1.5707963f, -1.0f, 0.25f}, 2, longEntries};
            TableCreateRecord* record = nullptr;
            ASSERT_EQ(ReadLegacy(LegacyBytes(legacy, swap), longEntries, &record), kStatusOk);
            ASSERT_NE(record, nullptr);
            EXPECT_EQ(record->x, 7);
            EXPECT_EQ(record->y, -20);
            // Two rows of values and the two at the top make 4. Old tables arrive frozen and with
            // empty headings.
            EXPECT_EQ(record->rows, 4);
            EXPECT_EQ(record->columns, 3);
            EXPECT_EQ(record->live, 0);
            EXPECT_EQ(RecordCell(record, 2, 1), "2.5");
            EXPECT_EQ(RecordCell(record, 2, 2), radians(1.5707963f));
            EXPECT_NE(RecordCell(record, 2, 2).find("Pi"), std::string::npos);
            EXPECT_EQ(RecordCell(record, 3, 1), radians(-1.0f));
            EXPECT_EQ(RecordCell(record, 3, 2), "0.25");
            EXPECT_EQ(RecordCell(record, 1, 1), "");
            FreeRecord(record);
        }
    }
    gOldDocOtherByteOrder = false;
}

struct LegacyCase {
    const char* name;
    LegacyTable table;
    int32_t cut;  // bytes taken off the end
    StatusCode status;
    int32_t rows, columns, live;
};

TEST_F(TableTest, LegacyTablesOutOfOrderOrOutOfRange)
{
    // Columns 1 and 3 leave a gap, so the values are dropped and the table comes back live with
    // one empty row: 3 rows and 4 columns. Counts of 0 or 21 columns or 51 rows are refused as not
    // recognised rather than malformed.
    const LegacyCase cases[] = {
        {"columns 1, 3: no values, live", {{1, 3}, {1, 2, 3, 4}, 2, true}, 0, kStatusOk, 3, 4, 1},
        {"no columns", {{}, {}, 1, true}, 0, kStatusNotRecognised, 0, 0, 0},
        {"21 columns", {std::vector<uint16_t>(21, 1), {}, 1, true}, 0, kStatusNotRecognised, 0, 0, 0},
        {"51 rows", {{1}, {}, 51, false}, 0, kStatusNotRecognised, 0, 0, 0},
        {"long entries cut", {{1, 2}, {1, 2, 3, 4}, 2, true}, 1, kStatusMalformed, 0, 0, 0},
        {"short block cut", {{1, 2}, {1, 2, 3, 4}, 2, false}, 1, kStatusEndOfData, 0, 0, 0},
    };
    for (const LegacyCase& k : cases) {
        SCOPED_TRACE(k.name);
        std::vector<uint8_t> bytes = LegacyBytes(k.table, false);
        if (k.cut && k.table.longEntries) {
            // The body claims fewer bytes than its entries need.
            Put32(bytes, 0, StreamGetU32(bytes.data()) - static_cast<uint32_t>(k.cut) * 6, false);
        } else if (k.cut) {
            // Here the stream itself ends a byte early, at 50 of 51, so the read runs out and
            // gives kStatusEndOfData.
            bytes.resize(bytes.size() - static_cast<size_t>(k.cut));
        }
        RunWithAllocFailures(
            [&] {
                TableCreateRecord* record = nullptr;
                const StatusCode status = ReadLegacy(bytes, k.table.longEntries, &record);
                if (status == kStatusNoMemory) {
                    // Returning without a free is right just because a read that ran out of memory
                    // leaves no record behind.
                    EXPECT_EQ(record, nullptr);
                    return;
                }
                EXPECT_EQ(status, k.status);
                EXPECT_EQ(record != nullptr, status == kStatusOk);
                if (record) {
                    EXPECT_EQ(record->rows, k.rows);
                    EXPECT_EQ(record->columns, k.columns);
                    EXPECT_EQ(record->live, k.live);
                    EXPECT_EQ(RecordCell(record, 2, 1), "");
                }
                FreeRecord(record);
            },
            [](bool) {});
    }
}

TEST(LegacyTextStyle, FlagsAndSizeTravelBothWays)
{
    TextStyle style{};
    style.font = 9;
    style.red = 5;
    // Flags 5 is 4 + 1, which turns weight and underline on as 2. Slant, whose bit is clear, gets
    // an explicit off of 1 and not 0, which would inherit.
    TextStyleFromLegacy({.flags = 5, .size = 12, .font = 0}, &style);
    EXPECT_EQ(style.font, 9);
    EXPECT_EQ(style.size, 12);
    EXPECT_EQ(style.weight, 2);
    EXPECT_EQ(style.slant, 1);
    EXPECT_EQ(style.underline, 2);
    // The old red of 5 is replaced by 1, a component of 0, whereas the font of 9 is kept although
    // the legacy record says 0.
    EXPECT_EQ(style.red, 1);
    EXPECT_EQ(style.level, 0);
    LegacyTextStyle back{};
    TextStyleToLegacy(style, &back);
    EXPECT_EQ(back.flags, 5);
    EXPECT_EQ(back.size, 12);
}

TEST(OldDocRuns, RunsReverseItemsAndSkipBytes)
{
    std::vector<uint8_t> record = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    // Pairs of count and item size, ended by 0, 0: two items of 2 bytes are reversed, one single
    // byte is passed over, and one item of 4 turns 6, 7, 8, 9 into 9, 8, 7, 6.
    const uint8_t runs[] = {2, 2, 1, 1, 1, 4, 0, 0};
    OldDocApplyRuns(runs, record);
    EXPECT_EQ(record, (std::vector<uint8_t>{2, 1, 4, 3, 5, 9, 8, 7, 6}));
    std::vector<uint8_t> shortRecord = {1, 2, 3};
    // The second 2-byte item has just one byte left, so the 3 is not touched.
    OldDocApplyRuns(runs, shortRecord);  // stops at the end
    EXPECT_EQ(shortRecord, (std::vector<uint8_t>{2, 1, 3}));
}

}  // namespace
