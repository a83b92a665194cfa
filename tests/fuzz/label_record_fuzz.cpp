// Reads fuzzed bytes as the body of a label record 2005. A body that reads
// must give a block whose text fits the limits and whose subscript points at
// a "[" inside it; put into an object, the block writes a record that reads
// back to the same bytes. A body that does not read leaves nothing behind.
// Any breach traps.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "core/base/status.h"
#include "core/model/classes.h"
#include "core/model/object.h"
#include "core/model/sketch.h"
#include "core/text/labels.h"
#include "fake_text.h"

static void Check(bool holds)
{
    if (!holds)
        __builtin_trap();
}

static std::vector<uint8_t> Written(SketchObject* object)
{
    std::vector<uint8_t> body(kLabelRecordMax);
    uint32_t size = 0;
    LabelRecordWrite(object, body.data(), &size);
    Check(size >= kLabelRecordFixed + 2 && size <= kLabelRecordMax && size % 2 == 0);
    body.resize(size);
    return body;
}

static SketchObject* NewPoint()
{
    uint16_t status = 0;
    const CreationRecord record{.row = 0, .traced = 0, .visibility = 0, .objClass = kClassPoint, .lineStyle = 1,
                                .kind = 4, .color = 0};
    return CreateObjectFromRecord(record, nullptr, 0, 0, nullptr, true, false, &status, false);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FakeTextReset();
    Sketch* sketch = SkCreate(0, nullptr);
    if (!sketch)
        return 0;
    Sketch* previous = nullptr;
    SetCurrentSketch(sketch, &previous);
    LabelBlock block;
    const StatusCode status = LabelRecordRead(std::span<const uint8_t>(data, size), &block);
    if (status != kStatusOk) {
        Check(status == kStatusMalformed || status == kStatusNotRecognised);
        Check(block.heapLength == 0);
    } else if (SketchObject* point = NewPoint()) {
        int32_t length = 0;
        const char* text = LabelText(block, &length);
        Check(length <= kLabelTextMax && strnlen(text, kLabelTextMax + 1) == static_cast<size_t>(length));
        Check(block.subscript == 0 || (block.subscript < length && text[block.subscript] == '['));
        Check(block.state >= 0 && block.state <= kLabelTransient);
        LabelTextFree(&point->detail->label);
        ObjTakeLabel(point, block);
        LabelUpdatePosition(point);
        const std::vector<uint8_t> first = Written(point);
        LabelBlock again;
        Check(LabelRecordRead(first, &again) == kStatusOk);
        LabelTextFree(&point->detail->label);
        ObjTakeLabel(point, again);
        Check(Written(point) == first);
    } else {
        LabelTextFree(&block);
    }
    SkFree(sketch);
    SetCurrentSketch(previous, nullptr);
    return 0;
}
