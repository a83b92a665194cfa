// Measurement captions: the layout built from the caption template, its
// refresh after a recompute, the name as other texts quote it, the bounds of
// value texts and the value interface of classes 7 and 11.
//
// The slots point into the layout, which owns the nodes. The caption is not
// normalised once built: normalising merges neighbouring runs and rows and
// would free nodes the slots hold.
#include <algorithm>
#include <array>
#include <iterator>
#include <span>
#include <string_view>

#include "core/base/strings.h"
#include "core/model/classes.h"
#include "core/base/string_lists.h"
#include "core/model/object.h"
#include "core/model/sketch.h"
#include "core/text/text_style.h"
#include "core/text/labels.h"
#include "core/text/layout.h"
#include "core/text/layout_symbol.h"
#include "core/text/layout_text.h"
#include "core/text/markup.h"
#include "core/text/name_layout.h"
#include "core/text/value_format.h"
#include "core/text/value_interface.h"
#include "core/values/measurements.h"

// These templates nest through MeasCaptionPlaceholder. The caption asks for N and C; C parses one
// of the two choice templates, which ask for =, V and perhaps u; and u parses the unit choice,
// which asks for U.
static constexpr char kCaptionTemplate[] = "<H<%N><%1xC>>";
static constexpr char kCaptionChoice[] = "<?1<H<%=><%V>>>";
static constexpr char kCaptionChoiceWithUnit[] = "<?1<H<%=><%V><%u>>>";
static constexpr char kUnitChoice[] = "<?1<%U>>";
static constexpr char kNameTemplate[] = "<%N>";
static constexpr char kEqualsText[] = " = ";
static constexpr char kDerivedNamePrefix[] = "m ";
static constexpr uint16_t kUndefinedEntry = 1;
static constexpr int32_t kLabelStateDerived = 2;
static constexpr int32_t kLabelLevelValueOnly = 6;
static constexpr int32_t kLabelLevelNamed = 2;  // names inside texts
static constexpr int32_t kLabelLevelPart = 3;
static constexpr int32_t kAngleRadians = 0;
// Turns radians into multiples of pi: 1.5707963 becomes 0.5.
static constexpr double kOneOverPi = 0.31830988618378997;

static ValueSlots SlotsOf(MeasClassData* m)
{
    // Refers to the object's own slot array, so text changes made through the view reach the nodes
    // of its current layout.
    return {m->slots, std::size(m->slots)};
}

static bool IsToolGiven(const SketchObject* object)
{
    // An index of -1 means that the object is not a given of a tool.
    return object->givenIndex != -1;
}

// The name mode that builds the name: a tool's given is named by its label.
static int32_t NameModeOf(const SketchObject* object)
{
    return IsToolGiven(object) ? kMeasNameLabel : MeasData(object)->nameMode;
}

static bool HasUnit(const SketchObject* object)
{
    int32_t distance = 0, angle = 0, unitless = 0;
    MeasUnitDims(object, &distance, &angle, &unitless);
    // The unitless flag overrides both dimensions.
    return !unitless && (distance != 0 || angle != 0);
}

static LayoutContext CaptionContext(SketchObject* object)
{
    // The object travels in the user field, and MeasCaptionPlaceholder casts it back.
    return {.fontMap = nullptr, .placeholder = MeasCaptionPlaceholder, .user = object};
}

static int32_t Linked(LayoutNode** out, LayoutNode* node, LayoutNode* parent)
{
    *out = node;
    if (!node)
        return kLayParseNoMemory;
    // Nodes created with a parent are already attached, while clones and parsed trees are not. The
    // test lets both kinds pass through here without being appended twice.
    if (parent && node->parent != parent)
        LayAppendChild(parent, node);
    return kLayParseOk;
}

// A template parsed with the caption callback, appended to parent.
static int32_t ParseInto(LayoutNode** out, std::string_view text, LayoutNode* parent, LayoutContext* context)
{
    *out = nullptr;
    LayoutNode* node = nullptr;
    int32_t status = LayParseTemplateN(&node, text.data(), text.size(), context);
    // A warning still counts as success and is handed on, unless attaching the node fails.
    if (status > kLayParseWarning)
        return status;
    int32_t linked = Linked(out, node, parent);
    return linked == kLayParseOk ? status : linked;
}

