/*
 * Walks the current sketch's selection once and condenses it into a single shared record of
 * per-kind counts, yes/no flags, a common kind and its name, line styles in use and a merged text
 * style. CmdAnalyzeSelection fills that record, and the small query functions only read it, so
 * their answers are as old as the last analysis. The status tip text is built from the same
 * record, after a check that it still matches the current sketch and selection count.
 */
#include "core/interaction/selection_analysis.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/base/memory.h"
#include "core/base/strings.h"
#include "core/base/text.h"
#include "core/geometry/point.h"
#include "core/interaction/command_host.h"
#include "core/interaction/commands.h"
#include "core/interaction/motion.h"
#include "core/interaction/status_tips.h"
#include "core/model/kinds.h"
#include "core/model/object.h"
#include "core/model/sketch.h"
#include "core/text/editor_platform.h"
#include "core/text/labels.h"
#include "core/values/measurements.h"
#include "core/values/parameters.h"

CollinearCache gCmdCollinear = {};

namespace {

// These are indexes into the flags array, and CmdAnalysisFlag takes the same numbers, so
// renumbering one changes what callers read. Most "All" flags start true and are cleared by the
// first object that fails, while "Some" flags start false and are set by the first that qualifies.
enum : int32_t {
    kF0Shift = 0,
    kF1AllTraced = 1,
    kF2SomeTraced = 2,
    kF3AllLabelsShown = 3,
    kF4SomeLabelled = 4,
    kF5TwoDistinctPoints = 5,
    kF6Running = 6,
    kF7Paused = 7,
    kF8ValuesFinite = 8,
    kF9HasParents = 9,
    kF10HasChildren = 10,
    kF11OneCalculation = 11,
    kF12AllStyled = 12,
    kF13SomeStyled = 13,
    kF14Transformable = 14,
    kF15SomeTransformable = 15,
    kF16SomeMoving = 16,
    kF17AllMoving = 17,
    kF18Movable = 18,
    kF19RunningAnywhere = 19,
    kF20ControllerShown = 20,
    kF21AllFree = 21,
    kF22SomeTraceable = 22,
    kF23SomeUntraceable = 23,
    kF24StylesOnlySystems = 24,
};

constexpr int32_t kTipList = 16;
constexpr uint16_t kTipCountEntry = 25;
constexpr uint16_t kTipLabelEntry = 26;

// Kept between calls. The sketch pointer and selectionCount record what was analysed and serve
// AnalysisIsCurrent.
struct Analysis {
    uint16_t counts[kAnalysisKindCount];
    bool flags[kAnalysisFlagCount];
    bool allDisabled;
    int32_t objectCount;
    int32_t commonKind;
    char name[kSelectionNameSize];
    bool lineStyles[3];
    TextStyle style;
    const Sketch* sketch;
    uint32_t selectionCount;
};

Analysis gAnalysis = {};
StatusTipProvider gTipProvider = {.callback = CmdSelectionTipText, .key = 0};

// A point on a path counts as free here, as does a calculation that is a parameter.
bool IsFreeOrParameter(const SketchObject* o)
{
    if (o->objClass == kClassPoint)
        return o->row == kRowFree || o->row == kRowPointOnPath;
    return o->objClass == kClassCalculation && ParamIsParameter(o);
}

// An undefined or infinite value; a NaN does not count.
bool ValueUnusable(const SketchObject* o)
{
    if (!o->defined)
        return true;
    if (o->objClass != kClassMeasurement && o->objClass != kClassCalculation)
        return false;
    const MeasClassData* value = MeasData(o);
    return !value->valid || std::isinf(value->value);
}

// The first style folded in passes true as the last argument, because gAnalysis.style still holds
// the previous analysis's result at that point; later ones are intersected with what has been
// gathered.
void FoldStyle(const TextStyle& style, bool* gathered)
{
    TextStyleIntersect(&gAnalysis.style, style, !*gathered);
    *gathered = true;
}

struct Working {
    bool sameColor;
    int32_t referenceColor;
};

// Adds one object to the record. Only its exact kind is counted here; ancestor kinds get their
// totals later in PropagateCounts.
void CountObject(const SketchObject* o, Working* work)
{
    bool* f = gAnalysis.flags;
    const ObjectClass& cls = ClassRow(o->objClass);
    ++gAnalysis.objectCount;
    if (o->kind >= 0 && o->kind < kAnalysisKindCount)
        ++gAnalysis.counts[o->kind];
    if (KindIsA(o->kind, kKindMeasurement) && ValueUnusable(o))
        f[kF8ValuesFinite] = false;
    if (!IsFreeOrParameter(o))
        f[kF21AllFree] = false;
    // The first object seeds the common kind, and each later one can only be merged with that
    // result.
    gAnalysis.commonKind = gAnalysis.objectCount == 1 ? o->kind : CommonKind(gAnalysis.commonKind, o->kind);
    // An untraceable object leaves the all-traced flag alone, so that flag says only that no
    // traceable object is untraced.
    if (cls.traceable) {
        f[kF22SomeTraceable] = true;
        if (o->traced)
            f[kF2SomeTraced] = true;
        else
            f[kF1AllTraced] = false;
    } else {
        f[kF23SomeUntraceable] = true;
    }
    // Only the low 24 bits are compared, so a difference in the top byte does not make the colours
    // mixed.
    if ((o->color & 0xFFFFFF) != (work->referenceColor & 0xFFFFFF))
        work->sameColor = false;
    // The two thresholds differ: a status of 2 sets the some-moving flag yet still clears the
    // all-moving one; 3 or more keeps both true.
    const int32_t role = MotionObjectStatus(o);
    if (role > 1)
        f[kF16SomeMoving] = true;
    if (role < 3)
        f[kF17AllMoving] = false;
    // An object with a hidden label contributes no style and clears the all-styled flag. It does
    // not fall through to the text category test, which is for objects without a label.
    if (cls.hasLabel && cls.hasLabel(o)) {
        f[kF4SomeLabelled] = true;
        if (LabelIsShown(o)) {
            FoldStyle(o->detail->style, &f[kF13SomeStyled]);
        } else {
            f[kF3AllLabelsShown] = false;
            f[kF12AllStyled] = false;
        }
    } else if (cls.textCategory >= 1 && cls.textCategory <= 4) {
        FoldStyle(o->detail->style, &f[kF13SomeStyled]);
    } else {
        f[kF12AllStyled] = false;
    }
    if (cls.hasLineStyle) {
        if (o->lineStyle < 3)
            gAnalysis.lineStyles[o->lineStyle] = true;
        if (o->objClass != kClassCoordSystem)
            f[kF24StylesOnlySystems] = false;
    }
    uint16_t n = 0;
    if (ListCount(o->children, &n) && n)
        f[kF10HasChildren] = true;
    if (ListCount(o->parents, &n) && n)
        f[kF9HasParents] = true;
}

// Each kind owns three consecutive entries, of which the first is used for one object and the
// second for several. Kind 2 gives entry 3 for one object and 4 for more.
void StoreKindName()
{
    gAnalysis.name[0] = 0;
    if (!gAnalysis.objectCount) {
        // With nothing selected no object could clear this flag, so it is cleared here.
        gAnalysis.flags[kF21AllFree] = false;
        return;
    }
    const int32_t entry = 3 * gAnalysis.commonKind - 3 + (gAnalysis.objectCount > 1);
    GetListString256(0, static_cast<uint16_t>(entry), gAnalysis.name);
}

// Turns exact counts into totals that include descendant kinds. Going from the highest kind down
// works because a parent is added to only when its number is lower, so a kind's own total is
// complete before it is passed up.
void PropagateCounts()
{
    for (int32_t k = kAnalysisKindCount - 1; k >= 1; --k) {
        const int32_t parent = KindRow(k).parent;
        if (parent >= 0 && parent < k)
            gAnalysis.counts[parent] = static_cast<uint16_t>(gAnalysis.counts[parent] + gAnalysis.counts[k]);
    }
}

bool FirstTwoPointsDiffer(const SketchObject* first)
{
    const SketchObject* second = first ? ObjSelectionLink(first) : nullptr;
    if (!second || first->objClass != kClassPoint || second->objClass != kClassPoint)
        return false;
    const RealPoint a = PointPosition(first);
    const RealPoint b = PointPosition(second);
    return a.x != b.x || a.y != b.y;
}

// Needs the propagated counts. For example, two point-like objects and one path object give 3 of 3
// objects, so the selection is transformable; a fourth object of another kind makes it 3 of 4,
// leaving only the some-transformable flag.
void FlagsFromCounts(const SketchObject* first)
{
    const uint16_t* c = gAnalysis.counts;
    bool* f = gAnalysis.flags;
    const int32_t transformable = c[kKindPointLike] + c[kKindPathObject];
    f[kF15SomeTransformable] = transformable > 0;
    f[kF14Transformable] = c[kKindObject] > 0 && c[kKindObject] == transformable;
    f[kF18Movable] = c[kKindGeometric] || c[kKindParameter] || c[kKindParameter + 1] ||
                     c[kKindAngleParameter];
    // Requiring exactly two objects in total means the first two links of the selection are the
    // whole of it.
    f[kF5TwoDistinctPoints] = c[kKindPoint] == 2 && c[kKindObject] == 2 && FirstTwoPointsDiffer(first);
}

// Resets the record, folds in each selected object, then derives the rest. On an empty selection
// several "All" flags, such as all-traced and all-moving, stay true, so they mean something only
// together with a count.
void Analyse(Sketch* sketch)
{
    bool* f = gAnalysis.flags;
    std::memset(gAnalysis.counts, 0, sizeof gAnalysis.counts);
    for (bool& inUse : gAnalysis.lineStyles)
        inUse = false;
    gAnalysis.objectCount = 0;
    gAnalysis.commonKind = 0;
    SketchObject* first = sketch->selection;
    const bool any = first != nullptr;
    f[kF11OneCalculation] = any && !ObjSelectionLink(first) && first->objClass == kClassCalculation;
    f[kF12AllStyled] = any;
    f[kF13SomeStyled] = f[kF16SomeMoving] = false;
    f[kF17AllMoving] = f[kF24StylesOnlySystems] = true;
    // Must precede the loop, where CountObject asks for each object's motion status.
    MotionUpdateChain();
    f[kF1AllTraced] = f[kF3AllLabelsShown] = f[kF8ValuesFinite] = f[kF21AllFree] = true;
    f[kF2SomeTraced] = f[kF4SomeLabelled] = f[kF9HasParents] = f[kF10HasChildren] = false;
    f[kF22SomeTraceable] = f[kF23SomeUntraceable] = false;
    Working work{.sameColor = any, .referenceColor = any ? first->color : 0};
    for (const SketchObject* o = first; o; o = ObjSelectionLink(o))
        CountObject(o, &work);
    StoreKindName();
    PropagateCounts();
    FlagsFromCounts(first);
    f[kF0Shift] = gCmdShiftMode;
    gAnalysis.allDisabled = false;
    f[kF6Running] = gModeFlags & kModeAnimating;
    f[kF7Paused] = gModeFlags & kModePaused;
    // Drops the cached collinearity result, which belonged to the selection analysed before.
    gCmdCollinear = {};
    f[kF19RunningAnywhere] = gRunningMotions != 0;
    // The colour menu is left alone while a text editor is open. Otherwise it gets the shared
    // colour, or null when colours differ or nothing is selected.
    if (!sketch->textEditor) {
        const ColorRef color = static_cast<ColorRef>(work.referenceColor);
        ColorSetMenuChoice(work.sameColor ? &color : nullptr);
    }
}

}  // namespace

