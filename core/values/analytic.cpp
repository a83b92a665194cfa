// Analytic measures: the numbers of each construction, the form table and the
// text built from its templates.
//
// Nodes are kept in a local array of kAnalyticSlotCount pointers while a text
// is built or refreshed and copied into the value-slot list afterwards, so a
// list pool that moves, or that is not aligned for pointers, never holds a
// live reference.
#include "core/values/analytic.h"

#include <array>
#include <cmath>
#include <cstring>
#include <iterator>

#include "core/base/list.h"
#include "core/base/strings.h"
#include "core/model/units.h"
#include "core/geometry/axis.h"
#include "core/geometry/circle.h"
#include "core/geometry/coord_system.h"
#include "core/geometry/point.h"
#include "core/geometry/straight.h"
#include "core/model/object.h"
#include "core/model/object_query.h"
#include "core/model/sketch.h"
#include "core/text/text_style.h"
#include "core/text/layout.h"
#include "core/text/layout_symbol.h"
#include "core/text/markup.h"
#include "core/text/name_layout.h"
#include "core/text/text_objects.h"
#include "core/text/value_format.h"
#include "core/model/constructions.h"

static constexpr uint32_t kListTemplates = 6;
// Kind of a value the form does not show. Its slot is 0, so UpdateSlots skips it and the kind
// never reaches ValueTextFormat.
static constexpr int8_t kHidden = 4;

enum : int32_t {
    kFormCoordinates = 0,
    kFormPolar = 1,
    kFormSlope = 2,
    kFormVertical = 3,
    kFormHorizontal = 4,
    kFormCircle = 5,
    kFormCircleOnY = 6,
    kFormCircleOnX = 7,
    kFormCircleAtOrigin = 8,
    kFormEllipse = 9,
};

// Slot of placeholder letter n (0 for %a).
static constexpr int8_t SlotOf(char letter)
{
    // Each letter owns three slots (number, exponent choice, exponent digits) after slot 0, which
    // holds the choice of forms: a is 1, b is 4, l is 34.
    return static_cast<int8_t>(3 * (letter - 'a') + 1);
}

// Indexed by the form values above. Forms that can turn into one another stand together as a
// group, with alternatives counting up from 1: slope 1, vertical 2, horizontal 3. Within a group
// no letter repeats, so each form keeps its own nodes in the shared slot array.
constexpr AnalyticForm kAnalyticForms[kAnalyticFormCount] = {
    {17, {0, 0, kHidden, kHidden}, 1, {SlotOf('a'), SlotOf('b'), 0, 0}},
    {18, {0, 0, kHidden, kHidden}, 1, {SlotOf('a'), SlotOf('b'), 0, 0}},
    {19, {2, 1, kHidden, kHidden}, 1, {SlotOf('a'), SlotOf('b'), 0, 0}},
    {20, {0, kHidden, kHidden, kHidden}, 2, {SlotOf('c'), 0, 0, 0}},
    {21, {kHidden, 0, kHidden, kHidden}, 3, {0, SlotOf('d'), 0, 0}},
    {22, {1, 1, 0, kHidden}, 1, {SlotOf('a'), SlotOf('b'), SlotOf('c'), 0}},
    {23, {kHidden, 1, 0, kHidden}, 2, {0, SlotOf('d'), SlotOf('e'), 0}},
    {24, {1, kHidden, 0, kHidden}, 3, {SlotOf('f'), 0, SlotOf('g'), 0}},
    {25, {kHidden, kHidden, 0, kHidden}, 4, {0, 0, SlotOf('h'), 0}},
    {26, {1, 1, 0, 0}, 5, {SlotOf('i'), SlotOf('j'), SlotOf('k'), SlotOf('l')}},
};

static constexpr bool FormsValid()
{
    for (const AnalyticForm& f : kAnalyticForms) {
        for (int8_t slot : f.slots)
            if (slot != 0 && (slot % 3 != 1 || slot + 2 >= kAnalyticSlotCount))
                return false;
        if (f.alternative < 1)
            return false;
    }
    return kAnalyticForms[0].alternative == 1 && SlotOf('l') + 2 == kAnalyticSlotCount - 1;
}
static_assert(std::size(kAnalyticForms) == kAnalyticFormCount);
static_assert(FormsValid(), "value slots fit the slot array and groups start at alternative 1");

using SlotArray = std::array<LayoutNode*, kAnalyticSlotCount>;

