/*
 * Times two pieces of work on records: building and freeing the style tables for a linked list of
 * text objects, and moving one parameter block to stored bytes and back. The first makes its
 * objects by hand, without a sketch, and passes only the head of the list. The second makes its
 * own sketch current for the run and then puts the previous one back.
 */
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "core/base/list.h"
#include "core/base/memory.h"
#include "core/base/record_transfer.h"
#include "core/model/classes.h"
#include "core/text/font_records.h"
#include "core/files/param_stream.h"
#include "core/geometry/transform.h"
#include "core/model/object.h"
#include "core/model/sketch.h"

// The style tables of a sketch of many captions, sharing a few styles or each
// coloured differently, as a document save builds them before writing.
static void BM_FontTableBuildForSave(benchmark::State& state)
{
    const auto count = static_cast<size_t>(state.range(0));
    const auto distinct = static_cast<size_t>(state.range(1));
    std::vector<SketchObject*> objects(count);
    // Sized once and never grown, because each object keeps a pointer into it.
    std::vector<ObjectDetail> details(count);
    for (size_t i = 0; i < count; ++i) {
        const auto size = static_cast<size_t>(kClassTable[kClassText].recordSize);  // with the text part styles read
        objects[i] = static_cast<SketchObject*>(MemAlloc(size, kMemZero));
        objects[i]->objClass = kClassText;
        objects[i]->detail = &details[i];
        TextStyleInit(&objects[i]->detail->style, 1);
        // Remainder and quotient together give each style its own size and red: style 250 becomes
        // size 58, red 3, and the largest, 99999, size 107, red 1000.
        const size_t style = i % distinct;
        objects[i]->detail->style.size = static_cast<int16_t>(8 + style % 100);
        objects[i]->detail->style.red = static_cast<int16_t>(1 + style / 100);
        // The zeroed allocation leaves the last object's next null, which ends the list.
        if (i > 0)
            objects[i - 1]->next = objects[i];
    }
    for (auto _ : state) {
        FontTableBuildForSave(objects.front());
        // Freed inside the timed loop, so each round builds anew and the time covers both calls.
        FontTableFree();
    }
    for (SketchObject* o : objects)
        MemFree(o);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * count));
}
BENCHMARK(BM_FontTableBuildForSave)->Args({100000, 4})->Args({100000, 64})->Args({100000, 100000});

// A rotation's block written in the full stored form and read back.
static void BM_TransformParamsRoundTrip(benchmark::State& state)
{
    Sketch* sketch = SkCreate(0, nullptr);
    Sketch* previous = nullptr;
    SetCurrentSketch(sketch, &previous);
    const int32_t level = static_cast<int32_t>(state.range(0));
    const FixedAngleItem angle = {.sine = -0.5, .cosine = 0.8660254037844386, .angle = 30, .unit = 1,
                                  .padding = 0};
    ListHandle params = 0;
    // The copy below bypasses the list's append, so the entries made here must span all of angle.
    ListNew(8, 8, &params);
    std::memcpy(ListEntries(params), &angle, sizeof angle);
    uint8_t stored[64] = {};
    for (auto _ : state) {
        TransferSide object{};
        object.mode = kTransferObject;
        object.row = 31;
        object.params = params;
        TransferSide bytes{};
        bytes.mode = kTransferStored;
        bytes.cursor = stored;
        bytes.length = sizeof stored;
        bytes.version = level;
        TransferContext out = {.operation = kTransferMove, .advance = false, .source = object,
                               .destination = bytes, .codes = &kObjFileCodes};
        ParamStreamTransfer(&out, 31);
        // The write was offered the whole buffer; the read gets only the block's length, 20 bytes
        // at level 1 and 36 at level 4. Set before bytes becomes the source of in.
        bytes.length = level == 1 ? 20 : 36;
        TransferContext in = {.operation = kTransferMove, .advance = false, .source = bytes,
                              .destination = TransferSide{}, .codes = &kObjFileCodes};
        ParamStreamTransfer(&in, 31);
        benchmark::DoNotOptimize(in.destination.params);
        ListFree(&in.destination.params);
    }
    ListFree(&params);
    SetCurrentSketch(previous, nullptr);
    SkFree(sketch);
}
BENCHMARK(BM_TransformParamsRoundTrip)->Arg(1)->Arg(4);
