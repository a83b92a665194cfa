#include "core/text/name_layout.h"

#include <charconv>
#include <cstdlib>
#include <string_view>

#include "core/base/strings.h"
#include "core/model/sketch.h"
#include "core/text/labels.h"
#include "core/text/layout_text.h"
#include "core/text/markup.h"

int32_t gLayoutNesting = 0;

LayoutNode* LayBuildObjectLabel(SketchObject* object, LayoutNode* parent, int32_t, int32_t)
{
    int32_t length = 0;
    const char* text = object ? GetObjectLabel(object, 2, &length) : "";
    int32_t subscript = -1;
    LayoutNode* name = LayBuildLabelText(text, length, &subscript);
    if (name && parent)
        LayAppendChild(parent, name);
    return name;
}

static LayoutNode* RunOf(const char* text, int32_t length, LayoutNode* parent)
{
    LayoutNode* run = LayNodeNew(kLayText, parent, 0);
    if (run && length > 0 && !LayTextSetChars(run, text, length)) {
        LayNodeFree(run);
        return nullptr;
    }
    return run;
}

LayoutNode* LayBuildLabelText(const char* text, int32_t length, int32_t* subscriptPosition)
{
    int32_t p = subscriptPosition ? *subscriptPosition : -1;
    if (p < 0 || p + 2 > length)
        return RunOf(text, length, nullptr);
    LayoutNode* node = LayNodeNew(kLaySubscript, nullptr, 0);
    if (!node || !RunOf(text, p, node) || !RunOf(text + p + 1, length - p - 2, node)) {
        LayNodeFree(node);
        return nullptr;
    }
    return node;
}

namespace {

struct UnitPowers {
    int32_t angle, distance;
};

int32_t SketchUnit(bool angle)
{
    if (!gCurrentSketch)
        return 0;
    return angle ? gCurrentSketch->prefs.angleUnit : gCurrentSketch->prefs.distanceUnit;
}

// %A %a the angle unit's word and short word, %L %l the distance unit's;
// a power other than 1 raises the word.
int32_t UnitPlaceholder(LayoutNode** out, const char* text, int32_t length, LayoutNode* parent,
                        LayoutContext* context)
{
    *out = nullptr;
    if (length != 1)
        return kLayParseSyntax;
    const auto* powers = static_cast<const UnitPowers*>(context->user);
    char c = text[0];
    bool angle = c == 'A' || c == 'a';
    int32_t first = c == 'A' ? 11 : c == 'a' ? 17 : c == 'L' ? 8 : c == 'l' ? 14 : -1;
    if (first < 0)
        return kLayParseSyntax;
    int32_t power = std::abs(angle ? powers->angle : powers->distance);
    std::string_view word = ListString(kListUnitWords, static_cast<uint16_t>(first + SketchUnit(angle)));
    LayoutNode* host = power == 1 ? parent : LayNodeNew(kLaySuperscript, parent, 0);
    if (!host && power != 1)
        return kLayParseNoMemory;
    LayoutNode* run = RunOf(word.data(), static_cast<int32_t>(word.size()), host);
    char digits[12];
    auto end = std::to_chars(digits, digits + sizeof digits, power).ptr;
    if (!run || (power != 1 && !RunOf(digits, static_cast<int32_t>(end - digits), host))) {
        LayNodeFree(power == 1 ? run : host);
        return kLayParseNoMemory;
    }
    *out = power == 1 ? run : host;
    return kLayParseOk;
}

const char* UnitTemplate(int32_t a, int32_t d, int32_t piFlag)
{
    if (a == 0 && d == 0)
        return "<0>";
    if (d == 0 && a == 1)
        return SketchUnit(true) != 0 ? "<!b0>" : piFlag ? "<H<!70><%A>>" : "<%A>";
    if (d == 0)
        return "<H<T' '><%a>>";
    if (a == 0)
        return d == 1 ? "<%L>" : "<H<T' '><%l>>";
    if ((a > 0) == (d > 0))
        return "<H<T' '><%l><!d7><%a>>";
    return d > 0 ? "<H<T' '><S+2</<%l><%a>>>>" : "<H<T' '><S+2</<%a><%l>>>>";
}

}  // namespace

LayoutNode* LayBuildUnitSuffix(int32_t anglePower, int32_t distancePower, LayoutNode* parent, int32_t piFlag)
{
    UnitPowers powers = {anglePower, distancePower};
    LayoutContext context = {.fontMap = nullptr, .placeholder = UnitPlaceholder, .user = &powers};
    LayoutNode* suffix = nullptr;
    if (LayParseTemplate(&suffix, UnitTemplate(anglePower, distancePower, piFlag), &context) > kLayParseWarning)
        return nullptr;
    suffix = LayNodeNormalize(suffix, nullptr);
    if (parent)
        LayAppendChild(parent, suffix);
    return suffix;
}