static LayoutNode* TextNode(std::string_view text, LayoutNode* parent)
{
    LayoutNode* run = LayNodeNew(kLayText, parent, 0);
    // Empty text leaves an empty run. If setting the characters fails, the run is freed here, so
    // the caller has nothing to clean up.
    if (run && !text.empty() && !LayTextSetChars(run, text.data(), static_cast<int32_t>(text.size()))) {
        LayNodeFree(run);
        return nullptr;
    }
    return run;
}

// The automatic name: the template of the template index, empty for an index
// that is no entry of the list.
static int32_t AutomaticName(LayoutNode** out, SketchObject* object, LayoutNode* parent, LayoutContext* context)
{
    const uint16_t index = MeasData(object)->templateIndex;
    if (index >= gStringLists[kListMeasureTemplates].count)
        return Linked(out, LayNodeNew(kLayEmpty, parent, 0), parent);
    return ParseInto(out, ListString(kListMeasureTemplates, index), parent, context);
}

static int32_t NamePlaceholder(LayoutNode** out, SketchObject* object, LayoutNode* parent, LayoutContext* context)
{
    const MeasClassData* m = MeasData(object);
    switch (NameModeOf(object)) {
    case kMeasNameAuto:
        return AutomaticName(out, object, parent, context);
    case kMeasNameValueOnly:
        return Linked(out, LayNodeNew(kLayEmpty, parent, 0), parent);
    case kMeasNameCustom: {
        LayoutNode* copy = nullptr;
        // A missing custom name gives an empty node rather than an error. An existing one is
        // cloned, because the layout owns its nodes and frees them on a rebuild, while the custom
        // name has to outlast it.
        if (!m->customName)
            return Linked(out, LayNodeNew(kLayEmpty, parent, 0), parent);
        if (LayNodeClone(m->customName, &copy) > kLayParseWarning)
            return kLayParseNoMemory;
        return Linked(out, copy, parent);
    }
    case kMeasNameLabel:
        return Linked(out, LayBuildObjectLabel(object, parent, 0, 0), parent);
    default:
        return kLayParseSyntax;
    }
}

// "M" and a parent digit: the parent's name, after "m " when that name is
// made from the parent's own parents. The name is made first, so that the
// prefix does not depend on whether it was asked for before.
static int32_t ParentNamePlaceholder(LayoutNode** out, const char* digit, LayoutNode* parent,
                                     LayoutContext* context)
{
    *out = nullptr;
    // Digits count from 1 and parent indexes from 0, so M2 names the parent at index 1. A digit
    // outside 1 to 9 yields no parent and goes to the general placeholder.
    const int32_t n = *digit - '0';
    SketchObject* named = n >= 1 && n <= 9 ? ObjParent(static_cast<SketchObject*>(context->user),
                                                        static_cast<uint16_t>(n - 1))
                                           : nullptr;
    if (named)
        GetObjectLabel(named, kLabelLevelNamed, nullptr);
    if (!named || LabelGetState(named) != kLabelStateDerived)
        return LayObjectPlaceholder(out, digit, 1, parent, context);
    // The row is built unattached, so a failure can free it whole without touching the caller's
    // tree. The prefix is added before the name because children appear in the order they are
    // appended.
    LayoutNode* row = LayNodeNew(kLayRow, nullptr, 0);
    LayoutNode* name = nullptr;
    int32_t status = row && TextNode(kDerivedNamePrefix, row) ? LayObjectPlaceholder(&name, digit, 1, row, context)
                                                              : kLayParseNoMemory;
    if (status > kLayParseWarning) {
        LayNodeFree(row);
        return status;
    }
    int32_t linked = Linked(out, row, parent);
    return linked == kLayParseOk ? status : linked;
}

// Stores a node the caption keeps; a tool's given keeps none.
static void KeepSlot(SketchObject* object, int32_t slot, LayoutNode* node)
{
    if (!IsToolGiven(object))
        MeasData(object)->slots[slot] = node;
}