// Walks forward while the alternatives rise, then counts back. For form 3 (alternative 2) the end
// is form 4 (alternative 3), as form 5 starts again at 1, and the first is 4 - 3 + 1 = 2.
void AnalyticFormGroup(int32_t form, int32_t* first, int32_t* last)
{
    int32_t end = form;
    while (end + 1 < kAnalyticFormCount && kAnalyticForms[end + 1].alternative > kAnalyticForms[end].alternative)
        ++end;
    *last = end;
    *first = end - kAnalyticForms[end].alternative + 1;
}

// Moves to the system's origin and divides by its units; y is turned over, as it grows downward in
// the sketch. With the origin at (100, 100) and units of 50, (200, 50) becomes (2, 1).
void AnalyticGraphPoint(const SketchObject* system, double x, double y, double* gx, double* gy)
{
    const CoordSystemClassData* cs = CoordData(system);
    *gx = (x - cs->origin.x) / cs->xUnit;
    // Not -(y - oy): on the x axis that is -0, whose angle is -180 degrees.
    *gy = (cs->origin.y - y) / cs->yUnit;
}

// ----- The value-slot list

static void LoadSlots(const SketchObject* text, SlotArray* slots)
{
    slots->fill(nullptr);
    ListHandle list = TextData(text)->valueSlots;
    uint16_t count = 0;
    // List entries are 4-byte words. A missing or short list leaves all slots null, and a null
    // slot 0 is how callers know that no text is built.
    if (!list || ListCount(list, &count) == 0 || 4u * count < sizeof *slots)
        return;
    std::memcpy(slots->data(), ListEntries(list), sizeof *slots);
}

// False when the list cannot hold every entry.
static bool StoreSlots(SketchObject* text, const SlotArray& slots)
{
    ListHandle list = TextData(text)->valueSlots;
    uint16_t count = 0;
    if (!list || ListCount(list, &count) == 0 || 4u * count < sizeof slots)
        return false;
    std::memcpy(ListEntries(list), slots.data(), sizeof slots);
    return true;
}

// Gives the list room for every entry, keeping none of the old ones.
static bool EnsureSlotList(SketchObject* text)
{
    TextClassData* data = TextData(text);
    uint16_t count = 0;
    if (data->valueSlots && ListCount(data->valueSlots, &count) > 0 && 4u * count >= sizeof(SlotArray))
        return true;
    constexpr uint32_t words = sizeof(SlotArray) / 4;
    // The new list is made and cleared before the old one goes, so a failure keeps the old. With
    // 8-byte pointers the 37 slots take 74 words.
    ListHandle list = 0;
    if (!ListNew(words, words, &list))
        return false;
    std::memset(ListEntries(list), 0, sizeof(SlotArray));
    ListFree(&data->valueSlots);
    data->valueSlots = list;
    return true;
}

static intptr_t UnitEntry(const SlotArray& slots)
{
    // This entry is a number kept in a pointer's place and must not be used as a node.
    return reinterpret_cast<intptr_t>(slots[kAnalyticUnitEntry]);
}

// ----- Building and refreshing

static void UpdateSlots(const AnalyticValues& values, const SlotArray& shown, SlotArray* slots)
{
    const AnalyticForm& form = kAnalyticForms[values.form];
    LayoutNode* choice = shown[0];
    *slots = shown;
    LayChoiceSelect(choice, form.alternative);
    // Only the chosen form's values are written; the others keep their old text until they are
    // chosen. ValueTextFormat may add exponent nodes to the slots, so the caller has to store the
    // array again.
    for (int32_t i = 0; i < 4; ++i)
        if (form.slots[i] != 0)
            ValueTextFormat(*slots, static_cast<size_t>(form.slots[i]), values.values[i], values.precisions[i],
                            form.kinds[i]);
    LayChoiceRefresh(choice, form.alternative);
}

void AnalyticUpdateValues(const AnalyticValues& values)
{
    SlotArray loaded, slots;
    LoadSlots(values.text, &loaded);
    if (!loaded[0])
        return;
    UpdateSlots(values, loaded, &slots);
    StoreSlots(values.text, slots);
}

namespace {

struct PlaceholderState {
    const AnalyticValues* values;
    std::span<LayoutNode*> slots;
};

}  // namespace

static SketchObject* AxisOf(const SketchObject* system, bool horizontal)
{
    for (uint16_t i = 0; i < 2; ++i) {
        SketchObject* axis = ObjParent(system, i);
        if (axis && (AxisData(axis)->horizontal != 0) == horizontal)
            return axis;
    }
    return nullptr;
}

