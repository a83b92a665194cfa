/*
 * Decides how a menu command looks and whether it is enabled by interpreting a byte-coded rule
 * program. A program is a run of length-prefixed clauses; the first clause whose conditions hold
 * supplies the text, state and execution values, and later ones are not looked at. Conditions test
 * selection counts, analysis flags, crossings between the first two selected objects, or numbered
 * predicates. Some predicates also do work: one starts locus availability, one caches its
 * collinearity answer in a global, and one pushes changed items to the motion controller, so
 * running a rule is not a pure query.
 */
#include "core/interaction/menu_rules.h"

#include <cstring>

#include "core/base/geom.h"
#include "core/geometry/circle.h"
#include "core/geometry/coord_system.h"
#include "core/geometry/iteration.h"
#include "core/geometry/loci.h"
#include "core/geometry/marks.h"
#include "core/geometry/point.h"
#include "core/geometry/straight.h"
#include "core/interaction/command_host.h"
#include "core/interaction/commands.h"
#include "core/interaction/menu_rule_program.h"
#include "core/interaction/motion.h"
#include "core/interaction/selection_analysis.h"
#include "core/model/kinds.h"
#include "core/model/sketch.h"
#include "core/text/layout_editor.h"
#include "core/text/tables.h"
#include "core/values/parameters.h"

namespace {

// Operand bytes after a result opcode, in order: text, state, enabled, execution index, then the
// argument's high and low bytes.
constexpr int32_t kResultBytes = 6;
constexpr int32_t kTextLineStyleFirst = 138;
constexpr int32_t kTextDotted = 137;
constexpr int32_t kExecLineStyle = 38;
constexpr int32_t kFlagShift = 0;
constexpr int32_t kFlagOnlySystems = 24;
constexpr double kCollinearTolerance = 0.0004;
constexpr int32_t kMotionTextSize = 64;

// Reads a clause's bytes; a read past its end fails the clause.
struct ClauseReader {
    std::span<const uint8_t> bytes;
    size_t at;
    // Nothing sets this back to true, so one bad read condemns the whole clause even if later
    // reads would fit.
    bool ok;

