// Names are parsed from small templates whose empty placeholder stands for the
// label, so that a kind's decoration (a bar, an arc, a circle sign) wraps the
// name however it is made. Builders make their node parentless and link it to
// the parent only when it is whole, so a failure frees exactly what it made.
#include "core/model/kind_table.h"
#include "core/text/name_layout.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string_view>

#include "core/base/strings.h"
#include "core/base/text.h"
#include "core/geometry/function_plot.h"
#include "core/geometry/iteration.h"
#include "core/geometry/straight.h"
#include "core/model/handles.h"
#include "core/model/kinds.h"
#include "core/model/object.h"
#include "core/model/object_list.h"
#include "core/model/object_query.h"
#include "core/model/sketch.h"
#include "core/text/descriptions.h"
#include "core/text/expr_layout.h"
#include "core/text/labels.h"
#include "core/text/layout_text.h"
#include "core/text/markup.h"
#include "core/values/expr_record.h"
#include "core/values/measurements.h"

int32_t gLayoutNesting = 0;

namespace {

// The first two index kListInterfaceWords, the last two kListScriptTemplates, so a number means
// something only with its own list.
constexpr uint16_t kEntryAnd = 28;
constexpr uint16_t kEntryComma = 19;
constexpr uint16_t kEntryHidden = 112;
constexpr uint16_t kEntryEquals = 106;

// Indexed by the choice of NameTemplateIndex.
constexpr const char* kNameTemplates[] = {
    "<%>",
    "<SO5<%>>",
    "<SO4<%>>",
    "<SO2<%>>",
    "<SO3<%>>",
    "<H<!100><%>>",
    "<H<!102><%>>",
    "<H<%'X2'><T'='><%'1'><(<%'Y2'>>>",
    "<H<T'x='><%'1'><(<T'y'>>>",
    "<H<%'Y2'><T'='><%'1'><(<%'X2'>>>",
    "<H<T'y='><%'1'><(<T'x'>>>",
    "<H<T'r='><%'1'><(<!71>>>",
    "<H<!71><T'='><%'1'><(<T'r'>>>",
};

// Variable names by variable index, and each form's independent and dependent index.
constexpr const char* kVariableTemplates[] = {"<T1xx>", "<T1xy>", "<!71>", "<T1xr>"};
// Row 1 is {1, 0}: its independent variable is template 1 (y) and its dependent one template 0
// (x). VariableName checks the form against 0..3 before it indexes here.
constexpr int32_t kFormVariables[4][2] = {{0, 1}, {1, 0}, {2, 3}, {3, 2}};

// With a parent given, the run is already linked on return and belongs to that tree, so callers
// use the pointer to append text or to test for failure, not to free it. An empty text gives a run
// with no characters set.
LayoutNode* RunOf(const char* text, int32_t length, LayoutNode* parent)
{
    LayoutNode* run = LayNodeNew(kLayText, nullptr, 0);
    if (run && length > 0 && !LayTextSetChars(run, text, length)) {
        LayNodeFree(run);
        return nullptr;
    }
    if (run && parent)
        LayAppendChild(parent, run);
    return run;
}

LayoutNode* RunOf(std::string_view text, LayoutNode* parent)
{
    return RunOf(text.data(), static_cast<int32_t>(text.size()), parent);
}

// Null passes straight through, so a builder can end with Adopt without testing its node first.
LayoutNode* Adopt(LayoutNode* node, LayoutNode* parent)
{
    if (node && parent)
        LayAppendChild(parent, node);
    return node;
}

// Parses a template into a normalized tree linked to parent; the parse status
// goes to *status when asked.
LayoutNode* ParseInto(std::string_view text, LayoutContext* context, LayoutNode* parent, int32_t* status = nullptr)
{
    LayoutNode* node = nullptr;
    int32_t result = LayParseTemplateN(&node, text.data(), text.size(), context);
    if (status)
        *status = result;
    // A warning still leaves a usable tree; only a status above it counts as failure.
    if (result > kLayParseWarning)
        return nullptr;
    return Adopt(LayNodeNormalize(node, nullptr), parent);
}

// Frees a partly built tree and returns null, so that a builder can fail in one statement. Callers
// also pass null when the root itself could not be made, so LayNodeFree has to accept it.
LayoutNode* Fail(LayoutNode* node)
{
    LayNodeFree(node);
    return nullptr;
}

uint16_t ParentCount(const SketchObject* object)
{
    uint16_t count = 0;
    ListCount(object->parents, &count);
    return count;
}

// State 2 leads to the kind marks in NameTemplateIndex, state 4 to the equations of function
// plots; both let a name be put together from the parents.
bool IsDerivedState(int32_t state)
{
    return state == 2 || state == 4;
}

// Whether c is one of the characters of set (never the terminator).
bool OneOf(char c, const char* set)
{
    // strchr also matches the terminating zero of set, so without the first test a zero c would
    // count as a member.
    return c != 0 && std::strchr(set, c);
}

// Gives an index into kNameTemplates, so the numbers below depend on the order of that table; 0 is
// the bare label. Function plots in state 4 are settled first, and any other object not in state 2
// gets 0.
int32_t NameTemplateIndex(const SketchObject* object)
{
    int32_t state = LabelGetState(object);
    if (state == 4 && object->kind == kKindFunctionPlot) {
        // For x as a function of y, template 7 takes the axis names from the second parent with X2
        // and Y2, while an edited given takes 8, which spells x and y as plain letters.
        bool given = ObjIsEditedGiven(object);
        switch (PlotFunctionMode(object)) {
        case kExprFormXofY: return given ? 8 : 7;
        case kExprFormYofX: return given ? 10 : 9;
        case kExprFormRofTheta: return 11;
        case kExprFormThetaOfR: return 12;
        default: return 10;
        }
    }
    if (state != 2)
        return 0;
    if (object->objClass == kClassArc || object->objClass == kClassArcInterior)
        return 1;
    if (object->kind == kKindLine)
        return 2;
    if (object->kind == kKindSegment)
        return 3;
    if (object->kind == kKindRay)
        return 4;
    if (object->objClass == kClassCircle || object->objClass == kClassCircleInterior)
        return 5;
    if (object->objClass == kClassPolygon && object->kind == kKindTriangle)
        return 6;
    return 0;
}

LayoutContext NameContext(SketchObject* object)
{
    return {.fontMap = nullptr, .placeholder = LayLabelPlaceholder, .user = object};
}

// Takes over name: it is linked into the row on success and freed on failure, so the caller must
// use only the returned node.
LayoutNode* KindNamed(SketchObject* object, LayoutNode* name)
{
    int32_t kind = ObjGivenKind(object);
    // Each kind has three entries and kinds count from 1, so kind 5 reads entry 12. A kind of 0 or
    // less falls back to entry 0.
    std::string_view kindName = ListString(kListKindNames, static_cast<uint16_t>(kind > 0 ? 3 * kind - 3 : 0));
    LayoutNode* row = LayNodeNew(kLayRow, nullptr, 0);
    LayoutNode* run = row ? RunOf(kindName, row) : nullptr;
    if (!run || !LayTextAppend(run, " ", 1)) {
        LayNodeFree(name);
        return Fail(row);
    }
    LayAppendChild(row, name);
    return LayNodeNormalize(row, nullptr);
}

// Whether the name is made of the parents' labels rather than the object's own.
bool NameFromParents(SketchObject* object, int32_t* first, int32_t* last)
{
    // The range outputs stay untouched on this exit, which is why callers set them beforehand.
    if (ParentCount(object) == 0 || !IsDerivedState(LabelGetState(object)))
        return false;
    int32_t source = 0;
    LabelNameRange(object, first, last, &source);
    // source is nonzero when several parents make the name, or when a chain of single derived
    // parents leads up to such an object. A derivative counts even with one plain parent, because
    // LayLabelPlaceholder has to add its prime mark.
    return source != 0 || KindIsA(object->kind, kKindDerivative);
}

}  // namespace

