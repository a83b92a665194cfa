// Plays fuzzed bytes as keystrokes on the Calculator's editing model, over a
// sketch with one value and one function to pick. The first byte is the form;
// then each byte below 0x20 is a navigation key (bit 4 Shift), 0x20 to 0x7E a
// typed character, 0x7F a draw, and a byte from 0x80 starts a two-byte raw
// token (its low bits and the next byte) or, from 0xF0, a click at the next
// two bytes. The buffer is written back with its parentheses closed and must
// then compile or fail cleanly.
#include <cstddef>
#include <cstdint>

#include "core/base/memory.h"
#include "core/model/classes.h"
#include "core/model/object.h"
#include "core/model/sketch.h"
#include "core/text/text_platform.h"
#include "core/values/calculator.h"
#include "core/values/expr_record.h"

static SketchObject* NewFree(int32_t kind)
{
    uint16_t status = 0;
    CreationRecord record{.row = 0, .traced = 0, .visibility = 0, .objClass = kCalcClass,
                          .lineStyle = 0, .kind = kind, .color = 0};
    SketchObject* o = CreateObjectFromRecord(record, nullptr, 0, 0, nullptr, true, false, &status, false);
    if (o)
        o->kind = static_cast<int16_t>(kind);
    return o;
}

static void Play(const uint8_t* data, size_t size, LayDrawContext* ctx)
{
    const IntRect rect = {0, 0, 120, 50};
    for (size_t i = 0; i < size; ++i) {
        const uint8_t b = data[i];
        if (b < 0x20) {
            CalcEditNavigate(b & 0x0F, (b & 0x10) != 0, ctx);
        } else if (b < 0x7F) {
            bool handled = false;
            CalcEditTypeChar(static_cast<char>(b), ctx, &handled);
        } else if (b == 0x7F) {
            CalcEditDraw(ctx, &rect);
        } else if (b >= 0xF0 && i + 2 < size) {
            CalcEditClick({static_cast<int16_t>(data[i + 1]), static_cast<int16_t>(data[i + 2] & 0x3F)},
                          (b & 1) != 0, ctx);
            i += 2;
        } else if (i + 1 < size) {
            CalcEditInsertToken(static_cast<ExprToken>((b & 0x7F) << 8 | data[i + 1]), ctx);
            ++i;
        }
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    Sketch* sketch = SkCreate(0, nullptr);
    if (!sketch)
        return 0;
    Sketch* previous = nullptr;
    SetCurrentSketch(sketch, &previous);
    SketchObject* value = NewFree(46);
    SketchObject* function = NewFree(54);
    ListHandle candidates = 0;
    if (value && function && ListAppend(&candidates, value->handle) && ListAppend(&candidates, function->handle)) {
        const ExprRecord start = {.kind = data[0] % 5, .tokenCount = 0, .tokens = nullptr};
        LayDrawContext ctx = {.port = nullptr, .style = {}, .x = 0, .y = 0};
        if (CalcEditBegin(&start, &candidates, "f", nullptr)) {
            Play(data + 1, size - 1, (data[0] & 0x80) ? &ctx : nullptr);
            ExprRecord out = {.kind = 0, .tokenCount = 0, .tokens = nullptr};
            CalcEditEnd(&out);
            ExprCompile(&out, candidates, nullptr, nullptr, nullptr, nullptr);
            MemFree(out.tokens);
        }
    }
    ListFree(&candidates);
    SkFree(sketch);
    SetCurrentSketch(previous, nullptr);
    return 0;
}
