/*
 * Works out which parents an object's derived name is taken from, and supplies names as text or as
 * a layout run. LabelNameRange gives the span of parents and climbs through single derived parents
 * to learn whether several labels make the name. The typed name puts the kind's word before the
 * label, and a measurement's name becomes a single text run.
 */
#include "core/text/names_pending.h"

#include <cstring>
#include <string_view>

#include "core/base/strings.h"
#include "core/model/kinds.h"
#include "core/model/object.h"
#include "core/model/object_query.h"
#include "core/text/labels.h"
#include "core/text/layout_text.h"

namespace {

constexpr int32_t kRowPolygon = 8;
constexpr uint32_t kRowFirstNotNamed = 0x2000;
constexpr int32_t kKindDerivative = 57;
constexpr int32_t kKindFunctionPlot = 55;

bool IsDerived(int32_t state)
{
    return state == 2 || state == 4;
}

}  // namespace

int32_t LabelNameRange(SketchObject* object, int32_t* first, int32_t* last, int32_t* source)
{
    const Construction& row = ConstructionRow(object->row);
    uint16_t count = 0;
    ListCount(object->parents, &count);
    *first = row.flags & kRowFirstNotNamed ? 1 : 0;
    // These objects take their name from one parent, so the range ends at 0 however many parents
    // they have.
    bool single = row.transformIndex != kTransformNone || KindIsA(object->kind, kKindDerivative) ||
                  object->kind == kKindFunctionPlot;
    *last = single ? 0 : count - 1;
    // A closing vertex that repeats the first is dropped: parents A, B, C, A give the range A to
    // C.
    if (object->row == kRowPolygon)
        while (*last > *first && ListGet(object->parents, static_cast<uint16_t>(*last)) ==
                                     ListGet(object->parents, static_cast<uint16_t>(*first)))
            --*last;
    if (!source)
        return *last;
    if (*last > *first) {
        *source = 1;
        return *last;
    }
    SketchObject* parent = ObjParent(object, static_cast<uint16_t>(*first));
    if (!parent) {
        *source = 0;
        return 0;
    }
    int32_t state = LabelGetState(parent);
    // The climb uses its own range variables, so first and last still describe this object while
    // source reports what was found above.
    if (IsDerived(state) && ObjParent(parent, 0)) {
        int32_t parentFirst = 0;
        int32_t parentLast = 0;
        return LabelNameRange(parent, &parentFirst, &parentLast, source);
    }
    *source = 0;
    return state;
}

int32_t LabelGetTypedName(SketchObject* object, int32_t level, char* buffer, int32_t capacity, bool terminate)
{
    int32_t kind = ObjGivenKind(object);
    std::string_view kindName = ListString(kListKindNames, static_cast<uint16_t>(kind > 0 ? 3 * kind - 3 : 0));
    int32_t length = 0;
    const char* label = GetObjectLabel(object, level, &length);
    // Computed from the full lengths, so the result also tells how much room is needed when buffer
    // is null or too small. "Point" and "A" give 5 + 1 + 1 = 7, or 8 with the terminator.
    auto total = static_cast<int32_t>(kindName.size()) + 1 + length;
    if (buffer && capacity > 0) {
        size_t room = static_cast<size_t>(terminate ? capacity - 1 : capacity);
        size_t at = 0;
        auto put = [&](const char* text, size_t n) {
            // Clips to the space left, so a long name is cut instead of overrunning the buffer.
            n = n < room - at ? n : room - at;
            std::memcpy(buffer + at, text, n);
            at += n;
        };
        put(kindName.data(), kindName.size());
        put(" ", 1);
        put(label, static_cast<size_t>(length));
        if (terminate)
            buffer[at] = 0;
    }
    return terminate ? total + 1 : total;
}

LayoutNode* MeasGetNameText(SketchObject* object, LayoutNode* parent)
{
    int32_t length = 0;
    const char* label = GetObjectLabel(object, 6, &length);
    LayoutNode* run = LayNodeNew(kLayText, nullptr, 0);
    if (run && length > 0 && !LayTextSetChars(run, label, length)) {
        LayNodeFree(run);
        return nullptr;
    }
    // Linked only once its text is set, so a failure leaves parent unchanged.
    if (run && parent)
        LayAppendChild(parent, run);
    return run;
}

int32_t ExprWriteText(SketchObject*, int32_t size, char* buffer, bool)
{
    if (buffer && size > 0)
        buffer[0] = 0;
    return 1;
}

int32_t ButtonGetOptions(const SketchObject*)
{
    return 0;
}
