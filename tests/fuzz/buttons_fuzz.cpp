// Reads fuzzed bytes as an action button: record 2310 and the button's
// parameter block, made into a button over parents of a small sketch, which is
// then pressed, stepped for a few frames, pressed again and deleted.
// Input: byte 0 picks the parents (bits 0..2 their count, bit 3 a point on a
// segment first, bit 4 buttons as parents), byte 1 the record's length and
// byte 2 its section level; then the record, then the parameter block words.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/base/list.h"
#include "core/base/memory.h"
#include "core/base/record_transfer.h"
#include "core/data/startup.h"
#include "core/geometry/point.h"
#include "core/interaction/buttons.h"
#include "core/interaction/motion.h"
#include "core/model/constructions.h"
#include "core/model/motion_tick.h"
#include "core/model/object.h"
#include "core/model/sketch.h"
#include "fake_command_host.h"
#include "fake_draw.h"
#include "fake_editor_platform.h"
#include "fake_host.h"
#include "fake_platform.h"
#include "fake_shell.h"
#include "fake_text.h"

namespace {

// The three choice bytes ahead of the record; shorter inputs are turned away.
constexpr size_t kPrefix = 3;
constexpr int32_t kRowSegment = 2;

// Takes over params: if a parent cannot be appended, both lists are freed here, and after
// CreateObject neither is touched again. Null parents are passed over, so a parent that could not
// be made only shortens the list.
SketchObject* Make(int32_t row, std::vector<SketchObject*> parents, void* extra, ListHandle params)
{
    ListHandle list = 0;
    for (SketchObject* p : parents)
        if (p && !ListAppend(&list, p->handle)) {
            ListFree(&list);
            ListFree(&params);
            return nullptr;
        }
    uint16_t status = 0;
    SketchObject* o = CreateObject(row, extra, list, params, true, false, &status);
    if (o)
        RecomputeObject(o, nullptr, true);
    return o;
}

// Creates a parentless object first and moves it to its place afterwards, as the creation call
// takes no coordinates.
SketchObject* Free(double x, double y)
{
    SketchObject* p = Make(kRowFree, {}, nullptr, 0);
    if (p)
        PointSetPosition(p, x, y, 1, nullptr, false);
    return p;
}

// The record read as the object stream reads it: into the creation record.
bool ReadTemplate(const uint8_t* body, size_t length, int32_t level, ButtonTemplate* t)
{
    // The source side is bounded by the fuzzed length and the destination by the size of the
    // template, so the transfer knows both limits. The section level travels as the source's
    // version. The cast only satisfies the cursor's type; the bytes are the side being read.
    TransferContext c{};
    c.operation = kTransferMove;
    c.advance = true;
    c.source.mode = kTransferStored;
    c.source.cursor = const_cast<uint8_t*>(body);
    c.source.length = static_cast<uint32_t>(length);
    c.source.version = level;
    c.destination.mode = kTransferImage;
    c.destination.cursor = reinterpret_cast<uint8_t*>(t);
    c.destination.length = sizeof *t;
    const StatusCode status = ButtonRecordIO(&c);
    // An unrecognised record needs its own test beside the failures; otherwise a button would be
    // built from a template that was never read.
    return !StatusIsFailure(status) && status != kStatusNotRecognised;
}

// Entries may be null, which Make tolerates. For example, pick 0x0A sets bit 3 and a count of 2: a
// point on the segment, then free points at (20, 50) and (50, 57). The most it returns is 1 + 7 =
// 8 parents.
std::vector<SketchObject*> Parents(uint8_t pick)
{
    std::vector<SketchObject*> parents;
    if (pick & 8) {
        SketchObject* s = Make(kRowSegment, {Free(10, 10), Free(200, 60)}, nullptr, 0);
        parents.push_back(s ? Make(kRowPointOnPath, {s}, nullptr, 0) : nullptr);
    }
    for (int32_t i = 0; i < (pick & 7); ++i) {
        if (pick & 16) {
            ListHandle list = 0;
            SketchObject* p = Free(30 * i, 40);
            if (p)
                ListAppend(&list, p->handle);
            parents.push_back(ButtonCreate(kButtonHide, list, 1, false, false));
        } else {
            parents.push_back(Free(20 + 30 * i, 50 + 7 * i));
        }
    }
    return parents;
}

// The second press comes after five frames, so it can meet a motion or presentation that the first
// one started and that is still going. Motions are stopped last, before the caller frees the
// sketch they act on.
void PressAndRun(SketchObject* button)
{
    ButtonPerform(button);
    for (int32_t i = 0; i < 5; ++i) {
        MotionTick();
        ButtonTickPresentations();
    }
    ButtonPerform(button);
    MotionStopAll(0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Being static, startup runs once per process and its result serves all later inputs.
    static const bool ready = CoreStartup(nullptr, nullptr);
    if (!ready || size < kPrefix)
        return 0;
    // The fakes outlive a single input, so they are reset to let each input give the same result
    // regardless of what ran before it.
    FakePlatformReset();
    FakeEditorReset();
    FakeShellReset();
    FakeTextReset();
    FakeDrawReset();
    FakeCommandHostReset();
    FakeHostScope host;
    // The length byte is capped by what is left. With 43 bytes of input and a length of 24, the
    // record takes 24 of the remaining 40 and the other 16 give 4 parameter words; a length of 200
    // would take all 40 and leave no words.
    const size_t recordLength = std::min<size_t>(data[1], size - kPrefix);
    std::vector<uint8_t> record(data + kPrefix, data + kPrefix + recordLength);
    const uint8_t* words = data + kPrefix + recordLength;
    const size_t wordCount = (size - kPrefix - recordLength) / 4;
    Sketch* previous = nullptr;
    Sketch* sketch = SkCreate(0, nullptr);
    if (!sketch)
        return 0;
    SetCurrentSketch(sketch, &previous);
    sketch->window = {0, 0, 640, 480};
    ButtonTemplate t{};
    if (ReadTemplate(record.data(), record.size(), 1 + data[2] % 4, &t)) {
        ListHandle params = 0;
        // Without words the list stays 0. The same cap of 4096 is applied to the list and to the
        // copy, so the copy cannot outgrow the entries; memcpy is used because the words may start
        // at an odd address.
        if (wordCount && ListNew(static_cast<uint32_t>(std::min<size_t>(wordCount, 4096)),
                                 static_cast<uint32_t>(std::min<size_t>(wordCount, 4096)), &params))
            std::memcpy(ListEntries(params), words, std::min<size_t>(wordCount, 4096) * 4);
        if (SketchObject* button = Make(kRowButton, Parents(data[0]), &t, params))
            PressAndRun(button);
        else
            ButtonInit(nullptr, &t);
    }
    SkFree(sketch);
    SetCurrentSketch(previous, nullptr);
    return 0;
}
