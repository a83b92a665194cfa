// Iteration rules: counts and depth limits, the recompute that walks the map
// sequences, properties and the stored record. The scratch of a recompute
// holds n * ((m - 1) * depth + 2) states: records 0..n-1 the pre-images as they
// were, n..2n-1 a map's images on their way into the pre-images, and from
// (a * (m - 1) + 2) * n on the images of maps 2..m at level a, which the
// subtree of map 1 overwrites before those maps are walked.
#include "core/geometry/iteration.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "core/base/memory.h"
#include "core/base/random.h"
#include "core/base/record_transfer.h"
#include "core/base/stream.h"
#include "core/model/classes.h"
#include "core/model/preferences.h"
#include "core/geometry/path.h"
#include "core/geometry/point.h"
#include "core/model/handles.h"
#include "core/model/kinds.h"
#include "core/model/object.h"
#include "core/model/object_query.h"
#include "core/model/selection.h"
#include "core/model/sketch.h"
#include "core/model/walk.h"
#include "core/text/tables.h"
#include "core/values/expr_record.h"
#include "core/values/measurements.h"

// IterImageCount stops at this value, so its result still fits the int32_t fields and parameters
// that callers cast it to.
static constexpr int64_t kCountCap = std::numeric_limits<int32_t>::max();
// IterRuleRecompute adds one to gTextUpdateMode for the length of its run, so a run entered at 0
// still writes tables at 1, while a run nested inside it works at 2 and leaves them alone.
static constexpr int32_t kTextModeNoTables = 2;

IterRuleClassData* IterRuleData(SketchObject* rule)
{
    return ObjClassPart<IterRuleClassData>(rule);
}

const IterRuleClassData* IterRuleData(const SketchObject* rule)
{
    return ObjClassPart<IterRuleClassData>(rule);
}

static bool HasDepthParameter(const SketchObject* rule)
{
    return rule->row == kRowIterationRuleWithDepth;
}

// The parent list holds the depth value if there is one, then the n pre-images, the n images of
// map 1, those of map 2 and so on, and last the intermediates. The depth value shifts everything
// behind it by one.
static int32_t FirstPreImage(const SketchObject* rule)
{
    return HasDepthParameter(rule) ? 1 : 0;
}

// Counts from a record can ask for more parents than any list holds.
static int64_t FirstIntermediate(const SketchObject* rule)
{
    // With a depth value, 2 pre-images and 3 maps the answer is 1 + 2 * (1 + 3) = 9. Two 16-bit
    // counts can multiply to more than an int32_t holds, hence the 64-bit sum.
    const IterRuleClassData* r = IterRuleData(rule);
    return FirstPreImage(rule) + int64_t{r->preImageCount} * (1 + int64_t{r->mapCount});
}

static uint16_t ParentCount(const SketchObject* rule)
{
    uint16_t count = 0;
    ListEntriesAndCount(rule->parents, &count);
    return count;
}

// ---- Counts and depth limits

int64_t IterImageCount(int32_t depth, int32_t maps)
{
    // The count is maps + maps^2 + ... + maps^depth, as each level applies every map to each image
    // of the level before. Two maps at depth 3 give 2 + 4 + 8 = 14.
    if (depth <= 0 || maps <= 0)
        return 0;
    // With one map each level adds a single image. The loop would reach the same sum, but only
    // after depth passes.
    if (maps == 1)
        return depth;
    int64_t total = 0;
    int64_t power = 1;
    for (int32_t level = 0; level < depth; ++level) {
        power *= maps;
        total += power;
        // Both values are below 2^31 before each pass, so the next product and sum stay within
        // int64_t and the test catches them in time.
        if (total >= kCountCap || power >= kCountCap)
            return kCountCap;
    }
    return total;
}

static int64_t ImageLimit()
{
    // A negative preference counts as a limit of 0.
    return std::max<int64_t>(gPreferences.maxIterations, 0);
}

// The create hook's limits: the image limit for one map; with several, 20 and
// then as deep as the limit allows.
static int32_t LimitDepth(int32_t depth, int32_t maps)
{
    depth = std::max(depth, 0);
    if (maps == 1)
        return static_cast<int32_t>(std::min<int64_t>(depth, ImageLimit()));
    depth = std::min(depth, kIterTreeDepthLimit);
    // With a limit of 100 and 3 maps, depth 5 needs 363 images and depth 4 needs 120, so the depth
    // ends at 3 with 39. The loop stops at depth 1 even when that one level is still over the
    // limit.
    while (depth > 1 && IterImageCount(depth, maps) > ImageLimit())
        --depth;
    return depth;
}