// Called by the template parser for each placeholder, and again from within for the templates that
// N, C and u parse in turn. Besides returning nodes, it records them in the object's slots, so
// parsing a template with this callback changes the object. Anyone who parses for another purpose
// has to save and restore the slots concerned, as MeasGetNameText does.
int32_t MeasCaptionPlaceholder(LayoutNode** out, const char* text, int32_t length, LayoutNode* parent,
                               LayoutContext* context)
{
    *out = nullptr;
    auto* object = static_cast<SketchObject*>(context->user);
    MeasClassData* m = MeasData(object);
    if (!m || length <= 0)
        return kLayParseSyntax;
    if (text[0] == 'M')
        return length == 2 ? ParentNamePlaceholder(out, text + 1, parent, context) : kLayParseSyntax;
    if (length != 1)
        return LayObjectPlaceholder(out, text, length, parent, context);
    int32_t status = kLayParseOk;
    switch (text[0]) {
    case 'N':
        status = NamePlaceholder(out, object, parent, context);
        // Stored even when the name failed and out is null; MeasRebuildLayout puts the old slots
        // back in that case.
        KeepSlot(object, kMeasSlotName, *out);
        return status;
    case 'C':
        status = ParseInto(out, HasUnit(object) ? kCaptionChoiceWithUnit : kCaptionChoice, parent, context);
        KeepSlot(object, kMeasSlotCaption, *out);
        return status;
    case '=':
        // With no name in front, the equals sign would stand alone, so it is replaced by an empty
        // node.
        if (NameModeOf(object) == kMeasNameValueOnly)
            return Linked(out, LayNodeNew(kLayEmpty, parent, 0), parent);
        return Linked(out, TextNode(kEqualsText, parent), parent);
    case 'V':
        // A tool's given passes an empty slot view, so its value node is not kept. Success is
        // judged by the node alone.
        ValueTextSlot(IsToolGiven(object) ? ValueSlots{} : SlotsOf(m), kMeasSlotValue, parent, out);
        return *out ? kLayParseOk : kLayParseNoMemory;
    case 'u':
        status = ParseInto(out, kUnitChoice, parent, context);
        KeepSlot(object, kMeasSlotUnit, *out);
        return status;
    case 'U': {
        int32_t distance = 0, angle = 0, unitless = 0;
        MeasUnitDims(object, &distance, &angle, &unitless);
        // Dimensions are read again at this point, so the suffix follows the current dimensions of
        // the measurement and not those seen when the template was chosen.
        return Linked(out, LayBuildUnitSuffix(angle, distance, parent, 1), parent);
    }
    default:
        return LayObjectPlaceholder(out, text, length, parent, context);
    }
}

// Builds a new caption tree and swaps it in. Needs a current sketch, which MeasRefreshText checks
// before calling.
int32_t MeasRebuildLayout(SketchObject* object)
{
    MeasClassData* m = MeasData(object);
    if (!m)
        return kLayParseSyntax;
    // Parsing overwrites the slots while the old tree is still in place. If it fails, the saved
    // pointers go back, so the slots again match the tree that stays.
    std::array<LayoutNode*, kMeasSlotCount> kept;
    std::copy(std::begin(m->slots), std::end(m->slots), kept.begin());
    m->text.rebuilding = 1;
    CaptionResetValueRefs(object);
    LayoutNode* root = nullptr;
    LayoutContext context = CaptionContext(object);
    const int32_t status = LayParseTemplate(&root, kCaptionTemplate, &context);
    if (status > kLayParseWarning) {
        std::copy(kept.begin(), kept.end(), std::begin(m->slots));
        m->text.rebuilding = 0;
        return status;
    }
    // The old tree is freed only after the new one has been parsed, so a failure leaves the
    // previous caption on show.
    LayNodeFree(m->text.root);
    m->text.root = root;
    // Remembers the units this layout was built for; UnitsChanged compares against them later.
    m->layoutDistanceUnit = gCurrentSketch->prefs.distanceUnit;
    m->layoutAngleUnit = gCurrentSketch->prefs.angleUnit;
    int32_t distance = 0, angle = 0, unitless = 0;
    MeasUnitDims(object, &distance, &angle, &unitless);
    // True for a plain angle in radians. A distance part, an angle power other than 1 or a
    // unitless result turns it off, and the value is then shown unscaled.
    m->multipleOfPi = m->layoutAngleUnit == kAngleRadians && distance == 0 && angle == 1 && !unitless;
    m->text.rebuilding = 0;
    return status;
}

