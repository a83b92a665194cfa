// Pastes fuzzed bytes as a clipboard fragment: an 8-byte header with the
// copied bounds, then a custom-tool record stream. The sketch pasted into
// holds two points and their segment; a paste that fails must leave exactly
// those, and one that succeeds must be undone by its one step.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/base/memory.h"
#include "core/base/stream.h"
#include "core/data/startup.h"
#include "core/interaction/paste.h"
#include "core/model/object.h"
#include "core/model/sketch.h"
#include "core/model/undo.h"
#include "doc_builder.h"
#include "fake_platform.h"

namespace {

constexpr size_t kHeader = 8;

int32_t CountObjects(const Sketch* sketch)
{
    int32_t n = 0;
    for (const SketchObject* o = sketch->firstObject; o; o = o->next)
        ++n;
    return n;
}

IntRect HeaderRect(const uint8_t* data)
{
    const auto edge = [data](int i) { return static_cast<int16_t>(StreamGetU16(data + 2 * i)); };
    return {.left = edge(0), .top = edge(1), .right = edge(2), .bottom = edge(3)};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = CoreStartup(nullptr, nullptr);
    if (!ready || size < kHeader)
        return 0;
    FakePlatformReset();
    Sketch* sketch = SkCreate(0, nullptr);
    if (!sketch)
        return 0;
    Sketch* previous = nullptr;
    SetCurrentSketch(sketch, &previous);
    sketch->window = {0, 0, 640, 480};
    SketchObject* a = BuilderPoint(10, 10);
    SketchObject* b = BuilderPoint(90, 40);
    if (a && b)
        BuilderMake(kBuilderRowSegment, {a, b});
    const int32_t before = CountObjects(sketch);
    sketch->isCurrentMark = -1;
    sketch->viewKey = SkViewPositionKey(sketch);
    const size_t length = size - kHeader;
    auto* block = static_cast<uint8_t*>(MemAlloc(length + 1, 0));
    if (block) {
        std::memcpy(block, data + kHeader, length);
        const StatusCode status = PasteFragment(block, static_cast<uint32_t>(length), HeaderRect(data));
        const int32_t after = CountObjects(sketch);
        if (StatusIsFailure(status) && after != before)
            std::abort();
        if (!StatusIsFailure(status) && after > before) {
            if (UndoReplay(true) != kStatusOk || CountObjects(sketch) != before)
                std::abort();
        }
    }
    SetCurrentSketch(previous, nullptr);
    SkFree(sketch);
    return 0;
}