// Turns the depth parameter's value into a whole depth. An absent, undefined, invalid, non-finite
// or negative value gives 0, and fractions are cut off, so 3.9 gives 3. With several maps only the
// depth itself is bounded here; IterSetDepth later lowers it further if the image count is too
// high.
int32_t IterDepthFromValue(const SketchObject* value, int32_t maps)
{
    if (!value || !value->defined)
        return 0;
    double v = 0;
    // Calculations are read straight from their own record, other values through MeasGetValue. For
    // a calculation v is still 0 here and gets its value in the next step.
    const bool valid = value->objClass == kCalcClass ? CalcData(value)->meas.valid != 0 : MeasGetValue(value, &v);
    if (value->objClass == kCalcClass)
        v = CalcData(value)->meas.value;
    if (!valid || !std::isfinite(v) || v < 0)
        return 0;
    const double limit = static_cast<double>(maps > 1 ? std::min<int64_t>(kIterTreeDepthLimit, ImageLimit())
                                                      : ImageLimit());
    // The bound is applied while the value is still a double, because converting one beyond the
    // int32_t range is undefined.
    return static_cast<int32_t>(std::min(std::trunc(v), limit));
}

// Sizes every iterated-images child and value table for count images.
static bool SizeChildren(SketchObject* rule, int32_t count)
{
    // Stops at the first child that can't be sized, which leaves the earlier ones at the new size.
    // IterSetDepth makes up for this by calling again with a smaller count.
    uint16_t n = 0;
    ListEntriesAndCount(rule->children, &n);
    for (uint16_t i = 0; i < n; ++i) {
        SketchObject* child = ObjFromHandle(ListGet(rule->children, i));
        if (!child)
            continue;
        if (child->objClass == kClassIteratedImage && !IterImagesAlloc(child, count))
            return false;
        // A table needs one row more than there are images, because row 0 shows the values before
        // the first step.
        if (child->row == kRowIterationTable && gTextUpdateMode < kTextModeNoTables &&
            !TableSetRowCount(child, count + 1))
            return false;
    }
    return true;
}

// Finds the largest depth not above the requested one that the limits and the memory for the
// children permit, stores it with its image count, and hands it back through depth. The answer is
// 0 when the tree limit, the image limit or memory lowered it, else 1; a negative request becomes
// 0 and still answers 1.
int32_t IterSetDepth(SketchObject* rule, int32_t* depth)
{
    IterRuleClassData* r = IterRuleData(rule);
    int32_t answer = 1;
    int32_t d = std::max(*depth, 0);
    if (r->mapCount > 1 && d > kIterTreeDepthLimit) {
        d = kIterTreeDepthLimit;
        answer = 0;
    }
    for (;;) {
        const int64_t count = IterImageCount(d, r->mapCount);
        // Depth 1 is kept even if its images exceed the limit, so a rule with many maps can still
        // show its first level.
        if (count > ImageLimit() && d > 1) {
            --d;
            answer = 0;
            continue;
        }
        const bool given = rule->givenIndex != -1;
        // A rule with a givenIndex takes the depth without its children being sized. Depth 0 also
        // leaves the loop, and the children are emptied below.
        if (given || d == 0 || SizeChildren(rule, static_cast<int32_t>(count)))
            break;
        ++r->allocFailures;
        // The first two failures lower the depth by one, the third drops straight to 2 so that a
        // deep rule doesn't retry at every level. If every attempt from depth 9 fails, the tries
        // are 9, 8, 7, 2, 1, and then depth 0 ends the loop.
        d = r->allocFailures > 2 && d > 2 ? 2 : d - 1;
        answer = 0;
    }
    if (d == 0)
        SizeChildren(rule, 0);
    r->imageCount = static_cast<int32_t>(IterImageCount(d, r->mapCount));
    r->depth = d;
    // The failure count covers one call only; the next one starts again with single steps.
    r->allocFailures = 0;
    *depth = d;
    return answer;
}

// ---- Creation, destruction, parents

static bool IsPoint(const SketchObject* o)
{
    return o->objClass == kClassPoint;
}

// Checks that the parent list fits the counts: both counts nonzero, at least one intermediate
// behind the images, and each image a point exactly when its pre-image is one. The create hook,
// the recompute and the record reader rely on it before they index parents by position.
StatusCode IterCheckParents(const SketchObject* rule)
{
    const IterRuleClassData* r = IterRuleData(rule);
    const int32_t first = FirstPreImage(rule);
    if (r->preImageCount == 0 || r->mapCount == 0 || ParentCount(rule) <= FirstIntermediate(rule))
        return kStatusMalformed;
    // The narrowing is sound only after the test above, which has shown the value to be below a
    // 16-bit parent count.
    const auto end = static_cast<int32_t>(FirstIntermediate(rule));
    // Every image is of the sort of its pre-image, and of a kind a rule takes.
    for (int32_t i = 0; i < end; ++i) {
        const SketchObject* p = ObjParent(rule, static_cast<uint16_t>(i));
        if (!p || !KindIsA(p->kind, IterRuleParentKind(rule, i)))
            return kStatusMalformed;
        // The remainder leads from an image back to its pre-image. With first = 1 and n = 2,
        // parent 6 is the second image of map 2, and 1 + 5 % 2 = 2 is the second pre-image. For
        // the depth value, i lies below first and the result has no meaning, so the next test
        // looks at i before it reads pre.
        const SketchObject* pre = ObjParent(rule, static_cast<uint16_t>(first + (i - first) % r->preImageCount));
        if (i >= first && IsPoint(p) != IsPoint(pre))
            return kStatusMalformed;
    }
    return kStatusOk;
}