    uint8_t Next()
    {
        if (at >= bytes.size()) {
            ok = false;
            return 0;
        }
        return bytes[at++];
    }
};

SketchObject* FirstSelected()
{
    return gCurrentSketch ? gCurrentSketch->selection : nullptr;
}

// An out-of-range kind clears ok, and EvalConditions tests ok before the condition's answer, so
// the returned count then has no effect.
int32_t Count(ClauseReader* r)
{
    const uint8_t kind = r->Next();
    if (kind >= kAnalysisKindCount)
        r->ok = false;
    return CmdKindCount(kind);
}

bool CountsHold(ClauseReader* r)
{
    bool holds = true;
    // Testing ok as well as n stops a damaged repeat count from spinning through reads past the
    // end.
    for (uint8_t n = r->Next(); n && r->ok; --n) {
        const int32_t count = Count(r);
        const uint8_t c = r->Next();
        // With kAtLeast set, the low seven bits are a minimum; otherwise the whole byte must match
        // exactly. Accumulating instead of returning early keeps all pairs read, so a truncated
        // clause is reported as malformed even when an earlier count already failed.
        holds &= (c & kAtLeast) ? count >= (c & 0x7F) : count == c;
    }
    return holds;
}

// Operands are the total's kind, a number n, then n kinds whose counts must add up to that total.
// It can show that a selection holds nothing outside the listed kinds, provided those kinds do not
// overlap.
bool SumHolds(ClauseReader* r)
{
    const int32_t total = Count(r);
    int32_t sum = 0;
    for (uint8_t n = r->Next(); n && r->ok; --n)
        sum += Count(r);
    return total == sum;
}

bool FlagHolds(ClauseReader* r, bool set)
{
    const uint8_t f = r->Next();
    if (f >= kAnalysisFlagCount)
        r->ok = false;
    return CmdAnalysisFlag(f) == set;
}

bool PredicateHolds(ClauseReader* r, uint16_t record, bool wanted)
{
    const uint8_t p = r->Next();
    // The index must be rejected before the call; the false returned here is superseded by the
    // cleared ok.
    if (p >= kPredicateCount) {
        r->ok = false;
        return false;
    }
    return (CmdPredicate(p, record) != 0) == wanted;
}

bool CrossingsHold(ClauseReader* r)
{
    const uint8_t v = r->Next();
    const SketchObject* a = FirstSelected();
    const SketchObject* b = a ? ObjSelectionLink(a) : nullptr;
    // Fewer than two selected objects fails the condition, even when the wanted count is zero.
    return b && CmdIntersectionCount(a, b) == v;
}

// One condition at the reader; false when it fails or is malformed.
bool ConditionHolds(ClauseReader* r, uint8_t op, uint16_t record)
{
    switch (op) {
    case kRuleCounts:
        return CountsHold(r);
    case kRuleCountPlus: {
        // The two counts are read in separate statements because the reader advances on each call
        // and the operand order must stay fixed.
        const int32_t a = Count(r);
        const int32_t b = Count(r);
        return a == b + r->Next();
    }
    case kRuleFlag:
    case kRuleNotFlag:
        return FlagHolds(r, op == kRuleFlag);
    case kRuleCrossings:
        return CrossingsHold(r);
    case kRulePredicate:
    case kRuleNotPredicate:
        return PredicateHolds(r, record, op == kRulePredicate);
    case kRuleCountSum:
        return SumHolds(r);
    default:
        return true;  // a one-byte no-op
    }
}

enum class ClauseOutcome { kFails, kHolds, kMalformed };

// Walks the conditions; on kHolds the reader stands on the result opcode.
ClauseOutcome EvalConditions(ClauseReader* r, uint16_t record, bool unconditionalOnly)
{
    bool first = true;
    while (r->ok && r->at < r->bytes.size()) {
        const uint8_t op = r->bytes[r->at];
        // The opcode is only peeked at here, so ApplyResult and ApplyLineStyle must each consume
        // it before reading operands.
        if (op == kRuleResult || op == kRuleLineStyle)
            return ClauseOutcome::kHolds;
        // In this mode a clause passes only if its very first byte is a result opcode, so no
        // condition is evaluated and no predicate side effect takes place.
        if (unconditionalOnly && first)
            return ClauseOutcome::kFails;
        first = false;
        ++r->at;
        const bool holds = ConditionHolds(r, op, record);
        // Malformed has to be tested before a plain failure: it ends the whole run, while a
        // failure just moves on to the next clause.
        if (!r->ok)
            return ClauseOutcome::kMalformed;
        if (!holds)
            return ClauseOutcome::kFails;
    }
    // Running out of bytes without meeting a result opcode leaves nothing to apply, so the clause
    // counts as malformed.
    return ClauseOutcome::kMalformed;
}

struct RuleOutput {
    int32_t text, state, execIndex, execArg;
};

// Fills out even when the command ends up disabled; the return value carries only the enabled
// state. The code indexes kCommandDefs unchecked, relying on the range test in CmdRuleRun.
bool ApplyResult(ClauseReader* r, int32_t code, RuleOutput* out)
{
    uint8_t b[kResultBytes];
    r->Next();
    for (uint8_t& byte : b)
        byte = r->Next();
    if (!r->ok)
        return false;
    out->text = b[0];
    out->state = b[1];
    out->execIndex = b[3];
    uint32_t arg = static_cast<uint32_t>(b[4]) << 8 | b[5];
    // For these commands the top two bits of the 16-bit argument move to the top of the 32-bit
    // one: 0xC005 becomes 0xC0000005. Other commands keep 0xC005 as it is.
    if (kCommandDefs[code].flags & kCmdRuleMenuMarks)
        arg = (arg & 0x3FFF) | (arg & 0xC000) << 16;
    out->execArg = static_cast<int32_t>(arg);
    // This command ignores the global disable, matching the exemption in CmdRuleRun.
    if (code == CMD_SHOW_MOTION_CONTROLLER)
        return b[2] != 0;
    return b[2] != 0 && !CmdAllDisabled();
}

// Derives the result from the line styles in use instead of from stored bytes; the clause supplies
// just one flag byte. The three line commands must have consecutive codes, since the style number
// is the distance from CMD_LINE_DASHED.
bool ApplyLineStyle(ClauseReader* r, int32_t code, RuleOutput* out)
{
    r->Next();
    const uint8_t shiftFlag = r->Next();
    const int32_t s = code - CMD_LINE_DASHED;
    if (!r->ok || s < 0 || s > 2)
        return false;
    const int32_t inUse = CmdLineStyleInUse(0) + CmdLineStyleInUse(1) + CmdLineStyleInUse(2);
    out->text = kTextLineStyleFirst + s;
    if (s == 0 && inUse && CmdAnalysisFlag(kFlagOnlySystems))
        out->text = kTextDotted;
    // A style not in use is plain, the sole style in use is checked, and a style sharing the
    // selection with another is mixed.
    out->state = !CmdLineStyleInUse(s) ? kFormPlain : inUse == 1 ? kFormChecked : kFormMixed;
    out->execIndex = kExecLineStyle;
    // The style sits in the low bits and the flag in bit 7, so style 2 with a nonzero flag byte
    // gives 130.
    out->execArg = s | 128 * (shiftFlag != 0);
    return inUse > 0 && !CmdAllDisabled();
}

// ----- Predicates

bool IsFreeOrParameter(const SketchObject* o)
{
    if (o->objClass == kClassPoint)
        return o->row == kRowFree || o->row == kRowPointOnPath;
    return o->objClass == kClassCalculation && ParamIsParameter(o);
}

const SketchObject* MarkedSystem()
{
    if (!gCurrentSketch)
        return nullptr;
    const MarkSlot& slot = gCurrentSketch->marks[kMarkCoordSystem];
    return slot.state == kMarkPresent ? slot.object : nullptr;
}

// Run for its side effect; the constant 1 means a rule that wants this predicate true is never
// blocked by it.
int32_t PredicateLocus(uint16_t record)
{
    LocusAvailabilityStart(record, 1);
    return 1;
}

// Tests the first three selected points and answers true when there are fewer. The answer is
// reused while gCmdCollinear.valid is set, so that flag must be cleared before a changed selection
// can be judged afresh.
int32_t PredicateCollinear(uint16_t)
{
    if (gCmdCollinear.valid)
        return gCmdCollinear.result;
    const SketchObject* points[3] = {};
    int32_t n = 0;
    for (const SketchObject* o = FirstSelected(); o && n < 3; o = ObjSelectionLink(o))
        if (o->objClass == kClassPoint)
            points[n++] = o;
    bool result = true;
    if (n == 3) {
        int32_t side = 1;
        double t = 0;
        const bool related = GeomLineRelation(PointPosition(points[0]), PointPosition(points[1]),
                                              PointPosition(points[2]), nullptr, &t, nullptr, nullptr, &side);
        result = !related || side == 0;
        gCmdCollinear.negativeProjection = t < 0;
    }
    gCmdCollinear.valid = true;
    gCmdCollinear.result = result;
    return result;
}

double SquaredDistance(RealPoint a, RealPoint b)
{
    const double dx = a.x - b.x;
    const double dy = a.y - b.y;
    return dx * dx + dy * dy;
}

// Checks that the selected points lie on one circle. With a selected circle, all points are
// measured against it. Without one, the last point in the selection chain is the centre and the
// point before it sets the squared radius g, so two points alone pass. Fewer than two points pass
// before any circle is examined.
int32_t PredicateConcyclic(uint16_t)
{
    const SketchObject* circle = nullptr;
    const SketchObject* earliest = nullptr;
    const SketchObject* second = nullptr;
    for (const SketchObject* o = FirstSelected(); o; o = ObjSelectionLink(o)) {
        if (o->objClass == kClassCircle && !circle)
            circle = o;
        if (o->objClass == kClassPoint) {
            // Shifting on each point leaves the chain's last two points in these variables when
            // the loop ends.
            second = earliest;
            earliest = o;
        }
    }
    if (!second)
        return 1;
    CircleParams params{};
    if (circle && !GeomCircleParams(circle, &params))
        return 0;
    const RealPoint centre = circle ? params.centre : PointPosition(earliest);
    const double g = circle ? 0 : SquaredDistance(PointPosition(second), centre);
    for (const SketchObject* o = FirstSelected(); o; o = ObjSelectionLink(o)) {
        if (o->objClass != kClassPoint || (!circle && (o == earliest || o == second)))
            continue;
        const double d2 = SquaredDistance(PointPosition(o), centre);
        const double r = params.radius;
        // Both forms allow a distance error of about 0.0004 without a square root, since d2 - r*r
        // is roughly 2r(d - r). For radius 10, d2 must be within 0.008 of 100. The second form
        // squares both sides because only g is known: 6.4e-7 is 0.0008 squared. The negated
        // comparisons also reject NaN, and a zero radius fails.
        if (circle ? !(std::abs(d2 - r * r) < 0.0008 * r) : !((d2 - g) * (d2 - g) < 6.4e-7 * g))
            return 0;
    }
    return 1;
}

int32_t PredicateBisectorBeyond(uint16_t record)
{
    // PredicateCollinear must run first, because it is what records negativeProjection.
    return PredicateCollinear(record) && gCmdCollinear.negativeProjection;
}

int32_t PredicateStraightsMeet(uint16_t)
{
    const SketchObject* a = FirstSelected();
    const SketchObject* b = a ? ObjSelectionLink(a) : nullptr;
    StraightParams pa{}, pb{};
    int32_t ka = 0, kb = 0;
    return b && GeomStraightParams(a, &pa, &ka, nullptr) && GeomStraightParams(b, &pb, &kb, nullptr) &&
           GeomIntersectLines(pa, ka, pb, kb, nullptr);
}

int32_t PredicateRectangular(uint16_t)
{
    const SketchObject* system = MarkedSystem();
    // With no marked system, or an undefined one, the answer is true; the grid type is read only
    // from a defined system.
    return !system || !system->defined || CoordData(system)->gridType != kGridPolar;
}

int32_t PredicateTypedPlot(uint16_t)
{
    const SketchObject* first = FirstSelected();
    return first && (first->row == kRowPlotRectangular || first->row == kRowPlotPolar);
}

int32_t PredicateEvenCount(uint16_t)
{
    // An empty selection counts as even.
    return CmdKindCount(kKindObject) % 2 == 0;
}

// Declared early because the predicate table below needs it before its definition.
int32_t PredicateMotionItems(uint16_t);

int32_t PredicateEditorOpen(uint16_t)
{
    // The editor predicates look at the front sketch, whereas the selection predicates use the
    // current sketch.
    return gFrontSketch && gFrontSketch->textEditor;
}

int32_t PredicateEditorSelection(uint16_t)
{
    const LayoutEditor* editor = gFrontSketch ? gFrontSketch->textEditor : nullptr;
    return editor && editor->selStart != editor->selEnd;
}

int32_t PredicateSystemMarked(uint16_t)
{
    const SketchObject* system = MarkedSystem();
    return system && system->defined;
}

int32_t PredicateInSystem(uint16_t)
{
    SketchObject* first = FirstSelected();
    return first && FindCoordinateSystem(first);
}

// Every selected object must be an iterated image that is a point map; an empty selection passes.
int32_t PredicatePointMaps(uint16_t)
{
    for (const SketchObject* o = FirstSelected(); o; o = ObjSelectionLink(o))
        if (o->objClass != kClassIteratedImage || !IterIsPointMap(o))
            return 0;
    return 1;
}

// The first selected object must be a measurement and each later one a free point, a point on a
// path, or a parameter. A measurement on its own passes.
int32_t PredicateValueThenFree(uint16_t)
{
    const SketchObject* first = FirstSelected();
    if (!first || !KindIsA(first->kind, kKindMeasurement))
        return 0;
    for (const SketchObject* o = ObjSelectionLink(first); o; o = ObjSelectionLink(o))
        if (!IsFreeOrParameter(o))
            return 0;
    return 1;
}

int32_t PredicateTableData(uint16_t)
{
    const SketchObject* first = FirstSelected();
    return first && first->objClass == kClassDataTable && TableHasData(first);
}

using PredicateFn = int32_t (*)(uint16_t record);
// Rule programs refer to predicates by position here, so reordering entries changes what existing
// programs test. Raising kPredicateCount without adding an entry would leave a null pointer to be
// called.
constexpr PredicateFn kPredicates[kPredicateCount] = {
    PredicateLocus,        PredicateCollinear,     PredicateConcyclic,   PredicateBisectorBeyond,
    PredicateStraightsMeet, PredicateRectangular,  PredicateTypedPlot,   PredicateEvenCount,
    PredicateMotionItems,  PredicateEditorOpen,    PredicateEditorSelection, PredicateSystemMarked,
    PredicateInSystem,     PredicatePointMaps,     PredicateValueThenFree, PredicateTableData,
};

// ----- Motion controller items

struct MotionItems {
    // State last sent for each item; comparing against it keeps unchanged items from being updated
    // again.
    int32_t pushed[kMotionItemCount];
    char texts[kMotionItemCount][kMotionTextSize];
    double shownRange[2];
    // Separates "nothing shown yet" from a shown range of zeros, which would otherwise match the
    // zeroed shownRange and never be sent.
    bool rangeShown;
};

// The initial 2s equal the default that PredicateMotionItems starts from, so items still at that
// default cause no update on the first pass.
MotionItems gMotionItems = {.pushed = {2, 2, 2, 2, 2, 2, 2, 2}, .texts = {}, .shownRange = {}, .rangeShown = false};

constexpr int32_t kItemSpeed = 5;
constexpr int32_t kItemSpeedText = 6;
constexpr int32_t kItemSpeedPath = 7;

enum : int32_t {
    kFlagRunning = 6,
    kFlagPaused = 7,
    kFlagSomeMoving = 16,
    kFlagAllMoving = 17,
    kFlagMovable = 18,
};

void MotionItemsWhileRunning(int32_t* items, bool nothingSelected)
{
    if (CmdAnalysisFlag(kFlagSomeMoving) || nothingSelected) {
        items[5] = items[1] = 0;
        items[6] = nothingSelected ? 1 : 0;
        items[0] = CmdAnalysisFlag(kFlagAllMoving) ? 2 : 0;
    } else if (CmdAnalysisFlag(kFlagMovable)) {
        items[0] = items[6] = 0;
    }
}

// Called only while the speed item is 0. It turns the item to 2 when no range is available, and
// otherwise refreshes the text if either end of the range changed.
void MotionItemSpeed(int32_t* items, bool nothingSelected)
{
    double range[2] = {};
    bool hasPath = false;
    if (!MotionSpeedRange(!nothingSelected, range, &hasPath)) {
        items[kItemSpeed] = 2;
    } else if (!gMotionItems.rangeShown || range[0] != gMotionItems.shownRange[0] ||
               range[1] != gMotionItems.shownRange[1]) {
        gMotionItems.shownRange[0] = range[0];
        gMotionItems.shownRange[1] = range[1];
        gMotionItems.rangeShown = true;
        // The copy stops at 63 characters, so the last byte of the zero-initialised buffer stays
        // as terminator. The text is stored before the update call because CmdMotionItem hands out
        // this same buffer.
        std::strncpy(gMotionItems.texts[kItemSpeed], FormatFixed(range), kMotionTextSize - 1);
        UpdateMotionControllerItem(kItemSpeed);
    }
    items[kItemSpeedPath] = hasPath ? 0 : 2;
}

// Starts from items preset to 2 and relaxes them by flag. The order matters: the paused step
// overrides the speed item set by the running step, and the speed step then acts on what is left.
void RefreshMotionItems(int32_t* items)
{
    const bool nothingSelected = CmdKindCount(kKindObject) == 0;
    if (CmdAnalysisFlag(kFlagRunning))
        MotionItemsWhileRunning(items, nothingSelected);
    if (CmdAnalysisFlag(kFlagPaused)) {
        items[2] = 1;
        // Setting 2 here also keeps MotionItemSpeed from running, so the path item stays at 2
        // while paused.
        items[kItemSpeed] = 2;
    } else {
        items[2] = 0;
    }
    if (!CmdAnalysisFlag(kFlagRunning) && CmdAnalysisFlag(kFlagMovable))
        items[0] = items[6] = 0;
    if (items[kItemSpeed] == 0)
        MotionItemSpeed(items, nothingSelected);
    // An item state of 0 clears the text and sends an update on every refresh, not just on a
    // change.
    if (items[kItemSpeedText] == 0) {
        gMotionItems.texts[kItemSpeedText][0] = 0;
        UpdateMotionControllerItem(kItemSpeedText);
    }
    // Copied last because MotionItemSpeed may still have changed the speed item.
    items[3] = items[4] = items[kItemSpeed];
}

int32_t PredicateMotionItems(uint16_t)
{
    int32_t items[kMotionItemCount] = {2, 2, 2, 2, 2, 2, 2, 2};
    // With everything disabled, all items stay at 2, so any that were pushed differently are
    // updated back.
    if (!CmdAllDisabled())
        RefreshMotionItems(items);
    for (int32_t i = 0; i < kMotionItemCount; ++i)
        if (items[i] != gMotionItems.pushed[i]) {
            // Stored before the update call, so a CmdMotionItem query made during that call sees
            // the new state.
            gMotionItems.pushed[i] = items[i];
            UpdateMotionControllerItem(i);
        }
    return 1;
}

}  // namespace