// Without a current sketch only the controller flag is refreshed; counts, other flags and the tip
// key keep their earlier values, so CmdAllDisabled has to be consulted first.
uint32_t CmdAnalyzeSelection()
{
    gAnalysis.flags[kF20ControllerShown] = HostIsMotionControllerVisible();
    Sketch* sketch = gCurrentSketch;
    if (!sketch) {
        gAnalysis.allDisabled = true;
        ColorSetMenuChoice(nullptr);
        return gTipProvider.key;
    }
    Analyse(sketch);
    gAnalysis.sketch = sketch;
    gAnalysis.selectionCount = sketch->selectionCount;
    const auto identity = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(sketch));
    // Packs the kind above the count and mixes in the sketch's address: kind 5 with 3 objects
    // gives 0x00050003 before the exclusive or.
    gTipProvider.key = (static_cast<uint32_t>(gAnalysis.commonKind) << 16 |
                        static_cast<uint32_t>(gAnalysis.objectCount)) ^ identity;
    return gTipProvider.key;
}

// The count includes descendant kinds, and a kind out of range gives 0.
int32_t CmdKindCount(int32_t kind)
{
    return kind >= 0 && kind < kAnalysisKindCount ? gAnalysis.counts[kind] : 0;
}

bool CmdAnalysisFlag(int32_t i)
{
    return i >= 0 && i < kAnalysisFlagCount && gAnalysis.flags[i];
}