LayoutNode* LayBuildLabelText(const char* text, int32_t length, int32_t* subscriptPosition)
{
    int32_t p = subscriptPosition ? *subscriptPosition : -1;
    if (p == -1) {
        // A position of 0 counts as no subscript, so a bracket at the very start is not split off.
        // The answer is stored back either way, -1 included.
        const uint16_t found = LabelSubscriptPosition(text, length);
        p = found ? found : -1;
        if (subscriptPosition)
            *subscriptPosition = p;
    }
    if (p < 0 || p + 2 > length)
        return RunOf(text, length, nullptr);
    LayoutNode* node = LayNodeNew(kLaySubscript, nullptr, 0);
    // For "AB[12]" p is 2 and length 6: the base is the 2 characters "AB", the subscript the 6 - 2
    // - 2 = 2 characters from index 3, "12". The last character is dropped as the closing bracket
    // without being looked at.
    if (!node || !RunOf(text, p, node) || !RunOf(text + p + 1, length - p - 2, node))
        return Fail(node);
    return node;
}

int32_t LayLabelHasDecoration(const SketchObject* object)
{
    // The label state is not consulted, so LayBuildObjectLabel leaves out the kind name for these
    // classes even when NameTemplateIndex adds no mark.
    switch (object->objClass) {
    case kClassStraight:
    case kClassCircle:
    case kClassCircleInterior:
    case kClassArc: return 1;
    case kClassPolygon: return ParentCount(object) == 3;
    default: return 0;
    }
}

