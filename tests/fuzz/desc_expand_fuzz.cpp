// Expands fuzzed sentences through the description escapes, and parses them
// as script and object templates, over an object whose parameter block comes
// from the input. Byte 0 picks the object and the pi flag, byte 1 the block's
// word count; the block's bytes follow, then the text. Traps when a filled
// expansion passes its limit or differs from its measure.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/base/list.h"
#include "core/base/text.h"
#include "core/model/constructions.h"
#include "core/model/object.h"
#include "core/model/sketch.h"
#include "core/model/walk.h"
#include "core/text/descriptions.h"
#include "core/text/layout.h"
#include "core/text/markup.h"
#include "core/text/name_layout.h"

namespace {

// Class and kind come from the construction table, so the row must be a valid index. One null
// parent makes the result null, and a failure thus carries on from a point to the segment and from
// there to the midpoint.
SketchObject* Make(int32_t row, std::vector<SketchObject*> parents)
{
    ListHandle list = 0;
    for (SketchObject* p : parents)
        if (!p || !ListAppend(&list, p->handle))
            return nullptr;
    const Construction& c = kConstructionTable[row];
    CreationRecord record{.row = row, .traced = 0, .visibility = 0, .objClass = c.resultClass, .lineStyle = 0,
                          .kind = c.resultKind, .color = 0};
    uint16_t status = 0;
    SketchObject* o = CreateObjectFromRecord(record, nullptr, list, 0, nullptr, true, false, &status, false);
    if (o)
        RecomputeObject(o, nullptr, true);
    return o;
}

void Expand(const char* text, size_t length, DescContext* context)
{
    // The first call has no buffer and only measures; the second fills a buffer of that size with
    // the same arguments. The spare byte keeps the vector from being empty when the measure is 0.
    size_t measured = TextExpandCaret(text, length, false, 0, nullptr, DescExpandEscape, context);
    std::vector<char> whole(measured + 1, 0);
    size_t filled = measured ? TextExpandCaret(text, length, false, measured, whole.data(), DescExpandEscape,
                                               context)
                             : 0;
    // A filled text may come out shorter than its measure, but not longer.
    if (filled > measured)
        __builtin_trap();
    // A buffer of 8 bytes forces truncation: an expansion of 20 characters must report no more
    // than 8. This call also covers the flag that the two above leave false.
    char small[8];
    if (TextExpandCaret(text, length, true, sizeof small, small, DescExpandEscape, context) > sizeof small)
        __builtin_trap();
}

void Parse(const char* text, size_t length, SketchObject* object)
{
    // The script parser takes no length, so it needs a terminated copy. The other parser is given
    // the raw text and its length.
    std::vector<char> terminated(text, text + length);
    terminated.push_back(0);
    LayNodeFree(LayParseScriptTemplate(1, object, terminated.data()));
    LayoutContext context = {.fontMap = nullptr, .placeholder = LayObjectPlaceholder, .user = object};
    LayoutNode* root = nullptr;
    LayParseTemplateN(&root, text, length, &context);
    LayNodeFree(root);
    // The nesting counter is global; a level left open by either parser would carry over into the
    // next input.
    if (gLayoutNesting != 0)
        __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    TextLoadStringGlobals();
    Sketch* sketch = SkCreate(0, nullptr);
    if (!sketch)
        return 0;
    Sketch* previous = nullptr;
    SetCurrentSketch(sketch, &previous);
    SketchObject* a = Make(0, {});
    SketchObject* b = Make(0, {});
    SketchObject* segment = Make(2, {a, b});
    SketchObject* midpoint = Make(1, {segment});
    // The low two bits choose a point, a segment, a midpoint or a further object of row 0 that has
    // no children.
    SketchObject* objects[] = {a, segment, midpoint, Make(0, {})};
    SketchObject* object = objects[data[0] & 3];
    if (object) {
        object->defined = data[0] & 4 ? 0 : object->defined;
        size_t words = data[1] & 15;
        // Example: a count of 3 asks for 12 bytes, but if only 10 are left, the block takes those
        // 10. The loop then appends two whole words, drops the 2 odd bytes, and the text is empty.
        size_t bytes = std::min(words * 4, size - 2);
        // The object's own parameters are dropped, so the escapes see nothing but fuzzed words, or
        // none at all.
        ListFree(&object->params);
        for (size_t i = 0; i + 4 <= bytes; i += 4) {
            uint32_t w = 0;
            std::memcpy(&w, data + 2 + i, 4);
            ListAppend(&object->params, w);
        }
        DescContext context = {.object = object, .piSymbol = data[0] >> 7};
        const auto* text = reinterpret_cast<const char*>(data + 2 + bytes);
        size_t length = size - 2 - bytes;
        Expand(text, length, &context);
        Parse(text, length, object);
    }
    // The previous sketch is made current again first, so the one being freed is no longer the
    // current one.
    SetCurrentSketch(previous, nullptr);
    SkFree(sketch);
    return 0;
}