bool CmdAllDisabled()
{
    return gAnalysis.allDisabled;
}

bool CmdShiftFormsActive()
{
    return gAnalysis.flags[kF0Shift];
}

bool CmdLineStyleInUse(int32_t style)
{
    return style >= 0 && style < 3 && gAnalysis.lineStyles[style];
}

void CmdGetSelectionSummary(int32_t* kind, int32_t* count, char* name)
{
    if (kind)
        *kind = gAnalysis.commonKind;
    if (count)
        *count = gAnalysis.objectCount;
    if (name)
        std::memcpy(name, gAnalysis.name, kSelectionNameSize);
}

// Returns 0 and leaves the caller's style untouched when no selected object supplied one.
int32_t CmdGetSelectionStyle(TextStyle* style)
{
    if (!gAnalysis.flags[kF13SomeStyled])
        return 0;
    *style = gAnalysis.style;
    return 1;
}

// The null test comes first because the last comparison reads through gCurrentSketch.
static bool AnalysisIsCurrent()
{
    return gCurrentSketch && gAnalysis.sketch == gCurrentSketch &&
           gAnalysis.selectionCount == gCurrentSketch->selectionCount;
}

// On false neither output is written.
bool CmdSelectionKindIfCurrent(int32_t* kind, bool* plural)
{
    if (!AnalysisIsCurrent() || !gAnalysis.objectCount)
        return false;
    *kind = gAnalysis.commonKind;
    *plural = gAnalysis.objectCount > 1;
    return true;
}