LayoutNode* LayObjectLabelLayout(SketchObject* object, LayoutContext* context)
{
    int32_t length = 0;
    const char* text = GetObjectLabel(object, 2, &length);
    int32_t first = 0;
    int32_t last = 0;
    // LayLabelPlaceholder makes the same test on the same object, and the two must agree: here a
    // name from the parents goes to the placeholder, there any other name comes back here. If they
    // differed, the two would call each other without end.
    if (!NameFromParents(object, &first, &last)) {
        int32_t subscript = -1;
        return LayBuildLabelText(text, length, &subscript);
    }
    // The placeholder finds its object through user, so it is switched for this parse and put
    // back, since the caller may be in the middle of a template about another object.
    void* saved = context->user;
    context->user = object;
    LayoutNode* node = ParseInto("<%>", context, nullptr);
    context->user = saved;
    return node;
}

int32_t LayLabelPlaceholder(LayoutNode** out, const char* text, int32_t length, LayoutNode* parent,
                            LayoutContext* context)
{
    // Codes such as X2 or 1 in the equation templates are resolved there; only the empty
    // placeholder goes on below.
    if (length > 0)
        return LayObjectPlaceholder(out, text, length, parent, context);
    *out = nullptr;
    auto* object = static_cast<SketchObject*>(context->user);
    int32_t first = 0;
    int32_t last = 0;
    if (!NameFromParents(object, &first, &last)) {
        *out = Adopt(LayObjectLabelLayout(object, context), parent);
        return *out ? kLayParseOk : kLayParseNoMemory;
    }
    LayoutNode* row = LayNodeNew(kLayRow, nullptr, 0);
    if (!row)
        return kLayParseNoMemory;
    SketchObject* before = nullptr;
    // Null parents and immediate repeats are skipped: parents A, A, B give "AB", while A, B, A
    // gives "ABA". A parent's label may itself be made of its own parents, so the walk can climb
    // several levels.
    for (int32_t i = first; i <= last; ++i) {
        SketchObject* p = ObjParent(object, static_cast<uint16_t>(i));
        if (!p || p == before)
            continue;
        before = p;
        LayoutNode* name = LayObjectLabelLayout(p, context);
        if (!name) {
            LayNodeFree(row);
            return kLayParseNoMemory;
        }
        LayAppendChild(row, name);
    }
    // A derivative named from one parent f becomes f'. The row is not linked to parent yet, so
    // freeing it undoes everything.
    if (KindIsA(object->kind, kKindDerivative) && first == last && !RunOf("'", 1, row)) {
        LayNodeFree(row);
        return kLayParseNoMemory;
    }
    *out = Adopt(LayNodeNormalize(row, nullptr), parent);
    return kLayParseOk;
}

LayoutNode* LayBuildObjectLabel(SketchObject* object, LayoutNode* parent, int32_t withKindName, int32_t nested)
{
    if (!object)
        return nullptr;
    // A tool's given is named by its label whatever its mode.
    bool automatic = KindIsA(object->kind, kKindMeasurement) && MeasData(object) &&
                     MeasData(object)->nameMode == kMeasNameAuto && object->givenIndex == -1;
    // A nested ratio skips MeasGetNameText and is named through its label template below.
    if (automatic && !(nested && object->row == kRowRatio)) {
        // Raised only while the name is built and lowered by the same amount, so whatever level
        // the caller had is kept.
        gLayoutNesting += nested ? 1 : 0;
        LayoutNode* name = MeasGetNameText(object, parent);
        gLayoutNesting -= nested ? 1 : 0;
        return name;
    }
    // The returned text is dropped, so the call counts only for what it does to the object. It
    // stands ahead of NameTemplateIndex, which reads the label state.
    GetObjectLabel(object, 2, nullptr);
    // A fresh context is needed even while another template is being parsed: the object and script
    // callbacks reject the empty placeholder that the name templates rely on.
    LayoutContext context = NameContext(object);
    LayoutNode* name = ParseInto(kNameTemplates[NameTemplateIndex(object)], &context, nullptr);
    // KindNamed owns name from here and frees it on failure, so overwriting the pointer loses
    // nothing.
    if (name && withKindName && !LayLabelHasDecoration(object))
        name = KindNamed(object, name);
    return Adopt(name, parent);
}

// ---- Lists