static int32_t Built(LayoutNode** out, LayoutNode* node)
{
    *out = node;
    return node ? kLayParseOk : kLayParseNoMemory;
}

// Handles the placeholders of the form templates. The letters a to l make empty text runs that
// UpdateSlots fills later; the capital letters are filled in at once, with the labels of the
// measured object and the axes or the unit suffix. Other letters, or longer text, are syntax
// errors.
int32_t AnalyticPlaceholder(LayoutNode** out, const char* text, int32_t length, LayoutNode* parent,
                            LayoutContext* context)
{
    *out = nullptr;
    auto* state = static_cast<PlaceholderState*>(context->user);
    if (length != 1)
        return kLayParseSyntax;
    const char c = text[0];
    if (c >= 'a' && c <= 'l') {
        const int32_t made = ValueTextSlot(state->slots, static_cast<size_t>(SlotOf(c)), parent, out);
        return made ? kLayParseOk : kLayParseNoMemory;
    }
    switch (c) {
    case 'A':
        return Built(out, LayBuildObjectLabel(state->values->measured, parent, 0, 0));
    case 'X':
    case 'Y':
        return Built(out, LayBuildObjectLabel(AxisOf(state->values->system, c == 'X'), parent, 0, 0));
    case 'U':
        // The suffix is fixed in the text, so its unit is noted for AnalyticCompute to tell when
        // the text must be built again.
        state->slots[kAnalyticUnitEntry] =
            reinterpret_cast<LayoutNode*>(static_cast<intptr_t>(gCurrentSketch->prefs.angleUnit));
        return Built(out, LayBuildUnitSuffix(1, 0, parent, 1));
    default:
        return kLayParseSyntax;
    }
}

LayoutNode* AnalyticBuildTemplate(const AnalyticValues& values, uint16_t templateEntry, std::span<LayoutNode*> slots)
{
    PlaceholderState state = {.values = &values, .slots = slots};
    LayoutContext context = {.fontMap = nullptr, .placeholder = AnalyticPlaceholder, .user = &state};
    const std::string_view markup = ListString(kListTemplates, templateEntry);
    LayoutNode* root = nullptr;
    if (LayParseTemplateN(&root, markup.data(), markup.size(), &context) > kLayParseWarning)
        return nullptr;
    return root;
}

// The alternatives of the group in order; false when one cannot be made.
static bool AppendGroup(const AnalyticValues& values, LayoutNode* choice, SlotArray* slots)
{
    int32_t first = 0, last = 0;
    AnalyticFormGroup(values.form, &first, &last);
    // The whole group is built, not just the present form, so a line that turns vertical only
    // needs another alternative selected.
    for (int32_t f = first; f <= last; ++f) {
        LayoutNode* alternative = AnalyticBuildTemplate(values, kAnalyticForms[f].templateEntry, *slots);
        if (!alternative)
            return false;
        // Until it is appended the alternative belongs to this function; afterwards it goes with
        // the choice, which AnalyticBuildText frees on failure.
        if (!LayChoiceAppend(choice, alternative)) {
            LayNodeFree(alternative);
            return false;
        }
    }
    return true;
}

LayoutNode* AnalyticBuildText(const AnalyticValues& values)
{
    SketchObject* text = values.text;
    TextClassData* data = TextData(text);
    if (!EnsureSlotList(text))
        return nullptr;
    LayoutNode* choice = LayNodeNew(kLayChoice, nullptr, 0);
    if (!choice)
        return nullptr;
    // AnalyticCompute does nothing while this is set, so a recalculation cannot touch half-built
    // nodes; both ways out must clear it.
    data->rebuilding = 1;
    CaptionResetValueRefs(text);
    SlotArray slots{};
    if (!AppendGroup(values, choice, &slots)) {
        LayNodeFree(choice);
        CaptionResetValueRefs(text);
        data->rebuilding = 0;
        return nullptr;
    }
    slots[0] = choice;
    // The old text is freed only now, when the new one is complete, so a failed build leaves it in
    // place.
    LayNodeFree(data->root);
    data->root = choice;
    SlotArray updated;
    UpdateSlots(values, slots, &updated);
    StoreSlots(text, updated);
    data->rebuilding = 0;
    return choice;
}

// ----- The numbers