void CmdShowSelectionTip()
{
    TipSetProvider(&gTipProvider, false);
}

// The template with %i replaced by the count and %s by the name.
static void FillCountAndName(char* text, const char* format, int32_t count, const char* name)
{
    // The longest 32-bit value, -2147483648, takes 11 characters, which leaves the twelfth for the
    // terminator.
    char digits[12];
    const auto [end, ec] = std::to_chars(digits, digits + sizeof digits - 1, count);
    *end = 0;
    text[0] = 0;
    // With count 3 and name "Points", "%i %s" becomes "3 Points". A percent sign before any other
    // character is copied as it stands.
    for (const char* p = format; *p; ++p) {
        if (p[0] == '%' && (p[1] == 'i' || p[1] == 's')) {
            TextAppend(text, kSelectionNameSize, p[1] == 'i' ? digits : name, 0);
            ++p;
            continue;
        }
        TextAppend(text, kSelectionNameSize, p, 1);
    }
}

// "Selected: " and the label of one named object, else the count and kind name.
static void WriteTip(char* text)
{
    const SketchObject* only = gCurrentSketch->selection;
    // The count is tested first, so the object is read only when exactly one was analysed.
    if (gAnalysis.objectCount == 1 && only->detail->label.state > 1) {
        GetListString256(kTipList, kTipLabelEntry, text);
        TextAppend(text, kSelectionNameSize, " ", 0);
        TextAppend(text, kSelectionNameSize, GetObjectLabel(const_cast<SketchObject*>(only), 0, nullptr), 0);
        return;
    }
    char format[kSelectionNameSize];
    GetListString256(kTipList, kTipCountEntry, format);
    FillCountAndName(text, format, gAnalysis.objectCount, gAnalysis.name);
}

// Leaves *text null when there is no tip to show: another sketch is in front, the record is out of
// date, the selection is empty or the allocation fails. Otherwise the new buffer is handed over
// through *text and no pointer to it is kept here.
void CmdSelectionTipText(char** text, const StatusTipProvider*)
{
    *text = nullptr;
    if (gCurrentSketch != gFrontSketch || !AnalysisIsCurrent() || !gAnalysis.objectCount)
        return;
    *text = static_cast<char*>(MemAlloc(kSelectionNameSize, kMemZero));
    if (*text)
        WriteTip(*text);
}