LayoutNode* LayJoinList(int32_t count, int32_t maxShown, int32_t useAnd, LayListItem item, void* user)
{
    LayoutNode* row = LayNodeNew(kLayRow, nullptr, 0);
    if (!row)
        return nullptr;
    for (int32_t i = 0; i < count; ++i) {
        // Reached only when count is above maxShown. With count 8 and maxShown 6, six items are
        // laid, then the comma and the ellipsis; the loop never gets to the last item, so a cut
        // list has no "and".
        if (i == maxShown) {
            LayoutNode* run = RunOf(ListString(kListInterfaceWords, kEntryComma), row);
            if (!run || !LayTextAppend(run, gEllipsisText.data(), static_cast<int32_t>(gEllipsisText.size())))
                return Fail(row);
            break;
        }
        uint16_t separator = useAnd && i == count - 1 ? kEntryAnd : kEntryComma;
        if (i > 0 && !RunOf(ListString(kListInterfaceWords, separator), row))
            return Fail(row);
        // The callback links its own node into row; its return value serves here only as the
        // success test.
        if (!item(i, user, row))
            return Fail(row);
    }
    return row;
}

LayoutNode* LayPairLayout(SketchObject* from, SketchObject* to, LayoutNode* parent)
{
    LayoutNode* row = LayNodeNew(kLayRow, nullptr, 0);
    // The tests run left to right and each links its piece into row, so their order is the order
    // of the pieces in the layout.
    if (!row || !LayBuildObjectLabel(from, row, 0, 1) || !RunOf(" ", 1, row) ||
        !ParseInto("<!de>", nullptr, row) || !RunOf(" ", 1, row) || !LayBuildObjectLabel(to, row, 0, 1))
        return Fail(row);
    return Adopt(LayNodeNormalize(row, nullptr), parent);
}