// Fills a new rule from its IterRuleInit and answers 0 when the parents don't fit the counts. The
// children are not sized here; IterSetDepth does that at the start of each recompute.
int32_t IterRuleCreateHook(SketchObject* rule, void* init)
{
    if (!rule)
        return 1;
    IterRuleClassData* r = IterRuleData(rule);
    // The zeros matter beyond the counts: a null randomTable with size 0 is the state that
    // SizeRandomTable and IterRuleDestroy start from.
    std::memset(r, 0, sizeof *r);
    // A rule being read gets its counts from its record later.
    if (!init)
        return 1;
    const auto* in = static_cast<const IterRuleInit*>(init);
    r->preImageCount = in->preImageCount;
    r->mapCount = in->mapCount;
    r->finalOnly = in->finalOnly != 0;
    r->random = in->random != 0;
    r->seed = in->seed;
    if (IterCheckParents(rule) != kStatusOk)
        return 0;
    r->depth = LimitDepth(in->depth, r->mapCount);
    r->imageCount = static_cast<int32_t>(IterImageCount(r->depth, r->mapCount));
    return 1;
}

void IterRuleDestroy(SketchObject* rule)
{
    IterRuleClassData* r = IterRuleData(rule);
    MemFree(r->randomTable);
    r->randomTable = nullptr;
    r->randomTableSize = 0;
}

// For pre-images and images the kind follows the class of the parent that stands there now, so
// this alone doesn't tie an image to its pre-image; IterCheckParents compares the two separately.
// Intermediates may be any object.
int32_t IterRuleParentKind(const SketchObject* rule, int32_t index)
{
    if (HasDepthParameter(rule) && index == 0)
        return kKindMeasurement;
    if (index >= FirstIntermediate(rule))
        return kKindObject;
    const SketchObject* parent = ObjParent(rule, static_cast<uint16_t>(index));
    return parent && parent->objClass == kClassPoint ? kKindPoint : kKindMeasurement;
}

// ---- Saved states

static void CaptureState(const SketchObject* o, IterState* s)
{
    *s = IterState{.defined = o->defined, .valid = 0, .slot = {0, 0}};
    // A point keeps its two coordinates; a calculation keeps its valid flag and puts its value in
    // slot 1. For other classes only the defined flag is kept.
    if (o->objClass == kClassPoint) {
        const RealPoint p = PointPosition(o);
        s->slot[0] = p.x;
        s->slot[1] = p.y;
    } else if (o->objClass == kCalcClass) {
        s->valid = CalcData(o)->meas.valid;
        s->slot[1] = CalcData(o)->meas.value;
    }
}

static void RestoreState(SketchObject* o, const IterState& s)
{
    o->defined = s.defined;
    if (o->objClass == kClassPoint) {
        PointData(o)->x = s.slot[0];
        PointData(o)->y = s.slot[1];
        // The pixel position is derived from the coordinates just written, so it has to follow
        // them; an undefined point has none to refresh.
        if (o->defined)
            PointUpdatePixels(o);
    } else if (o->objClass == kCalcClass) {
        CalcData(o)->meas.valid = s.valid;
        CalcData(o)->meas.value = s.slot[1];
    }
}

// ---- Random points: images that are points on paths

static bool IsRandomPoint(const SketchObject* o)
{
    return o && o->row == kRowPointOnPath && o->objClass == kClassPoint;
}

static const PathInterface* PathOf(const SketchObject* point)
{
    const SketchObject* path = ObjParent(point, 0);
    return path ? PathInterfaceOf(path->kind) : nullptr;
}

static int32_t ParamWords(const SketchObject* point)
{
    const PathInterface* row = PathOf(point);
    // The clamp keeps a parameter within a PathParam, which is what the redraw below passes as its
    // buffer. A point without a path interface takes no room in the table.
    return row ? std::clamp(row->paramWords, 0, int32_t{sizeof(PathParam) / 4}) : 0;
}

enum RandomMode { kRandomCount, kRandomSave, kRandomRestore, kRandomRedraw };

// Counting answers the table's size in bytes; the other modes walk the same
// points in the same order and answer 0.
static int32_t IterRandomPoints(SketchObject* rule, RandomMode mode)
{
    IterRuleClassData* r = IterRuleData(rule);
    // The walk covers the image cells only, neither pre-images nor intermediates. A point that
    // fills two cells is visited twice and has two entries, which is harmless because both passes
    // see the same order.
    const int32_t first = FirstPreImage(rule) + r->preImageCount;
    const auto end = static_cast<int32_t>(std::min<int64_t>(FirstIntermediate(rule), ParentCount(rule)));
    int32_t bytes = 0;
    for (int32_t i = first; i < end; ++i) {
        SketchObject* p = ObjParent(rule, static_cast<uint16_t>(i));
        if (!IsRandomPoint(p))
            continue;
        const int32_t words = ParamWords(p);
        const int32_t size = 4 * words;
        // The table was sized by an earlier count; if a point now needs more words than it did
        // then, the walk ends before it runs past the block.
        if (mode != kRandomCount && bytes + size > r->randomTableSize)
            break;
        uint8_t* at = r->randomTable ? r->randomTable + bytes : nullptr;
        // Despite the names, PointLoadParams copies from the point into the table and
        // PointStoreParams from the table into the point.
        if (mode == kRandomSave && at)
            PointLoadParams(p, at, static_cast<uint16_t>(words));
        else if (mode == kRandomRestore && at && PointStoreParams(p, at, static_cast<uint16_t>(words)))
            RecomputeObject(p, nullptr, true);
        else if (mode == kRandomRedraw) {
            SketchObject* path = ObjParent(p, 0);
            PathParam param{};
            RealPoint position{};
            // The draw takes its numbers from the global generator, which RunWithScratch has set
            // to the rule's seed.
            PathOf(p)->randomParam(path, false, nullptr, &param, &position);
            if (PointStoreParams(p, &param, static_cast<uint16_t>(words)))
                RecomputeObject(p, nullptr, true);
        }
        // The offset advances in every mode, so saving and restoring find a point at the same
        // place. Two points of 2 words each lie at 0 and 8 in a table of 16 bytes.
        bytes += size;
    }
    return mode == kRandomCount ? bytes : 0;
}

