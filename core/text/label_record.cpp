// The label record 2005 of an object. The reader trusts no byte: the text
// length is checked against the record and the 255-character limit before
// anything is copied.
#include <algorithm>
#include <cstring>

#include "core/base/file_util.h"
#include "core/base/stream.h"
#include "core/model/object.h"
#include "core/text/labels.h"

// Packs an object's label into a flat byte body and unpacks it again, both directions sharing the
// same fixed offsets, with the length-prefixed text last.
static constexpr uint32_t kAnchorAt = 14;
static constexpr uint32_t kLengthAt = 22;

void LabelRecordWrite(SketchObject* object, uint8_t* body, uint32_t* size)
{
    const LabelBlock& label = object->detail->label;
    int32_t length = 0;
    // Comes before the state is stored: an unnamed object gets its name here, which changes the
    // state that label refers to.
    const char* text = GetObjectLabel(object, kLabelProvisional, &length);
    length = std::clamp(length, 0, kLabelTextMax);
    // Needs kLabelRecordMax writable bytes in body; bytes 10 to 13 are not written again and stay
    // zero.
    std::memset(body, 0, kLabelRecordMax);
    StreamPutU16(body, static_cast<uint16_t>(label.state));
    StreamPutU16(body + 2, label.shown ? 1 : 0);
    StreamPutU16(body + 4, label.assumed);
    // Negative offsets wrap: -5 is stored as 65531, and the reader's int16_t cast restores -5.
    StreamPutU16(body + 6, static_cast<uint16_t>(label.offsetX));
    StreamPutU16(body + 8, static_cast<uint16_t>(label.offsetY));
    PutReals(body + kAnchorAt, &label.anchor, 1);
    *size = kLengthAt + static_cast<uint32_t>(PutPString(body + kLengthAt, text, static_cast<uint16_t>(length)));
}

// The block is overwritten without freeing, so it must own no heap text on entry; every failure
// leaves it empty.
StatusCode LabelRecordRead(std::span<const uint8_t> body, LabelBlock* block)
{
    *block = {};
    if (body.size() < kLabelRecordFixed)
        return kStatusMalformed;
    const uint16_t length = StreamGetU16(body.data() + kLengthAt);
    // The extra 1 demands one more byte after the text.
    if (length > kLabelTextMax || kLabelRecordFixed + length + 1u > body.size())
        return kStatusMalformed;
    const uint16_t state = StreamGetU16(body.data());
    if (state > kLabelTransient)
        return kStatusNotRecognised;
    block->state = state;
    block->shown = StreamGetU16(body.data() + 2) != 0;
    block->assumed = StreamGetU16(body.data() + 4);
    block->offsetX = static_cast<int16_t>(StreamGetU16(body.data() + 6));
    block->offsetY = static_cast<int16_t>(StreamGetU16(body.data() + 8));
    GetReals(&block->anchor, body.data() + kAnchorAt, 1);
    block->width = -1;
    char text[kLabelTextMax + 1];
    GetPString(text, body.subspan(kLengthAt));
    // Text ends at its first NUL, even if the stored length is greater.
    if (LabelBlockSetText(block, text, static_cast<int32_t>(std::strlen(text))))
        return kStatusOk;
    *block = {};
    return kStatusNoMemory;
}