int32_t CmdPredicate(int32_t p, uint16_t record)
{
    return p >= 0 && p < kPredicateCount ? kPredicates[p](record) : 0;
}

// The text pointer refers to the shared buffer, whose contents change on later refreshes; outputs
// are untouched when the index is out of range.
bool CmdMotionItem(int32_t i, int32_t* state, const char** text)
{
    if (i < 0 || i >= kMotionItemCount)
        return false;
    *state = gMotionItems.pushed[i];
    *text = gMotionItems.texts[i];
    return true;
}

// Tries each object as a straight first and as a circle otherwise; an object that is neither gives
// 0.
int32_t CmdIntersectionCount(const SketchObject* a, const SketchObject* b)
{
    StraightParams pa{}, pb{};
    int32_t ka = 0, kb = 0;
    bool da = false, db = false;
    const bool straightA = GeomStraightParams(a, &pa, &ka, &da);
    const bool straightB = GeomStraightParams(b, &pb, &kb, &db);
    if (straightA && straightB) {
        if (!GeomIntersectLines(pa, ka, pb, kb, nullptr))
            return 0;
    } else {
        CircleParams ca{}, cb{};
        int32_t n = 0;
        if (!straightA && !straightB) {
            if (!GeomCircleParams(a, &ca) || !GeomCircleParams(b, &cb))
                return 0;
            // Each call asks for one of the two possible crossings, chosen by -1 or 1, and the sum
            // is the count.
            n = GeomIntersectCircles(ca, cb, -1, nullptr) + GeomIntersectCircles(ca, cb, 1, nullptr);
        } else {
            const StraightParams& line = straightA ? pa : pb;
            const int32_t kind = straightA ? ka : kb;
            if (!GeomCircleParams(straightA ? b : a, &cb))
                return 0;
            n = GeomIntersectLineCircle(line, kind, cb, -1, nullptr) + GeomIntersectLineCircle(line, kind, cb, 1, nullptr);
        }
        // Counts of 0 and 2 stand as they are; only a single crossing goes on to the da/db
        // adjustment below.
        if (n != 1)
            return n;
    }
    return da || db ? 2 : 1;
}