// Fits the table to the current random points. With none it is freed, so elsewhere a non-null
// randomTable means that the rule has random points with parameters to keep.
static bool SizeRandomTable(SketchObject* rule)
{
    IterRuleClassData* r = IterRuleData(rule);
    const int32_t size = IterRandomPoints(rule, kRandomCount);
    if (size == r->randomTableSize)
        return true;
    if (size == 0) {
        MemFree(r->randomTable);
        r->randomTable = nullptr;
        r->randomTableSize = 0;
        return true;
    }
    // The allocation works on a local pointer, and the rule takes the new block and size together
    // only once it has succeeded.
    void* block = r->randomTable;
    if (!block)
        block = MemAlloc(static_cast<size_t>(size), kMemZero | kMemNoReserve);
    else if (!MemRealloc(&block, static_cast<size_t>(size), false))
        block = nullptr;
    if (!block)
        return false;
    r->randomTable = static_cast<uint8_t*>(block);
    r->randomTableSize = size;
    return true;
}

// ---- The run

struct IterWalk {
    SketchObject* rule;
    IterState* scratch;
    int32_t n;
    int32_t m;
    int32_t depth;
    int32_t firstPreImage;
    int32_t firstIntermediate;
    int32_t parentCount;
    // Images finished so far in this run, which is also the index of the next record in each
    // child's store.
    int32_t imageCounter;
    bool randomize;
};

static SketchObject* PreImage(const IterWalk& w, int32_t k)
{
    return ObjParent(w.rule, static_cast<uint16_t>(w.firstPreImage + k));
}

// Image k of map i (1-based).
static SketchObject* Image(const IterWalk& w, int32_t i, int32_t k)
{
    return ObjParent(w.rule, static_cast<uint16_t>(w.firstPreImage + w.n * i + k));
}

// The walk writes the pre-images directly, so the objects built on them have to be recomputed by
// hand after each step.
static void RecomputeIntermediates(const IterWalk& w)
{
    for (int32_t i = w.firstIntermediate; i < w.parentCount; ++i)
        if (SketchObject* o = ObjParent(w.rule, static_cast<uint16_t>(i)))
            RecomputeObject(o, nullptr, true);
}

// Some image of the map at position k is the pre-image at an earlier position.
static bool IterImageIsPreimage(const IterWalk& w, int32_t map)
{
    // MovePreImages writes the positions in order, so an image is spoilt only if it is a pre-image
    // written earlier. Mapping A to B and B to A needs the detour, since A has changed before B
    // reads it. Mapping A to B and B to C does not, because B is read before it is written.
    for (int32_t k = 1; k < w.n; ++k)
        for (int32_t j = 0; j < k; ++j)
            if (Image(w, map, k) == PreImage(w, j))
                return true;
    return false;
}

static void MovePreImages(IterWalk& w, int32_t map)
{
    const bool overlap = IterImageIsPreimage(w, map);
    if (overlap) {
        // All images are saved before the first pre-image changes. A null image leaves its record
        // unset, and the loop below skips that same position.
        for (int32_t k = 0; k < w.n; ++k)
            if (SketchObject* image = Image(w, map, k))
                CaptureState(image, &w.scratch[w.n + k]);
    }
    for (int32_t k = 0; k < w.n; ++k) {
        SketchObject* pre = PreImage(w, k);
        SketchObject* image = Image(w, map, k);
        if (!pre || !image || pre == image)
            continue;
        auto copy = kClassTable[pre->objClass].copyValues;
        if (overlap) {
            RestoreState(pre, w.scratch[w.n + k]);
        } else if (copy && pre->objClass == image->objClass) {
            copy(pre, image);
            // The copy is followed by a pixel update, just as RestoreState does it on the other
            // two paths.
            if (pre->objClass == kClassPoint && pre->defined)
                PointUpdatePixels(pre);
        } else {
            IterState s;
            CaptureState(image, &s);
            RestoreState(pre, s);
        }
    }
}