static bool UnitsChanged(const MeasClassData* m)
{
    return m->layoutDistanceUnit != gCurrentSketch->prefs.distanceUnit ||
           m->layoutAngleUnit != gCurrentSketch->prefs.angleUnit;
}

// Brings the caption in line with the value. It rebuilds if there is no name slot yet or if a
// shown unit has changed, and otherwise just rewrites the nodes in the slots. If a rebuild fails
// but older slots were restored, the work goes on with the older layout.
void MeasRefreshText(SketchObject* object)
{
    MeasClassData* m = MeasData(object);
    if (!m || !gCurrentSketch)
        return;
    bool rebuild = !m->slots[kMeasSlotName];
    if (!rebuild && UnitsChanged(m)) {
        rebuild = m->slots[kMeasSlotUnit] != nullptr;
        // A caption without a unit node has nothing to redraw, so the new units are just noted and
        // the next refresh finds no difference.
        if (!rebuild) {
            m->layoutDistanceUnit = gCurrentSketch->prefs.distanceUnit;
            m->layoutAngleUnit = gCurrentSketch->prefs.angleUnit;
        }
    }
    if (rebuild)
        MeasRebuildLayout(object);
    // Still empty after the attempt to build, so there are no nodes to fill.
    if (!m->slots[kMeasSlotName])
        return;
    ValueSlots slots = SlotsOf(m);
    if (m->valid) {
        ValueTextFormat(slots, kMeasSlotValue, m->multipleOfPi ? m->value * kOneOverPi : m->value, m->precision,
                        kValueStylePlain);
    } else {
        char undefined[64];
        GetListString(kListUnitWords, kUndefinedEntry, undefined, sizeof undefined);
        ValueTextSetPlain(slots, kMeasSlotValue, undefined);
    }
    // An undefined value selects choice 0 so that no unit stands after the word; a valid one
    // selects choice 1.
    if (LayoutNode* unit = m->slots[kMeasSlotUnit])
        LayChoiceSelect(unit, m->valid ? 1 : 0);
    if (LayoutNode* caption = m->slots[kMeasSlotCaption])
        LayChoiceRefresh(caption, 1);
    // The nodes of a rebuilt tree are new and have not been given the object's style yet.
    if (rebuild)
        TextSetStyle(object, m->text.style);
    // Comes last because the layout has to be measured with the final texts, choices and style.
    ObjRelayoutText(object, false);
}

LayoutNode* MeasGetNameText(SketchObject* object, LayoutNode* parent)
{
    MeasClassData* m = MeasData(object);
    if (!m)
        return nullptr;
    if (m->nameMode == kMeasNameValueOnly) {
        // A value-only measurement has no name to show, so its label text is quoted instead.
        int32_t length = 0;
        const char* label = GetObjectLabel(object, kLabelLevelValueOnly, &length);
        return TextNode({label, static_cast<size_t>(std::max(length, 0))}, parent);
    }
    // Parsing the name template stores the new node in the name slot. The old pointer is put back
    // before the status is looked at, on failure too; otherwise a later refresh would work with a
    // node that belongs to some other text.
    LayoutNode* kept = m->slots[kMeasSlotName];
    LayoutNode* name = nullptr;
    LayoutContext context = CaptionContext(object);
    const int32_t status = LayParseTemplate(&name, kNameTemplate, &context);
    m->slots[kMeasSlotName] = kept;
    if (status > kLayParseWarning || !name)
        return nullptr;
    // Without a parent the node stays unattached and passes to the caller.
    if (parent)
        LayAppendChild(parent, name);
    return name;
}

int32_t MeasTextBounds(SketchObject* object)
{
    return TextObjectFitBox(object);
}

// ---- The value interface

static int32_t MeasHasValue(const SketchObject*)
{
    return 1;
}

static int32_t MeasPartCount(const SketchObject*)
{
    // Part 0 is the value, 1 the whole caption, 2 the automatic name and 3 the label.
    // MeasValuePartNode and MeasValuePartFlags must agree with this count.
    return 4;
}