namespace {

// What the list items of an object placeholder read.
struct ListSource {
    SketchObject* object;
    int32_t n;       // names per group
    int32_t offset;  // first parent of the names (1 past a depth parameter)
    int32_t group;   // the map of a mapping list
};

SketchObject* NamedParent(const ListSource* source, int32_t k)
{
    // With offset 1, name 0 is parent 1, the one after the depth parameter.
    return ObjParent(source->object, static_cast<uint16_t>(k + source->offset));
}

LayoutNode* ParentNameItem(int32_t i, void* user, LayoutNode* row)
{
    auto* source = static_cast<ListSource*>(user);
    return LayBuildObjectLabel(NamedParent(source, i), row, 0, 1);
}

LayoutNode* ParentPairItem(int32_t i, void* user, LayoutNode* row)
{
    auto* source = static_cast<ListSource*>(user);
    // The two names of a pair lie side by side: item 1 reads parents 2 and 3.
    SketchObject* from = NamedParent(source, 2 * i);
    SketchObject* to = NamedParent(source, 2 * i + 1);
    return from && to ? LayPairLayout(from, to, row) : nullptr;
}

LayoutNode* IterationPairItem(int32_t i, void* user, LayoutNode* row)
{
    auto* source = static_cast<ListSource*>(user);
    // The images follow the block of n pre-images: with n = 2, item 0 pairs name 0 with name 2.
    SketchObject* from = NamedParent(source, i);
    SketchObject* to = NamedParent(source, i + source->n);
    return from && to ? LayPairLayout(from, to, row) : nullptr;
}

LayoutNode* MappedNameItem(int32_t i, void* user, LayoutNode* row)
{
    auto* source = static_cast<ListSource*>(user);
    // The names are n pre-images and then one block of n for each map, so with n = 2 the block of
    // map 1 starts at 2 * (1 + 1) = 4.
    return LayBuildObjectLabel(NamedParent(source, source->n * (source->group + 1) + i), row, 0, 1);
}

LayoutNode* MappingItem(int32_t j, void* user, LayoutNode* row)
{
    // A copy, so that setting group leaves the source shared by the outer list as it was.
    ListSource inner = *static_cast<ListSource*>(user);
    inner.group = j;
    LayoutNode* names = LayJoinList(inner.n, 4, 0, MappedNameItem, &inner);
    // A single name stands without brackets, and a failed list passes through Adopt as null.
    if (!names || inner.n <= 1)
        return Adopt(names, row);
    LayoutNode* brackets = LayNodeNew(kLayBrackets, nullptr, 0);
    if (!brackets)
        return Fail(names);
    LayAppendChild(brackets, names);
    return Adopt(brackets, row);
}

// @1..@5: the list forms of description sentences.
int32_t ListPlaceholder(LayoutNode** out, char which, LayoutNode* parent, SketchObject* object)
{
    // For any other class rule is null and n is 0, so codes 3, 4 and 5 run over no items.
    const IterRuleClassData* rule = object->objClass == kClassIterationRule ? IterRuleData(object) : nullptr;
    ListSource source = {.object = object, .n = rule ? rule->preImageCount : 0,
                         .offset = object->row == kRowIterationRuleWithDepth ? 1 : 0, .group = 0};
    int32_t parents = ParentCount(object);
    LayoutNode* list = nullptr;
    switch (which) {
    // This list names every parent, the depth parameter included, hence the cleared offset.
    case '1': source.offset = 0; list = LayJoinList(parents, 6, 1, ParentNameItem, &source); break;
    // Integer division leaves out an odd last parent: 5 parents give 2 pairs.
    case '2': source.offset = 0; list = LayJoinList(parents / 2, 6, 1, ParentPairItem, &source); break;
    case '3': list = LayJoinList(source.n, 4, 1, IterationPairItem, &source); break;
    case '4': list = LayJoinList(source.n, 4, 1, ParentNameItem, &source); break;
    case '5': {
        // Clamped to the limit passed below, so LayJoinList never reaches its ellipsis: 5 maps
        // show as three, with "and" before the third.
        int32_t maps = rule ? std::min<int32_t>(rule->mapCount, 3) : 0;
        list = LayJoinList(maps, 3, 1, MappingItem, &source);
        break;
    }
    default: return kLayParseSyntax;
    }
    *out = Adopt(list ? LayNodeNormalize(list, nullptr) : nullptr, parent);
    // A list that could not be built gives the syntax status whatever the cause, a missing parent
    // or lack of memory.
    return *out ? kLayParseOk : kLayParseSyntax;
}

// TA: the angle of the parameter block (words 4 and 5, unit index at word 6)
// with its unit word; "Pi" becomes the pi symbol.
int32_t StoredAnglePlaceholder(LayoutNode** out, LayoutNode* parent, const SketchObject* object)
{
    uint16_t words = 0;
    const uint32_t* block = ListEntriesAndCount(object->params, &words);
    if (!block || words <= 7)
        return kLayParseSyntax;
    double angle = 0;
    // The double spans two 32-bit words that need not be aligned for it, so it is copied out
    // rather than read through a cast pointer.
    std::memcpy(&angle, block + 4, sizeof angle);
    auto unit = static_cast<int32_t>(block[6]);
    // The word is read at unit + 11, so unit has to stay below the count less 11.
    if (unit < 0 || unit >= static_cast<int32_t>(gStringLists[kListUnitWords].count) - 11)
        return kLayParseSyntax;
    char text[256];
    TextFormatRadians(text, sizeof text, angle, false);
    std::string_view word = ListString(kListUnitWords, static_cast<uint16_t>(unit + 11));
    TextAppend(text, sizeof text, word.data(), word.size());
    std::string_view all(text);
    // Only the first "Pi" is replaced. In "2Pi rad" it is found at 1, which leaves "2" before it
    // and, from 1 + 2 = 3, " rad" after it.
    size_t pi = all.find("Pi");
    LayoutNode* node = nullptr;
    if (pi == std::string_view::npos) {
        node = RunOf(all, nullptr);
    } else {
        node = LayNodeNew(kLayRow, nullptr, 0);
        std::string_view before = all.substr(0, pi);
        std::string_view after = all.substr(pi + 2);
        // An empty side adds no run. A failure in one piece frees the row with the pieces already
        // linked.
        if (node && ((!before.empty() && !RunOf(before, node)) || !ParseInto("<!70>", nullptr, node) ||
                     (!after.empty() && !RunOf(after, node))))
            node = Fail(node);
        node = node ? LayNodeNormalize(node, nullptr) : nullptr;
    }
    *out = Adopt(node, parent);
    return *out ? kLayParseOk : kLayParseNoMemory;
}

// The axis of a coordinate system that carries x (or y); the x-axis flag
// of the first parent decides.
SketchObject* AxisOf(SketchObject* system, bool x)
{
    SketchObject* first = ObjParent(system, 0);
    if (!first || first->objClass != kClassAxis)
        return nullptr;
    // The first parent's flag settles both axes: when it does not match, the second parent is
    // returned unexamined.
    bool horizontal = ObjClassPart<AxisClassData>(first)->horizontal != 0;
    return horizontal == x ? first : ObjParent(system, 1);
}

int32_t AxisName(LayoutNode** out, LayoutNode* parent, SketchObject* object, bool x)
{
    // Tested before the row, so an edited given is named by the bare letter and needs no axes.
    if (ObjIsEditedGiven(object)) {
        *out = RunOf(x ? "x" : "y", 1, parent);
        return *out ? kLayParseOk : kLayParseNoMemory;
    }
    SketchObject* axis = object->row == kRowCoordSystem ? AxisOf(object, x) : nullptr;
    if (!axis)
        return kLayParseSyntax;
    *out = LayBuildObjectLabel(axis, parent, 0, gLayoutNesting > 0);
    return *out ? kLayParseOk : kLayParseNoMemory;
}

// d, r: a function's or plot's independent or dependent variable.
int32_t VariableName(LayoutNode** out, LayoutNode* parent, SketchObject* object, bool dependent)
{
    int32_t form = 0;
    if (object->kind == kKindFunctionPlot)
        form = PlotFunctionMode(object);
    else if (KindIsA(object->kind, kKindFunction) && object->objClass == kClassCalculation)
        form = CalcData(object)->kind;
    else
        return kLayParseSyntax;
    if (form < 0 || form > 3)
        return kLayParseSyntax;
    // These forms are named after the axes of the second parent. With y as a function of x, the
    // independent variable gives true != false, the x-axis, and the dependent one true != true,
    // the y-axis.
    if (object->kind == kKindFunctionPlot && object->row == kRowFunctionPlot && form <= kExprFormXofY) {
        SketchObject* system = ObjParent(object, 1);
        return system ? AxisName(out, parent, system, (form == kExprFormYofX) != dependent) : kLayParseSyntax;
    }
    int32_t status = kLayParseOk;
    *out = ParseInto(kVariableTemplates[kFormVariables[form][dependent ? 1 : 0]], nullptr, parent, &status);
    return *out ? kLayParseOk : status;
}

int32_t ExpressionOf(LayoutNode** out, LayoutNode* parent, SketchObject* object)
{
    if (object->objClass != kClassCalculation)
        return kLayParseSyntax;
    const CalcClassData* data = CalcData(object);
    *out = LayBuildExprValue(data->kind, object->parents, &data->compiled, nullptr, parent);
    return *out ? kLayParseOk : kLayParseNoMemory;
}

// Digits naming the object (0) or a parent (1..9), after an optional prefix.
int32_t DigitPlaceholder(LayoutNode** out, const char* text, int32_t length, LayoutNode* parent,
                         SketchObject* self)
{
    // Reading text[0] relies on LayObjectPlaceholder having turned away empty codes.
    char prefix = OneOf(text[0], "+LXYdr") ? text[0] : 0;
    if (!prefix && (text[0] < '0' || text[0] > '9'))
        return kLayParseSyntax;
    int32_t start = prefix ? 1 : 0;
    if (start >= length)
        return kLayParseSyntax;
    // Digit 0 is taken by the object itself, so one digit reaches nine parents at most.
    int32_t count = std::min<int32_t>(ParentCount(self), 9);
    bool firstDecides = prefix == 'X' || prefix == 'Y' || prefix == 'd' || prefix == 'r';
    SketchObject* object = nullptr;
    // Each digit read must be in range, but the last one names the object: "12" gives the second
    // parent. With X, Y, d or r the first digit decides and the rest are not looked at.
    for (int32_t i = start; i < length; ++i) {
        int32_t digit = text[i] - '0';
        if (digit < 0 || digit > 9 || digit > count)
            return kLayParseSyntax;
        object = digit == 0 ? self : ObjParent(self, static_cast<uint16_t>(digit - 1));
        if (firstDecides)
            break;
    }
    switch (prefix) {
    case 'X':
    case 'Y': return AxisName(out, parent, object, prefix == 'X');
    case 'd':
    case 'r': return VariableName(out, parent, object, prefix == 'r');
    case '+': return ExpressionOf(out, parent, object);
    default: break;
    }
    *out = LayBuildObjectLabel(object, parent, prefix == 'L', gLayoutNesting > 0);
    return *out ? kLayParseOk : kLayParseNoMemory;
}

}  // namespace