// Called once after each step, with the objects standing at their new image. Tables get a row, and
// each iterated image extends its boxes and appends one record to its store.
static void RecordImages(IterWalk& w, int32_t level)
{
    uint16_t count = 0;
    ListEntriesAndCount(w.rule->children, &count);
    for (uint16_t i = 0; i < count; ++i) {
        SketchObject* child = ObjFromHandle(ListGet(w.rule->children, i));
        if (!child)
            continue;
        // Row and level are one higher than the counters because row 0 and level 0 belong to the
        // values before the run.
        if (child->row == kRowIterationTable && gTextUpdateMode < kTextModeNoTables)
            TableUpdateColumns(child, w.imageCounter + 1, level + 1);
        if (child->objClass != kClassIteratedImage)
            continue;
        // An iterated image has the object it repeats as parent 0 and its rule as parent 1.
        SketchObject* o = ObjParent(child, 0);
        IterImagesClassData* d = IterImagesData(child);
        if (!o)
            continue;
        if (o->defined) {
            d->hasImage = 1;
            const uint8_t visibility = o->visibility;
            // The bounds are taken as if the object were shown, and its own visibility is put back
            // right after, so a hidden original stays hidden.
            o->visibility = kVisShown;
            ObjUnionBounds(&d->imagesBox, o);
            o->visibility = visibility;
            if (const IntRect* outer = ObjOuterBox(o))
                RectUnion(*outer, &d->outerBox);
        }
        // The last test keeps the cursor inside the store, which was sized for imageCount records.
        if (!d->store || !d->filler || w.imageCounter >= d->imageCount)
            continue;
        // The filler also runs for an undefined object, so record k still belongs to step k when
        // some steps have no image.
        d->filler(o, d->cursor, nullptr);
        // The colour takes the last four bytes of the record.
        if (d->colorPerImage)
            std::memcpy(d->cursor + d->stride - 4, &o->color, sizeof(int32_t));
        d->cursor += d->stride;
    }
}

// One map sequence step after another, depth first: level a's images of maps
// 2..m are saved before map 1's subtree moves everything on.
static void IterRun(IterWalk& w, int32_t level)
{
    for (int32_t a = level; a < w.depth; ++a) {
        // With n = 2, m = 3 and depth 2, level 0 saves into records 4 to 7 and level 1 into 8 to
        // 11, which fills the 12 records exactly. Each level has its own range, so the calls below
        // it leave the saved images intact.
        const int32_t saved = (a * (w.m - 1) + 2) * w.n;
        for (int32_t i = 2; i <= w.m; ++i)
            for (int32_t k = 0; k < w.n; ++k)
                if (SketchObject* image = Image(w, i, k))
                    CaptureState(image, &w.scratch[saved + (i - 2) * w.n + k]);
        for (int32_t i = 1; i <= w.m; ++i) {
            if (i > 1) {
                for (int32_t k = 0; k < w.n; ++k)
                    if (SketchObject* image = Image(w, i, k))
                        RestoreState(image, w.scratch[saved + (i - 2) * w.n + k]);
            }
            MovePreImages(w, i);
            // Redrawing comes after the pre-images have moved, as a path may depend on them, and
            // before the intermediates, which may depend on the random points.
            if (w.randomize)
                IterRandomPoints(w.rule, kRandomRedraw);
            RecomputeIntermediates(w);
            RecordImages(w, a);
            ++w.imageCounter;
            // With 2 maps and depth 2 the images come in the order 1, 1-1, 1-2, 2, 2-1, 2-2.
            // Stores and table rows follow this order, not level by level.
            if (w.m > 1 && a < w.depth - 1)
                IterRun(w, a + 1);
        }
        // With several maps the recursion has already walked the deeper levels. The outer loop
        // serves a single map, which can be iterated far deeper without using the stack.
        if (w.m > 1)
            return;
    }
}

// Empties what every iterated child collects in a run and points its cursor
// at the store's start.
static void PrepareChildren(SketchObject* rule)
{
    uint16_t count = 0;
    ListEntriesAndCount(rule->children, &count);
    for (uint16_t i = 0; i < count; ++i) {
        SketchObject* child = ObjFromHandle(ListGet(rule->children, i));
        if (!child || child->objClass != kClassIteratedImage)
            continue;
        IterImagesClassData* d = IterImagesData(child);
        SketchObject* o = ObjParent(child, 0);
        // The store may have moved or been resized since the last run, so the cursor is taken from
        // it anew.
        d->cursor = d->store;
        if (o && d->store) {
            const int32_t shape = kClassTable[o->objClass].shape;
            if (shape >= 0 && shape < kShapeRowCount)
                d->filler = kShapeTable[shape].filler(o, false, &d->context[1]);
        }
        d->pending = 1;
        d->hasImage = 0;
        d->imagesBox = kRectEmpty;
        d->outerBox = kRectEmpty;
    }
}

