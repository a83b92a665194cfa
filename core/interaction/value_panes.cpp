// The Iteration, Parameter and Table panes of the Properties sheet.
#include <algorithm>

#include "core/geometry/iteration.h"
#include "core/interaction/property_panes.h"
#include "core/model/object.h"
#include "core/model/preferences.h"
#include "core/text/tables.h"
#include "core/values/parameters.h"

namespace {

constexpr int32_t kRowIterateToDepth = 16;
constexpr int32_t kDepthSearchTop = 20;

// What the Iteration pane loaded, put back on Cancel.
struct IterationLoaded {
    int32_t depth;
    int32_t finalOnly;
    int32_t random;
    uint32_t seed;
};
IterationLoaded gIterationLoaded;

bool HasRandomPoints(const SketchObject* rule)
{
    return IterRuleData(rule)->randomTable != nullptr;
}

// The largest depth the image limit allows: the limit itself with one map,
// else the largest n from 20 down to 2 whose image count fits (2 when none).
int32_t DepthLimit(int32_t maps)
{
    const int32_t limit = gPreferences.maxIterations;
    if (maps < 2)
        return limit;
    for (int32_t n = kDepthSearchTop; n > 2; --n)
        if (IterImageCount(n, maps) <= limit)
            return n;
    return 2;
}

void LoadIteration(SketchObject* rule, ControlField* fields)
{
    const IterRuleClassData* r = IterRuleData(rule);
    fields[1].value.whole = r->finalOnly != 0;
    fields[0].value.whole = r->depth;
    fields[0].flags = rule->row == kRowIterateToDepth ? kFieldShownEnabled : kFieldShown;
    fields[0].upper = DepthLimit(r->mapCount);
    const bool random = HasRandomPoints(rule);
    fields[2].flags = fields[3].flags = random ? kFieldShownEnabled : 0;
    if (random) {
        fields[2].value.whole = r->random != 0;
        fields[3].value.whole = 0;
    }
    gIterationLoaded = {r->depth, r->finalOnly, r->random, r->seed};
}

// A seed of 0 asks the property for a new one, so a rule loaded without a
// seed gets its 0 back directly, recomputed with the batch.
void RestoreSeed(SketchObject* rule, uint32_t seed)
{
    IterRuleClassData* r = IterRuleData(rule);
    if (r->seed == seed)
        return;
    if (seed != 0) {
        IterRuleSetProperty(rule, kIterPropSeed, static_cast<int32_t>(seed));
        return;
    }
    r->seed = 0;
    r->pendingRecompute |= r->random != 0;
}

void RestoreIteration(SketchObject* rule)
{
    IterRuleSetProperty(rule, kIterPropBeginBatch, 0);
    IterRuleSetProperty(rule, kIterPropFinalOnly, gIterationLoaded.finalOnly);
    IterRuleSetProperty(rule, kIterPropDepth, gIterationLoaded.depth);
    if (HasRandomPoints(rule)) {
        RestoreSeed(rule, gIterationLoaded.seed);
        IterRuleSetProperty(rule, kIterPropRandom, gIterationLoaded.random != 0);
    }
    IterRuleSetProperty(rule, kIterPropEndBatch, 0);
}

}  // namespace

SketchObject* PropIterationRule(const SketchObject* object)
{
    if (object && object->objClass == kClassIterationRule)
        return const_cast<SketchObject*>(object);
    return IterRuleOf(object);
}

void PropExchangeIteration(int32_t mode, SketchObject* object, ControlField* fields)
{
    SketchObject* rule = PropIterationRule(object);
    if (!rule)
        return;
    if (mode == kPaneLoad)
        LoadIteration(rule, fields);
    else if (mode == kPaneCancel)
        RestoreIteration(rule);
    // Apply has nothing left to do: the live apply changed the rule already.
}

void PropIterationApplyLive(SketchObject* object, ControlField* fields)
{
    SketchObject* rule = PropIterationRule(object);
    if (!rule)
        return;
    IterRuleSetProperty(rule, kIterPropBeginBatch, 0);
    IterRuleSetProperty(rule, kIterPropFinalOnly, fields[1].value.whole);
    IterRuleSetProperty(rule, kIterPropDepth, fields[0].value.whole);
    if (HasRandomPoints(rule)) {
        IterRuleSetProperty(rule, kIterPropRandom, fields[2].value.whole);
        if (fields[3].value.whole == 1) {
            IterRuleSetProperty(rule, kIterPropSeed, 0);  // 0 draws a new seed
            fields[3].value.whole = 0;
        }
    }
    IterRuleSetProperty(rule, kIterPropEndBatch, 0);
}

void PropExchangeParameter(int32_t mode, SketchObject* object, ControlField* fields)
{
    if (mode == kPaneCancel)
        return;
    ParamAnimationValues values{};
    ParamGetAnimation(object, &values, false);
    const double typed[5] = {fields[0].value.real, fields[1].value.real, fields[2].value.real,
                             fields[3].value.real, fields[4].value.real};
    if (mode == kPaneLoad) {
        fields[0].value.real = values.low;
        fields[1].value.real = values.high;
        fields[2].value.real = values.step;
        fields[3].value.real = values.seconds;
        fields[4].value.real = values.keyIncrement;
        fields[5].value.whole = !values.continuous;
        return;
    }
    const bool continuous = fields[5].value.whole == 0;
    const double shown[5] = {values.low, values.high, values.step, values.seconds, values.keyIncrement};
    // Values as they were shown are not converted back through the units,
    // which would round them.
    if (std::equal(typed, typed + 5, shown) && continuous == values.continuous)
        return;
    ParamAnimationValues next = values;
    next.low = typed[0];
    next.high = typed[1];
    next.step = typed[2];
    next.seconds = typed[3];
    next.keyIncrement = typed[4];
    next.continuous = continuous;
    ParamSetAnimation(object, next);
}

void PropExchangeTable(int32_t mode, SketchObject* object, ControlField* fields)
{
    const bool live = TableData(object)->live != 0;
    if (mode == kPaneLoad)
        fields[0].value.whole = live;
    else if (mode == kPaneApply && (fields[0].value.whole == 1) != live)
        TableSetSource(object, !live);
}
