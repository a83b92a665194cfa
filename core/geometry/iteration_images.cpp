// Iterated images: the store of shape-row instances, its walk over the images
// shown, and the class slots that draw and test it through the kept object's
// shape row. A compute publishes what the rule's last run collected; until
// then the object is pending and answers no hit.
#include <algorithm>
#include <cstring>

#include "core/base/memory.h"
#include "core/model/classes.h"
#include "core/model/preferences.h"
#include "core/geometry/iteration.h"
#include "core/model/object.h"
#include "core/model/sketch.h"
#include "core/model/ui_metrics.h"
#include "core/model/draw.h"
#include "core/model/walk.h"
#include "core/model/constructions.h"

// Holds the instances that a rule produces for one kept object and shows them through the shape
// table. Parent 0 is the kept object and decides the shape row, which supplies the instance
// layout, the filler and the functions that draw and test. The create hook fixes the instance size
// and normally allocates the store. Drawing, hit test and marquee hand IterWalkInstances to the
// row, so the choice between all images and the final ones is made in one place.
static constexpr int32_t kActivityReadFirst = 2;
static constexpr int32_t kActivityReadLast = 4;

IterImagesClassData* IterImagesData(SketchObject* images)
{
    return ObjClassPart<IterImagesClassData>(images);
}

const IterImagesClassData* IterImagesData(const SketchObject* images)
{
    return ObjClassPart<IterImagesClassData>(images);
}

// Null if the kept object is missing or its class has no shape row, in which case the callers draw
// nothing and report no hit.
static const ShapeRow* KeptRow(const SketchObject* images)
{
    const SketchObject* kept = ObjParent(images, 0);
    const int32_t shape = kept ? kClassTable[kept->objClass].shape : -1;
    return shape >= 0 && shape < kShapeRowCount ? &kShapeTable[shape] : nullptr;
}

// With a single map the images of a point form one sequence instead of a branching tree.
bool IterIsPointMap(const SketchObject* object)
{
    if (!object || object->objClass != kClassIteratedImage)
        return false;
    const SketchObject* kept = ObjParent(object, 0);
    const SketchObject* rule = IterRuleOf(object);
    return kept && rule && kept->objClass == kClassPoint && IterRuleData(rule)->mapCount == 1;
}

// ---- The store

int32_t IterImagesAlloc(SketchObject* images, int32_t count)
{
    IterImagesClassData* d = IterImagesData(images);
    count = std::max(count, 0);
    // At least one byte is requested, so a count of 0 still yields a store that is not null.
    const size_t bytes = std::max<size_t>(static_cast<size_t>(d->stride) * static_cast<size_t>(count), 1);
    // Comparing the count is enough as long as the stride stays as the create hook set it.
    if (d->store && count == d->imageCount)
        return 1;
    if (!d->store) {
        d->store = static_cast<uint8_t*>(MemAlloc(bytes + 1, kMemZero | kMemNoReserve));
        if (!d->store)
            return 0;
    } else {
        // The call works on a local pointer, so d->store and imageCount keep their values when it
        // fails.
        void* block = d->store;
        if (!MemRealloc(&block, bytes, false))
            return 0;
        d->store = static_cast<uint8_t*>(block);
    }
    d->imageCount = count;
    d->cursor = d->store;
    return 1;
}

// Returns 0 if the kept object is missing or the store cannot be allocated; a missing rule or
// shape row still counts as success.
int32_t IterImagesCreateHook(SketchObject* images, void*)
{
    if (!images)
        return 1;
    IterImagesClassData* d = IterImagesData(images);
    std::memset(d, 0, sizeof *d);
    const SketchObject* kept = ObjParent(images, 0);
    const SketchObject* rule = IterRuleOf(images);
    const ShapeRow* row = KeptRow(images);
    if (!kept)
        return 0;
    d->colorPerImage = kept->row == kRowColorImage;
    int32_t size = 0;
    if (row) {
        row->layout(kept, false, &d->context[0], &size);
        d->filler = row->filler(kept, false, &d->context[1]);
    }
    // A color per image takes 4 bytes behind the shape's data: a layout size of 24 gives a stride
    // of 28.
    d->stride = size + (d->colorPerImage ? 4 : 0);
    d->imagesBox = kRectEmpty;
    // Without a rule or a shape row there is nothing to store; while a document
    // is read, the rule's first recompute sizes the store.
    const int32_t activity = gCurrentSketch->activity;
    if (!rule || !row || (activity >= kActivityReadFirst && activity <= kActivityReadLast))
        return 1;
    return IterImagesAlloc(images, IterRuleData(rule)->imageCount);
}

void IterImagesDestroy(SketchObject* images)
{
    IterImagesClassData* d = IterImagesData(images);
    MemFree(d->store);
    // The walk tests this pointer, so once it is null a later walk visits nothing.
    d->store = nullptr;
    d->cursor = nullptr;
}

int32_t IterImagesCompute(SketchObject* images, std::span<const uint32_t>)
{
    IterImagesClassData* d = IterImagesData(images);
    // Bounds are replaced only for a pending result, while defined follows hasImage on each call.
    if (d->pending) {
        images->bounds = d->imagesBox;
        d->pending = 0;
    }
    images->defined = d->hasImage != 0;
    return images->defined;
}

// ---- The walk

static const uint8_t* InstanceAt(const IterImagesClassData* d, int64_t index)
{
    return d->store + index * d->stride;
}