// After the run: the one-map final points and the second boxes.
static void FinishChildren(SketchObject* rule, bool oneMap)
{
    uint16_t count = 0;
    ListEntriesAndCount(rule->children, &count);
    for (uint16_t i = 0; i < count; ++i) {
        SketchObject* child = ObjFromHandle(ListGet(rule->children, i));
        SketchObject* o = child && child->objClass == kClassIteratedImage ? ObjParent(child, 0) : nullptr;
        if (!o)
            continue;
        IterImagesClassData* d = IterImagesData(child);
        // With one map the last step is the deepest image, so the object now stands at the final
        // position. With several maps it is merely the end of the last branch. This has to run
        // before the pre-images are restored.
        if (oneMap && o->objClass == kClassPoint) {
            d->finalDefined = o->defined;
            d->finalPosition = PointPosition(o);
        }
    }
}

static void FinishSecondBoxes(SketchObject* rule)
{
    uint16_t count = 0;
    ListEntriesAndCount(rule->children, &count);
    for (uint16_t i = 0; i < count; ++i) {
        SketchObject* child = ObjFromHandle(ListGet(rule->children, i));
        SketchObject* o = child && child->objClass == kClassIteratedImage ? ObjParent(child, 0) : nullptr;
        // RecordImages collects an outer box only from objects that have one; for the others the
        // plain bounds stand in.
        if (o && !ObjOuterBox(o))
            IterImagesData(child)->outerBox = IterImagesData(child)->imagesBox;
    }
}

// Fills row 0 with the values before the first step, so it must run while the pre-images are still
// untouched.
static void UpdateTablesAtStart(SketchObject* rule)
{
    if (gTextUpdateMode >= kTextModeNoTables)
        return;
    uint16_t count = 0;
    ListEntriesAndCount(rule->children, &count);
    for (uint16_t i = 0; i < count; ++i) {
        SketchObject* child = ObjFromHandle(ListGet(rule->children, i));
        if (child && child->row == kRowIterationTable)
            TableUpdateColumns(child, 0, 0);
    }
}

// Steps b to l of a recompute, with the depth already fitted.
static void RunWithScratch(SketchObject* rule)
{
    IterRuleClassData* r = IterRuleData(rule);
    const int32_t n = r->preImageCount;
    const int32_t m = r->mapCount;
    // This and the next two exits come before the children are reset or a pre-image moves, so
    // running out of memory here leaves the sketch's objects in place.
    if (!SizeRandomTable(rule))
        return;
    const size_t records = static_cast<size_t>(n) * static_cast<size_t>((m - 1) * r->depth + 2);
    if (!MemCanAllocate(records * sizeof(IterState), 1, false))
        return;
    auto* scratch = static_cast<IterState*>(MemAlloc(records * sizeof(IterState), kMemNoReserve));
    if (!scratch)
        return;
    const bool random = r->randomTable != nullptr;
    // Starting each run from the rule's own seed makes a recompute draw the same random points
    // again. The global seed is put back afterwards, so other users of the generator don't notice
    // the run.
    const uint32_t globalSeed = RandGetSeed();
    if (random) {
        RandSetSeed(r->seed);
        IterRandomPoints(rule, kRandomSave);
    }
    PrepareChildren(rule);
    IterWalk w{.rule = rule, .scratch = scratch, .n = n, .m = m, .depth = r->depth,
               .firstPreImage = FirstPreImage(rule), .firstIntermediate = static_cast<int32_t>(FirstIntermediate(rule)),
               .parentCount = ParentCount(rule), .imageCounter = 0, .randomize = random && r->random};
    // These records bring the sketch back after the run; IterRun writes only from record n on.
    for (int32_t k = 0; k < n; ++k)
        if (SketchObject* pre = PreImage(w, k))
            CaptureState(pre, &scratch[k]);
    UpdateTablesAtStart(rule);
    if (r->depth > 0)
        IterRun(w, 0);
    FinishChildren(rule, m == 1);
    for (int32_t k = 0; k < n; ++k)
        if (SketchObject* pre = PreImage(w, k))
            RestoreState(pre, scratch[k]);
    FinishSecondBoxes(rule);
    MemFree(scratch);
    if (random) {
        // The parameters return after the pre-images, because each random point is recomputed on
        // its path, which may depend on them. The intermediates follow last, when everything below
        // them is back in place.
        IterRandomPoints(rule, kRandomRestore);
        RandSetSeed(globalSeed);
    }
    RecomputeIntermediates(w);
}

void IterRuleRecompute(SketchObject* rule)
{
    IterRuleClassData* r = IterRuleData(rule);
    ++gTextUpdateMode;
    int32_t depth = r->depth;
    // The depth is fitted again on each recompute, as the image limit or the children may have
    // changed. A lowered depth replaces the stored one, so the larger request is not remembered.
    IterSetDepth(rule, &depth);
    rule->bounds = kRectEmpty;
    // The rule has no picture of its own; the results of a run are in its children.
    rule->defined = 0;
    if (rule->children && IterCheckParents(rule) == kStatusOk)
        RunWithScratch(rule);
    --gTextUpdateMode;
}

int32_t IterRuleCompute(SketchObject* rule, std::span<const uint32_t>)
{
    IterRuleRecompute(rule);
    return 0;
}

