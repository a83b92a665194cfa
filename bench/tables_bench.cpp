// A live table of two measurements following a drag (the live row rewritten
// on every move), and a table of N data rows written as its stored cell
// record and read back into a creation record.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench_sketch.h"
#include "core/base/record_transfer.h"
#include "core/text/tables.h"
#include "core/model/constructions.h"

namespace {


// scope is declared first, and members are initialised in declaration order, so the BenchSketch is
// already set up when the initialiser of point calls BenchFree.
struct TableSketch {
    BenchSketch scope;
    SketchObject* point = BenchFree(3, 4);
    SketchObject* table = nullptr;

    TableSketch()
    {
        SketchObject* a = BenchFree(0, 0);
        SketchObject* ab = BenchMake(kRowDistance, {a, point});
        SketchObject* ac = BenchMake(kRowDistance, {a, BenchFree(6, 8)});
        SkRefreshAllObjects(false);
        table = BenchMake(kRowMeasureTable, {ab, ac});
        TableAddRowCommand(table);
    }
};

// The side only borrows the vector's storage, so the vector must outlive it and must not be
// resized while the side is in use.
TransferSide Side(TransferMode mode, std::vector<uint8_t>& bytes)
{
    TransferSide side{};
    side.mode = mode;
    side.cursor = bytes.data();
    side.length = static_cast<uint32_t>(bytes.size());
    return side;
}

void BM_LiveTableFollowsADrag(benchmark::State& state)
{
    TableSketch t;
    double y = 0;
    for (auto _ : state) {
        // y climbs by 1 and restarts once it has passed 40, so the drag cycles through 0 to 41 and
        // no move repeats the one before.
        y = y > 40 ? 0 : y + 1;
        BenchDrag(t.point, 3, y);
        benchmark::DoNotOptimize(TableData(t.table)->cells);
    }
}
BENCHMARK(BM_LiveTableFollowsADrag);

void BM_TableRecordRoundTrip(benchmark::State& state)
{
    TableSketch t;
    for (int64_t i = 0; i < state.range(0); ++i) {
        BenchDrag(t.point, 3, static_cast<double>(i));
        TableAddRow(t.table);
    }
    // The call without a destination only yields the size, so the buffer is allocated once,
    // outside the timed loop; the table must gain no rows after this.
    std::vector<uint8_t> bytes(kTableHeaderSize + TableWriteCells(t.table, nullptr));
    for (auto _ : state) {
        TransferContext context{};
        context.operation = kTransferMove;
        context.source.mode = kTransferObject;
        context.source.base = reinterpret_cast<uint8_t*>(t.table);
        context.destination = Side(kTransferStored, bytes);
        TableExtensionTransfer(&context);
        TableCreateRecord record{};
        // Cleared so that nothing set for the write, where the buffer was the destination, carries
        // over into the read.
        context = {};
        context.operation = kTransferMove;
        context.source = Side(kTransferStored, bytes);
        context.destination.mode = kTransferObject;
        context.destination.base = reinterpret_cast<uint8_t*>(&record);
        TableExtensionTransfer(&context);
        TableCreateRecordFree(&record);
    }
    // The record's size counts once per pass, although each pass both writes and reads it.
    state.SetBytesProcessed(static_cast<int64_t>(bytes.size()) * static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_TableRecordRoundTrip)->Arg(10)->Arg(1000);

}  // namespace