int32_t LayObjectPlaceholder(LayoutNode** out, const char* text, int32_t length, LayoutNode* parent,
                             LayoutContext* context)
{
    *out = nullptr;
    auto* object = static_cast<SketchObject*>(context->user);
    if (length <= 0 || !object)
        return kLayParseSyntax;
    // The rest is parsed with the same context, so codes inside it refer to the same object and go
    // through the same callback. A shorter R code falls to DigitPlaceholder, which refuses it
    // because R is no prefix there.
    if (text[0] == 'R' && length > 3) {
        int32_t status = kLayParseOk;
        *out = ParseInto({text + 1, static_cast<size_t>(length - 1)}, context, parent, &status);
        return status;
    }
    if (text[0] == '@')
        return length == 2 ? ListPlaceholder(out, text[1], parent, object) : kLayParseSyntax;
    if (text[0] == 'T')
        return length == 2 && text[1] == 'A' ? StoredAnglePlaceholder(out, parent, object) : kLayParseSyntax;
    return DigitPlaceholder(out, text, length, parent, object);
}

// ---- Unit suffixes

namespace {

struct UnitPowers {
    int32_t angle, distance;
};

int32_t SketchUnit(bool angle)
{
    // Without a current sketch the first unit, index 0, is used.
    if (!gCurrentSketch)
        return 0;
    return angle ? gCurrentSketch->prefs.angleUnit : gCurrentSketch->prefs.distanceUnit;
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
    // Both powers are nonzero from here. Equal signs give a product, opposite signs a fraction
    // with the positive power on top: a = -1, d = 2 puts the squared distance word over the angle
    // word. LayUnitPlaceholder drops the sign, which the fraction already shows.
    if ((a > 0) == (d > 0))
        return "<H<T' '><%l><!d7><%a>>";
    return d > 0 ? "<H<T' '><S+2</<%l><%a>>>>" : "<H<T' '><S+2</<%a><%l>>>>";
}

}  // namespace