int32_t IterRuleComputeWithDepth(SketchObject* rule, std::span<const uint32_t> parents)
{
    IterRuleClassData* r = IterRuleData(rule);
    const int32_t depth = IterDepthFromValue(ObjParentAt(parents, 0), r->mapCount);
    // The depth can be stored unfitted because the recompute passes it through IterSetDepth before
    // using it.
    if (depth != r->depth)
        r->depth = depth;
    IterRuleRecompute(rule);
    return 0;
}

// ---- Properties

void IterRulePropagate(SketchObject* rule, bool recompute)
{
    if (recompute) {
        ObjRecomputeDependents(rule);
        return;
    }
    uint16_t count = 0;
    ListEntriesAndCount(rule->children, &count);
    for (uint16_t i = 0; i < count; ++i)
        if (SketchObject* child = ObjFromHandle(ListGet(rule->children, i)))
            SkInvalidateObject(child);
}

// Two draws make one seed, the first shifted into the upper half. Separate statements fix which
// draw comes first.
uint32_t IterDrawSeed()
{
    const auto high = static_cast<uint32_t>(RandNext());
    const auto low = static_cast<uint32_t>(RandNext());
    return high << 16 | low;
}

// Each case stores its value at once and only decides whether the children need a recompute or a
// redraw. The shared end then carries that out, saves it for the end of a batch, or drops it for a
// rule with a givenIndex.
void IterRuleSetProperty(SketchObject* rule, int32_t property, int32_t value)
{
    IterRuleClassData* r = IterRuleData(rule);
    bool recompute = false;
    bool redraw = false;
    switch (property) {
    case kIterPropDepth: {
        if (value == r->depth)
            return;
        int32_t depth = value;
        // The stored depth may end up below the value asked for. On a rule with a depth parameter
        // it lasts until IterRuleComputeWithDepth next reads the parameter.
        IterSetDepth(rule, &depth);
        recompute = true;
        break;
    }
    case kIterPropFinalOnly:
        if ((value != 0) == (r->finalOnly != 0))
            return;
        r->finalOnly = value != 0;
        redraw = true;
        break;
    case kIterPropSeed: {
        // A value of 0 asks for a fresh seed instead of setting 0.
        const uint32_t seed = value == 0 ? IterDrawSeed() : static_cast<uint32_t>(value);
        if (seed == r->seed)
            return;
        r->seed = seed;
        // The seed shows only if points are redrawn at each step and there are such points;
        // otherwise it is just stored.
        recompute = r->random && r->randomTable;
        break;
    }
    case kIterPropRandom:
        if ((value != 0) == (r->random != 0))
            return;
        r->random = value != 0;
        recompute = r->randomTable != nullptr;
        break;
    case kIterPropBeginBatch:
        // Between begin and end the changes only raise pending flags. A new depth and a new
        // final-only setting in one batch thus cost a single recompute, which takes precedence
        // over the redraw.
        r->batch = 1;
        r->pendingRecompute = r->pendingRedraw = 0;
        return;
    case kIterPropEndBatch:
        r->batch = 0;
        recompute = r->pendingRecompute != 0;
        redraw = r->pendingRedraw != 0;
        r->pendingRecompute = r->pendingRedraw = 0;
        break;
    default:
        return;
    }
    if (rule->givenIndex != -1)
        return;
    if (r->batch) {
        r->pendingRecompute |= recompute;
        r->pendingRedraw |= redraw;
        return;
    }
    if (recompute || redraw)
        IterRulePropagate(rule, recompute);
}

SketchObject* IterRuleOf(const SketchObject* child)
{
    if (!child)
        return nullptr;
    // The rule is parent 1 of an iterated image, whose parent 0 is the repeated object, but parent
    // 0 of a table.
    const int32_t index = child->objClass == kClassIteratedImage ? 1 : child->row == kRowIterationTable ? 0 : -1;
    SketchObject* rule = index >= 0 ? ObjParent(child, static_cast<uint16_t>(index)) : nullptr;
    return rule && rule->objClass == kClassIterationRule ? rule : nullptr;
}

static bool AdjustRule(SketchObject* rule, int32_t property, int32_t value)
{
    IterRuleClassData* r = IterRuleData(rule);
    if (property == kIterPropDepth) {
        // For the depth, value is a difference. The sum is formed in 64 bits so that it can't
        // overflow, and a result below 1 is refused: depth 1 with -1 leaves the rule unchanged and
        // answers false.
        const int64_t depth = int64_t{r->depth} + value;
        if (depth <= 0 || depth > std::numeric_limits<int32_t>::max())
            return false;
        IterRuleSetProperty(rule, kIterPropDepth, static_cast<int32_t>(depth));
        return true;
    }
    if (property == kIterPropSeed) {
        // A rule that already redraws gets a new seed. One that has random points but keeps them
        // fixed is switched to redrawing first, with its present seed.
        if (r->random)
            IterRuleSetProperty(rule, kIterPropSeed, 0);
        else if (r->randomTable)
            IterRuleSetProperty(rule, kIterPropRandom, 1);
        else
            return false;
        return true;
    }
    IterRuleSetProperty(rule, property, value);
    return true;
}