// Returns whether the command is enabled. False can come with outputs filled in, from a clause
// that disables the command, or with outputs untouched, when no clause holds or one is malformed.
// Callers that read the outputs after false should therefore preset them.
bool CmdRuleRun(std::span<const uint8_t> program, int32_t offset, int32_t code, uint16_t record, int32_t* text,
                int32_t* state, int32_t* execIndex, int32_t* execArg)
{
    if (code < 0 || code >= kCommandCount || offset < 0)
        return false;
    // While everything is disabled, only unconditional clauses may match, so a command can still
    // get its text and state.
    const bool skipToUnconditional = CmdAllDisabled() && code != CMD_SHOW_MOTION_CONTROLLER;
    for (auto at = static_cast<size_t>(offset); at < program.size();) {
        const uint8_t length = program[at];
        // Three bytes is the shortest usable clause: length, line style opcode and flag byte. The
        // minimum also guarantees progress, since a zero length would loop forever.
        if (length < 3 || at + length > program.size())
            return false;
        // The length counts its own byte, so the reader gets length - 1 bytes and cannot stray
        // into the next clause. A clause at offset 10 with length 8 gives the reader 11 to 17, and
        // the next clause starts at 18.
        ClauseReader r{.bytes = program.subspan(at + 1, length - 1u), .at = 0, .ok = true};
        const ClauseOutcome outcome = EvalConditions(&r, record, skipToUnconditional);
        if (outcome == ClauseOutcome::kMalformed)
            return false;
        if (outcome == ClauseOutcome::kHolds) {
            RuleOutput out{};
            const bool lineStyle = r.bytes[r.at] == kRuleLineStyle;
            const bool enabled = lineStyle ? ApplyLineStyle(&r, code, &out) : ApplyResult(&r, code, &out);
            // Checked before any output is written; a line style clause is accepted only for the
            // three line commands.
            if (!r.ok || (lineStyle && (code < CMD_LINE_DASHED || code > CMD_LINE_THICK)))
                return false;
            *text = out.text;
            *state = out.state;
            *execIndex = out.execIndex;
            *execArg = out.execArg;
            return enabled;
        }
        at += length;
    }
    return false;
}

bool CmdRuleEval(uint16_t record, int32_t offset, int32_t* text, int32_t* state, int32_t* execIndex,
                 int32_t* execArg)
{
    return CmdRuleRun(kMenuRuleProgram, offset, CmdRecordCode(record), record, text, state, execIndex, execArg);
}