// %A %a the angle unit's word and short word, %L %l the distance unit's;
// a power other than 1 raises the word.
int32_t LayUnitPlaceholder(LayoutNode** out, const char* text, int32_t length, LayoutNode* parent,
                           LayoutContext* context)
{
    *out = nullptr;
    if (length != 1)
        return kLayParseSyntax;
    // Here user is a UnitPowers, not an object as in the name callbacks, so this callback must not
    // be paired with their contexts.
    const auto* powers = static_cast<const UnitPowers*>(context->user);
    char c = text[0];
    bool angle = c == 'A' || c == 'a';
    // Each code has its own group of words and the sketch's unit is added to its start: L with
    // distance unit 2 reads entry 8 + 2 = 10.
    int32_t first = c == 'A' ? 11 : c == 'a' ? 17 : c == 'L' ? 8 : c == 'l' ? 14 : -1;
    if (first < 0)
        return kLayParseSyntax;
    int32_t power = std::abs(angle ? powers->angle : powers->distance);
    std::string_view word = ListString(kListUnitWords, static_cast<uint16_t>(first + SketchUnit(angle)));
    if (power == 1) {
        *out = RunOf(word, parent);
        return *out ? kLayParseOk : kLayParseNoMemory;
    }
    LayoutNode* raised = LayNodeNew(kLaySuperscript, nullptr, 0);
    // An int32_t takes at most 11 characters, so to_chars cannot run out of room.
    char digits[12];
    auto end = std::to_chars(digits, digits + sizeof digits, power).ptr;
    if (!raised || !RunOf(word, raised) || !RunOf(digits, static_cast<int32_t>(end - digits), raised)) {
        LayNodeFree(raised);
        return kLayParseNoMemory;
    }
    *out = Adopt(raised, parent);
    return kLayParseOk;
}

LayoutNode* LayBuildUnitSuffix(int32_t anglePower, int32_t distancePower, LayoutNode* parent, int32_t piFlag)
{
    // Both structs live on the stack, which is enough because the callbacks run only during
    // ParseInto.
    UnitPowers powers = {anglePower, distancePower};
    LayoutContext context = {.fontMap = nullptr, .placeholder = LayUnitPlaceholder, .user = &powers};
    return ParseInto(UnitTemplate(anglePower, distancePower, piFlag), &context, parent);
}

// ---- The script view