bool IterAdjustSelected(int32_t property, int32_t value)
{
    uint16_t count = 0;
    ListHandle selected = 0;
    if (!SelToList(&count, &selected, 0))
        return false;
    // The rules change in place of their first selected child; the list then
    // holds each rule once, since a recompute uses the visit stamps.
    uint16_t rules = 0;
    for (uint16_t i = 0; i < count; ++i) {
        SketchObject* rule = IterRuleOf(ObjFromHandle(ListGet(selected, i)));
        bool seen = false;
        for (uint16_t k = 0; rule && k < rules; ++k)
            seen = seen || ListGet(selected, k) == rule->handle;
        // At most one rule is written per entry read, so the writes don't overtake the reads. If
        // the first two selected objects belong to rule R and the third to rule S, the list then
        // starts with R, S.
        if (rule && !seen)
            ListEntries(selected)[rules++] = rule->handle;
    }
    bool applied = false;
    for (uint16_t k = 0; k < rules; ++k)
        if (SketchObject* rule = ObjFromHandle(ListGet(selected, k)))
            applied |= AdjustRule(rule, property, value);
    ListFree(&selected);
    return applied;
}

// ---- The stored record

static_assert(offsetof(IterRuleClassData, seed) + sizeof(uint32_t) == sizeof(IterRuleInit));
static constexpr uint32_t kRuleNativeSize = sizeof(IterRuleInit);

static StatusCode ReadStored(IterRuleInit* out, const uint8_t* in)
{
    uint32_t depth = StreamGetU32(in + 16);
    // The 32-bit depth at offset 16 comes first, and the 16-bit one at offset 0 is used only when
    // that is zero. ConvertRule writes zero at offset 0, so a saved depth of 0 still reads back as
    // 0.
    if (depth == 0)
        depth = StreamGetU16(in);
    IterRuleInit r{.preImageCount = StreamGetU16(in + 6), .mapCount = StreamGetU16(in + 8),
                   .depth = static_cast<int32_t>(depth), .finalOnly = StreamGetU16(in + 4) != 0,
                   .random = StreamGetU16(in + 2) != 0, .seed = StreamGetU32(in + 12)};
    if (depth > static_cast<uint32_t>(std::numeric_limits<int32_t>::max()) || r.preImageCount == 0 ||
        r.mapCount == 0)
        return kStatusMalformed;
    *out = r;
    return kStatusOk;
}

static StatusCode ConvertRule(void* destination, const void* source, bool fromStored, const TransferSide*)
{
    IterRuleInit r;
    if (fromStored) {
        StatusCode status = ReadStored(&r, static_cast<const uint8_t*>(source));
        // A malformed record leaves the destination as it was.
        if (status == kStatusOk)
            std::memcpy(destination, &r, sizeof r);
        return status;
    }
    std::memcpy(&r, source, sizeof r);
    auto* out = static_cast<uint8_t*>(destination);
    // Clearing first gives fixed contents to the bytes that no field covers, at offsets 0, 1, 10
    // and 11.
    std::memset(out, 0, kIterRuleRecordSize);
    StreamPutU16(out + 2, static_cast<uint16_t>(r.random != 0));
    StreamPutU16(out + 4, static_cast<uint16_t>(r.finalOnly != 0));
    StreamPutU16(out + 6, r.preImageCount);
    StreamPutU16(out + 8, r.mapCount);
    StreamPutU32(out + 12, r.seed);
    StreamPutU32(out + 16, static_cast<uint32_t>(std::max(r.depth, 0)));
    return kStatusOk;
}

StatusCode IterRuleRecordIO(TransferContext* context)
{
    StatusCode status = kStatusOk;
    if (TransferCheckLength(context, &status, kIterRuleRecordSize, kIterRuleRecordSize))
        return status;
    const TransferSide& to = context->destination;
    // Only a move into an object's record changes a live rule. Other transfers end after the field
    // has been converted, without the checks below.
    const bool intoObject = context->operation == kTransferMove && to.mode == kTransferObject &&
                            to.addressing == kTransferObjectRecord;
    auto* rule = intoObject ? reinterpret_cast<SketchObject*>(to.base) : nullptr;
    IterRuleInit before{};
    // Kept because the parent check reads the counts from the rule itself: the new ones must be in
    // place before they can be judged, and the old ones return if they fail.
    if (rule)
        std::memcpy(&before, IterRuleData(rule), sizeof before);
    uint8_t temp[kIterRuleRecordSize];
    if (StatusKeepWorse(&status, TransferField(context, temp, sizeof(SketchObject), kRuleNativeSize,
                                               kIterRuleRecordSize, ConvertRule)))
        return status;
    if (!rule)
        return status;
    IterRuleClassData* r = IterRuleData(rule);
    if (IterCheckParents(rule) != kStatusOk) {
        std::memcpy(r, &before, sizeof before);
        return kStatusMalformed;
    }
    r->finalOnly = r->finalOnly != 0;
    r->random = r->random != 0;
    // The stored depth may exceed the present image limit, so it is fitted as for a new rule. The
    // image count is not part of the record and is derived again here.
    r->depth = LimitDepth(r->depth, r->mapCount);
    r->imageCount = static_cast<int32_t>(IterImageCount(r->depth, r->mapCount));
    return status;
}