// Store position of the leaf whose map sequence is digits[0..depth-1]: each
// node is followed by its subtree, so a node at level j (from 1) skips the
// whole subtrees of its earlier siblings, 1 + m + ... + m^(depth - j) each.
static int64_t LeafIndex(const int32_t* digits, int32_t depth, int32_t m)
{
    // Starts past the depth - 1 ancestors that precede the first leaf. With m = 2 and depth = 3,
    // subtrees take 7, 3 and 1 entries, so the digits {1, 0, 0} give 2 + 7 = 9 in a store of 2 + 4
    // + 8 = 14.
    int64_t index = depth - 1;
    int64_t subtree = 1;
    for (int32_t j = depth; j >= 1; --j) {
        index += digits[j - 1] * subtree;
        subtree = subtree * m + 1;
    }
    return index;
}

// Visits the leaves in groups of m siblings, which stand side by side in the store, so the last
// digit stays 0 and only those before it are counted up. With m = 2 and depth = 3 the groups begin
// at 2, 5, 9 and 12. The callback gets a running number from 0, not the store index.
static int32_t WalkLeaves(const IterImagesClassData* d, int32_t depth, int32_t m, ShapeInstanceFn callback,
                          void* user)
{
    int32_t digits[kIterTreeDepthLimit] = {};
    int32_t visited = 0;
    for (;;) {
        const int64_t first = LeafIndex(digits, depth, m);
        for (int32_t leaf = 0; leaf < m; ++leaf) {
            // The store may hold fewer images than the depth calls for; the walk then ends as if
            // complete.
            if (first + leaf >= d->imageCount)
                return 1;
            if (!callback(user, InstanceAt(d, first + leaf), visited++))
                return 0;
        }
        // The next group of leaves: count up over the first depth - 1 digits.
        int32_t j = depth - 2;
        // Carries like a counter in base m: with m = 2, {0, 1} becomes {1, 0}. Running off the
        // front means the last group is done.
        while (j >= 0 && ++digits[j] == m)
            digits[j--] = 0;
        if (j < 0)
            return 1;
    }
}

// A callback that returns 0 stops the walk and makes the result 0; a finished or empty walk
// returns 1.
int32_t IterWalkInstances(void* data, ShapeInstanceFn callback, void* user)
{
    auto* images = static_cast<SketchObject*>(data);
    const IterImagesClassData* d = IterImagesData(images);
    const SketchObject* rule = IterRuleOf(images);
    if (!d->store || d->imageCount <= 0)
        return 1;
    const IterRuleClassData* r = rule ? IterRuleData(rule) : nullptr;
    if (!r || !r->finalOnly) {
        for (int32_t i = 0; i < d->imageCount; ++i)
            if (!callback(user, InstanceAt(d, i), i))
                return 0;
        return 1;
    }
    // One map gives a plain sequence, so the final image is the last entry.
    if (r->mapCount == 1)
        return callback(user, InstanceAt(d, d->imageCount - 1), d->imageCount - 1);
    // WalkLeaves has kIterTreeDepthLimit digits and starts at index depth - 1, so the depth must
    // stay between 1 and that limit.
    const int32_t depth = std::clamp(r->depth, 1, kIterTreeDepthLimit);
    return WalkLeaves(d, depth, r->mapCount, callback, user);
}

// ---- Drawing and tests

void IterImagesShapeOp(GraphicsPort* port, SketchObject* images, int32_t k)
{
    const ShapeRow* row = KeptRow(images);
    if (!row)
        return;
    IterImagesData(images)->pending = 0;
    // Another k or a null entry draws nothing. The object is passed twice, as the thing to draw
    // and as the data for the walk.
    const ShapeDrawFn entries[] = {row->draw, row->drawSelection, row->drawAll};
    if (k >= 0 && k < 3 && entries[k])
        entries[k](port, images, IterWalkInstances, images);
}

void IterImagesDraw(GraphicsPort* port, SketchObject* images)
{
    IterImagesShapeOp(port, images, 0);
}

void IterImagesDrawSelection(GraphicsPort* port, SketchObject* images)
{
    IterImagesShapeOp(port, images, 1);
}

void IterImagesScaledDraw(GraphicsPort* port, SketchObject* images)
{
    SketchObject* rule = IterRuleOf(images);
    if (!rule)
        return;
    // The rule goes first because the images take over what it collected. Both are recomputed
    // again after drawing, under newly set up metrics, so that results for the caller's metrics do
    // not stay behind.
    RecomputeObject(rule, nullptr, true);
    RecomputeObject(images, nullptr, true);
    IterImagesShapeOp(port, images, 2);
    const UIMetrics saved = gUIMetrics;
    SetupUIMetrics();
    RecomputeObject(rule, nullptr, true);
    RecomputeObject(images, nullptr, true);
    gUIMetrics = saved;
}

int32_t IterImagesHit(SketchObject* images, IntPoint point)
{
    const ShapeRow* row = KeptRow(images);
    if (IterImagesData(images)->pending || !images->defined || !row || !row->hitTest)
        return 0;
    return row->hitTest(point, images, IterWalkInstances, images);
}

int32_t IterImagesMarquee(SketchObject* images, const IntRect* marquee)
{
    const ShapeRow* row = KeptRow(images);
    IterImagesData(images)->pending = 0;
    if (!images->defined || !row)
        return 0;
    // A shape without a marquee test is judged by its bounds alone.
    if (!row->marqueeTest)
        return RectContainsRect(images->bounds, *marquee);
    return row->marqueeTest(marquee, images, IterWalkInstances, images);
}