namespace {

// The script view's parse context: the object placeholders read base.user.
struct ScriptContext {
    // Must stay the first member: ScriptOf turns a pointer to it back into the whole struct.
    LayoutContext base;
    SketchObject* object;
    int32_t step;
    // The name built by BoldName, owned here until the $ code moves it into the tree.
    LayoutNode* pending;
};

ScriptContext* ScriptOf(LayoutContext* context)
{
    // Valid only for the context made in LayParseScriptTemplate; any other LayoutContext has no
    // fields behind it.
    return reinterpret_cast<ScriptContext*>(context);
}

int32_t Made(LayoutNode** out, LayoutNode* node, int32_t failure = kLayParseNoMemory)
{
    *out = node;
    return node ? kLayParseOk : failure;
}

int32_t StepNumber(LayoutNode** out, LayoutNode* parent, int32_t step)
{
    // Step 0 shows no number; an empty node is made because null would read as failure.
    if (step == 0)
        return Made(out, Adopt(LayNodeNew(kLayEmpty, nullptr, 0), parent));
    char text[16];
    // Only 12 of the 16 bytes are offered, so the ". " copied after the digits still fits. Step 7
    // gives "7. ".
    auto end = std::to_chars(text, text + 12, step).ptr;
    std::memcpy(end, ". ", 2);
    return Made(out, RunOf(text, static_cast<int32_t>(end + 2 - text), parent));
}

// The bold name, in double quotes when the user typed it.
int32_t BoldName(LayoutNode** out, const char* text, int32_t length, LayoutNode* parent, LayoutContext* context)
{
    ScriptContext* script = ScriptOf(context);
    // A lone & means the object's own name; otherwise the rest of the code is itself a template
    // for the name.
    std::string_view nameTemplate = length > 1 ? std::string_view(text + 1, static_cast<size_t>(length - 1)) : "<%0>";
    LayNodeFree(script->pending);
    int32_t status = kLayParseOk;
    // The name is built before the bold template, which reaches it only through its $ code.
    script->pending = ParseInto(nameTemplate, context, nullptr, &status);
    if (!script->pending)
        return status;
    bool typed = LabelGetState(script->object) >= 7;
    std::string_view shown = typed ? "<H<T'\"'><SW2<%$>><T'\"'>>" : "<SW2<%$>>";
    *out = ParseInto(shown, context, parent, &status);
    // Null already when $ took the name; if the parse stopped before that, the tree is still owned
    // here and is freed.
    LayNodeFree(script->pending);
    script->pending = nullptr;
    return *out ? kLayParseOk : status;
}

int32_t DescriptionEscape(LayoutNode** out, char code, LayoutNode* parent, SketchObject* object)
{
    DescContext desc = {.object = object, .piSymbol = 0};
    char text[kDescWorkSize];
    size_t length = DescExpandEscape(code, &desc, sizeof text, text);
    // The reported length is cut to the buffer size, so the run never reads past text.
    return Made(out, RunOf(text, static_cast<int32_t>(std::min(length, sizeof text)), parent));
}

}  // namespace

int32_t LayScriptPlaceholder(LayoutNode** out, const char* text, int32_t length, LayoutNode* parent,
                             LayoutContext* context)
{
    *out = nullptr;
    ScriptContext* script = ScriptOf(context);
    if (length <= 0)
        return kLayParseSyntax;
    char code = text[0];
    if (code == '&')
        return BoldName(out, text, length, parent, context);
    if (code == '^')
        return length == 2 ? DescriptionEscape(out, text[1], parent, script->object) : kLayParseSyntax;
    // Codes outside the script's own set keep the meaning they have in object templates.
    if (!OneOf(code, "#$*="))
        return LayObjectPlaceholder(out, text, length, parent, context);
    if (length != 1)
        return kLayParseSyntax;
    switch (code) {
    case '#': return StepNumber(out, parent, script->step);
    case '$': {
        LayoutNode* pending = script->pending;
        // Cleared as the name is handed over, so it has one owner; a second $ finds nothing and is
        // a syntax error.
        script->pending = nullptr;
        return Made(out, Adopt(pending, parent), kLayParseSyntax);
    }
    case '*':
        if (script->object->visibility != kVisShown)
            return Made(out, RunOf(ListString(kListScriptTemplates, kEntryHidden), parent));
        return Made(out, Adopt(LayNodeNew(kLayEmpty, nullptr, 0), parent));
    default: {
        int32_t status = kLayParseOk;
        *out = ParseInto(ListString(kListScriptTemplates, kEntryEquals), nullptr, parent, &status);
        return *out ? kLayParseOk : status;
    }
    }
}

LayoutNode* LayParseScriptTemplate(int32_t step, SketchObject* object, const char* templateText)
{
    ScriptContext script = {.base = {.fontMap = nullptr, .placeholder = LayScriptPlaceholder, .user = object},
                            .object = object, .step = step, .pending = nullptr};
    // Set and cleared outright rather than counted, so the level is 0 after the call whatever it
    // was before.
    gLayoutNesting = 1;
    LayoutNode* node = ParseInto(templateText, &script.base, nullptr);
    gLayoutNesting = 0;
    // Frees a name still pending when the parse ended early.
    LayNodeFree(script.pending);
    return node;
}

LayoutNode* LayBuildScriptStep(int32_t step, SketchObject* object)
{
    char text[256];
    // The sentence index picks the template, which is copied into a local buffer that outlives the
    // parse.
    GetListString256(kListScriptTemplates, static_cast<uint16_t>(DescSentenceIndex(object, 1)), text);
    return LayParseScriptTemplate(step, object, text);
}