void MeasValuePartFlags(const SketchObject*, int32_t part, int32_t* changes, int32_t* showsNames)
{
    // Numbers above 3 are treated as the whole caption, matching the default branch of
    // MeasValuePartNode. Parts 0 and 1 hold the value and are marked as changing; the value alone
    // shows no names.
    if (part > 3)
        part = 1;
    *changes = part <= 1;
    *showsNames = part != 0;
}

// The value with its unit, as the caption shows it.
static LayoutNode* ValuePart(SketchObject* object)
{
    MeasClassData* m = MeasData(object);
    // The undefined word is returned without a unit, as in the caption.
    if (!m->valid) {
        char undefined[64];
        GetListString(kListUnitWords, kUndefinedEntry, undefined, sizeof undefined);
        return TextNode(undefined, nullptr);
    }
    LayoutNode* value = ValueTextSlots(gCurrentSketch, m->multipleOfPi ? m->value * kOneOverPi : m->value,
                                       m->precision);
    // A value without a unit needs no row around it. A null value node also leaves here.
    if (!value || !HasUnit(object))
        return value;
    int32_t distance = 0, angle = 0, unitless = 0;
    MeasUnitDims(object, &distance, &angle, &unitless);
    LayoutNode* row = LayNodeNew(kLayRow, nullptr, 0);
    if (!row) {
        // The value is not in a row yet, so it has to be freed on its own. Once it has been
        // appended, freeing the row is enough.
        LayNodeFree(value);
        return nullptr;
    }
    LayAppendChild(row, value);
    if (!LayBuildUnitSuffix(angle, distance, row, m->multipleOfPi)) {
        LayNodeFree(row);
        return nullptr;
    }
    return row;
}

// The label text with its subscript: the "[" of a label that ends in "]"
// with something between them.
static LayoutNode* LabelPart(SketchObject* object)
{
    int32_t length = 0;
    const char* label = GetObjectLabel(object, kLabelLevelPart, &length);
    const std::string_view text(label, static_cast<size_t>(std::max(length, 0)));
    const size_t open = text.rfind('[');
    int32_t subscript = -1;
    // The last "[" is used, and at least one character must lie before the final bracket. In
    // "m[12]" it is at 1, and 1 + 2 < 5 makes 1 the subscript start; in "m[]" 1 + 2 < 3 fails and
    // -1 remains, meaning no subscript.
    if (open != std::string_view::npos && text.size() >= 2 && text.back() == ']' && open + 2 < text.size())
        subscript = static_cast<int32_t>(open);
    return LayBuildLabelText(text.data(), static_cast<int32_t>(text.size()), &subscript);
}

// Parts 0, 2 and 3 return newly made nodes with fresh set to 1. The caption part returns the
// object's own live tree with fresh set to 0, so the caller must not free it or attach it
// elsewhere.
LayoutNode* MeasValuePartNode(SketchObject* object, int32_t part, int32_t* dropFontAndSize, int32_t* stacksAsRows,
                              int32_t* wrapInStyle, TextStyle* style, int32_t* fresh)
{
    *dropFontAndSize = *stacksAsRows = *wrapInStyle = 0;
    *fresh = 1;
    // Style and flags are filled in before the class data is tested, so they are set even if the
    // answer is null.
    if (style)
        *style = object->detail->style;
    if (!MeasData(object))
        return nullptr;
    switch (part) {
    case 0:
        return ValuePart(object);
    case 2: {
        LayoutNode* name = nullptr;
        LayoutContext context = CaptionContext(object);
        // Goes straight to AutomaticName, so the part shows the automatic name whatever name mode
        // the measurement uses.
        return AutomaticName(&name, object, nullptr, &context) > kLayParseWarning ? nullptr : name;
    }
    case 3:
        return LabelPart(object);
    default:
        *fresh = 0;
        *wrapInStyle = 1;
        return MeasData(object)->text.root;
    }
}

// Callers reach the parts through this table. A new part needs changes in the count, the flags and
// the node function together.
const ValueInterface kMeasValueInterface = {
    .hasValue = MeasHasValue,
    .partCount = MeasPartCount,
    .partFlags = MeasValuePartFlags,
    .partLayout = MeasValuePartNode,
};