static void ComputePoint(AnalyticValues* v, bool polar)
{
    const RealPoint p = PointPosition(v->measured);
    double gx = 0, gy = 0;
    AnalyticGraphPoint(v->system, p.x, p.y, &gx, &gy);
    v->form = polar ? kFormPolar : kFormCoordinates;
    if (!polar) {
        v->values[0] = gx;
        v->values[1] = gy;
        return;
    }
    const double r = std::sqrt(gx * gx + gy * gy);
    // At the origin the angle has no meaning and stays 0.
    double theta = 0;
    if (r != 0) {
        theta = UnitsAngleFromRadians(std::atan2(gy, gx), true);
        // In radians the value is given in multiples of pi: a quarter turn shows as 0.5.
        if (gCurrentSketch->prefs.angleUnit == kUnitRadians)
            theta /= kPi;
        v->precisions[1] = gCurrentSketch->prefs.precisions[1];
    }
    v->values[0] = r;
    v->values[1] = theta;
}

static void ComputeLine(AnalyticValues* v)
{
    StraightParams line{};
    int32_t kind = 0;
    bool degenerated = false;
    GeomStraightParams(v->measured, &line, &kind, &degenerated);
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    // Both points are converted first, so the slope counts in graph units even when the axes
    // differ.
    AnalyticGraphPoint(v->system, line.x1, line.y1, &x1, &y1);
    AnalyticGraphPoint(v->system, line.x2, line.y2, &x2, &y2);
    const double dx = x2 - x1;
    if (dx == 0) {
        v->values[0] = x1;
        v->form = kFormVertical;
        return;
    }
    // Through (1, 3) and (3, 7): m = 4 / 2 = 2 and b = 7 - 2 * 3 = 1. With m = 0 the horizontal
    // form shows b alone, from values[1].
    const double m = (y2 - y1) / dx;
    const double b = y2 - m * x2;
    v->values[0] = m;
    v->values[1] = b;
    v->form = m != 0 ? kFormSlope : kFormHorizontal;
}

static void ComputeCircle(AnalyticValues* v)
{
    CircleParams circle{};
    GeomCircleParams(v->measured, &circle);
    const CoordSystemClassData* cs = CoordData(v->system);
    double h = 0, k = 0;
    AnalyticGraphPoint(v->system, circle.centre.x, circle.centre.y, &h, &k);
    // The equation subtracts the centre, so its terms are the negated coordinates: a centre at x =
    // 3 gives the term -3.
    v->values[0] = -h;
    v->values[1] = -k;
    v->values[2] = circle.radius / cs->xUnit;
    // With unequal units the circle is an ellipse in graph coordinates, with a half-axis for each
    // direction.
    if (cs->xUnit != cs->yUnit) {
        v->values[3] = circle.radius / cs->yUnit;
        v->form = kFormEllipse;
        return;
    }
    // A coordinate of 0 drops its term: a centre on the y axis has h = 0 and takes kFormCircleOnY.
    const bool offX = v->values[0] != 0, offY = v->values[1] != 0;
    v->form = offX && offY ? kFormCircle : offY ? kFormCircleOnY : offX ? kFormCircleOnX : kFormCircleAtOrigin;
}

int32_t AnalyticCompute(SketchObject* text, std::span<const uint32_t> parents)
{
    TextClassData* data = TextData(text);
    if (data->rebuilding || ObjCanSkipText(text))
        return 0;
    AnalyticValues v{};
    v.text = text;
    v.measured = ObjParentAt(parents, 0);
    v.system = ObjParentAt(parents, 1);
    if (!v.measured || !v.system)
        return 0;
    const int32_t precision = gCurrentSketch->prefs.precisions[2];
    for (int32_t& p : v.precisions)
        p = precision;
    switch (text->row) {
    case kRowCoordinates:
    case kRowPolar:
        ComputePoint(&v, text->row == kRowPolar);
        break;
    case kRowLineEquation:
        ComputeLine(&v);
        break;
    case kRowCircleEquation:
        ComputeCircle(&v);
        break;
    default:
        return 0;
    }
    SlotArray slots;
    LoadSlots(text, &slots);
    // A polar text whose unit changed is rebuilt, like one not yet built; any other is refreshed
    // in place, which keeps its nodes.
    const bool staleUnit =
        text->row == kRowPolar && UnitEntry(slots) != gCurrentSketch->prefs.angleUnit;
    if (slots[0] && !staleUnit)
        AnalyticUpdateValues(v);
    else
        AnalyticBuildText(v);
    ObjRelayoutText(text, true);
    return 0;
}
