// Applying text styles and colours to objects and the selection.
#include "core/text/text_style.h"

#include <iterator>

#include "core/model/classes.h"
#include "core/model/preferences.h"
#include "core/model/hooks.h"
#include "core/model/motion_platform.h"
#include "core/model/object.h"
#include "core/model/sketch.h"
#include "core/text/editor_platform.h"
#include "core/text/labels.h"
#include "core/text/layout_edit.h"
#include "core/text/tables.h"
#include "core/text/text_objects.h"
#include "core/values/measurements.h"
#include "core/model/kind_table.h"

// The font sizes that a size step moves between.
static constexpr int16_t kSizeSteps[] = {8, 9, 10, 12, 14, 18, 24, 36, 48, 64, 72, 128};
static constexpr int32_t kSizeStepCount = static_cast<int32_t>(std::size(kSizeSteps));

// TextStyleStepSize finds its place by comparing neighbouring entries, so the sizes must ascend.
static_assert(kSizeStepCount == 12 && TableAscends(kSizeSteps));

using TextLayoutFunction = int32_t (*)(SketchObject* object);

// By text category. Buttons (3) get their layout function with their module;
// until then nothing of theirs is laid out.
static int32_t ButtonRelayout(SketchObject* object)
{
    return kCoreHooks.layoutButton(object);
}

// The index is the text category, so the order here must match the class table's numbers; an entry
// without a function would lay out nothing.
static constexpr TextLayoutFunction kTextLayouts[kTextCategoryCount] = {
    LabelMeasure, TextObjectFitBox, MeasTextBounds, ButtonRelayout, TableRelayout,
};

// Function plots remember their colour here instead of under their class's colorIndex.
static constexpr int32_t kPlotColorIndex = 4;
static constexpr int32_t kBucketColors = 1;
static constexpr int32_t kBucketTextStyle = 14;

static int32_t TextCategory(const SketchObject* object)
{
    return kClassTable[object->objClass].textCategory;
}

static void InvalidateText(const SketchObject* object, int32_t category)
{
    IntRect rect;
    if (category != 0)
        SkInvalidateObject(object);
    else if (LabelGetRect(object, &rect))
        SkInvalidateRect(&rect);
}

int32_t ObjRelayoutText(SketchObject* object, bool invalidate)
{
    int32_t category = TextCategory(object);
    if (category < 0 || category >= kTextCategoryCount)
        return 0;
    // The first call covers the area the text has now, the one after layout its new area; without
    // both, text that shrinks or moves would leave old pixels or miss new ones.
    if (invalidate)
        InvalidateText(object, category);
    TextLayoutFunction layout = kTextLayouts[category];
    int32_t result = layout ? layout(object) : 0;
    if (invalidate)
        InvalidateText(object, category);
    return result;
}

// Only the sign of step counts, and each call moves one entry. A size between entries goes to its
// neighbour in that direction: 13 steps up to 14 and down to 12. Outside the table, 5 steps up to
// 8 and 200 down to 128, while 128 up and 8 down stay as they are.
int16_t TextStyleStepSize(int16_t size, int32_t step)
{
    if (step > 0) {
        for (int32_t i = 1; i < kSizeStepCount; ++i)
            if (kSizeSteps[i] > size && kSizeSteps[i - 1] <= size)
                return kSizeSteps[i];
        return size < kSizeSteps[0] ? kSizeSteps[0] : size;
    }
    if (step < 0) {
        for (int32_t i = kSizeStepCount - 2; i >= 0; --i)
            if (kSizeSteps[i] < size && kSizeSteps[i + 1] >= size)
                return kSizeSteps[i];
        return size > kSizeSteps[kSizeStepCount - 1] ? kSizeSteps[kSizeStepCount - 1] : size;
    }
    return size;
}

// The text part's base style, which its layout uses, takes the change and a
// stepped size; a caption's whole text takes the change too.
static void ApplyToText(SketchObject* object, const TextStyle& change, bool stepped, bool wholeText)
{
    TextClassData* data = TextData(object);
    if (data->root)
        TextStyleOverride(&data->style, change);
    // ObjApplyTextStyle has already stepped the object's style; copying its size keeps both styles
    // equal instead of stepping this one from its own size.
    if (stepped)
        data->style.size = object->detail->style.size;
    if (!data->root)
        return;
    if (wholeText) {
        GraphicsPort* port = GdiGetDrawDC(gCurrentSketch, nullptr);
        const LayDrawContext ctx = {.port = port, .style = data->style, .x = 0, .y = 0};
        LayApplyStyleRange(&data->root, &ctx, 0, data->root->charCount, change);
        GdiReleaseDrawDC(gCurrentSketch, nullptr, port);
    }
    LayMarkSubtreeDirty(data->root);
}

void ObjApplyTextStyle(SketchObject* object, const TextStyle& change, int32_t sizeStep)
{
    SkInvalidateObject(object);
    // The change goes in before the step, so a change that sets size 12 together with a step up
    // ends at 14.
    TextStyleOverride(&object->detail->style, change);
    if (sizeStep != 0)
        object->detail->style.size = TextStyleStepSize(object->detail->style.size, sizeStep);
    int32_t category = TextCategory(object);
    if (category == 1 || category == 2) {
        int32_t rgb = StyleColorToRGB(object->detail->style);
        // A style without a colour leaves the object's colour alone.
        if (rgb != kStyleNoColor)
            object->color = rgb;
        ApplyToText(object, change, sizeStep != 0, category == 1);
    }
    // No invalidation here, since the calls at the start and end of this function already cover
    // the old and new areas.
    ObjRelayoutText(object, false);
    if (category == 0)
        LabelUpdatePosition(object);
    SkInvalidateObject(object);
}

// Labelled classes take part when the label is shown, the others when they have text.
static bool ShowsStyledText(SketchObject* object)
{
    const ObjectClass& cls = kClassTable[object->objClass];
    // hasLabel may be null. When it accepts the object, the shown label alone decides; otherwise
    // the class needs a text category in range.
    if (cls.hasLabel && cls.hasLabel(object))
        return LabelIsShown(object);
    return cls.textCategory >= 0 && cls.textCategory < kTextCategoryCount;
}

void SkApplyTextStyle(const TextStyle& change, int32_t sizeStep, bool objectsOnly)
{
    bool any = false, sameSize = true;
    int16_t size = 0;
    for (SketchObject* o = gCurrentSketch->selection; o; o = o->detail->nextSelected) {
        if (!ShowsStyledText(o))
            continue;
        ObjApplyTextStyle(o, change, sizeStep);
        if (!objectsOnly) {
            TextStyle& defaults = gPreferences.textStyles[TextCategory(o)];
            TextStyleMerge(&defaults, change, defaults);
        }
        // The first object has nothing to compare with and passes; each later one must match the
        // size before it, so 12, 12, 14 ends as false.
        sameSize = sameSize && (!any || o->detail->style.size == size);
        size = o->detail->style.size;
        any = true;
    }
    // The step is not part of change, so the merge above cannot carry it to the defaults. They
    // take the stepped size only when every restyled object ended at the same one.
    if (!objectsOnly && sizeStep != 0 && any && sameSize) {
        for (SketchObject* o = gCurrentSketch->selection; o; o = o->detail->nextSelected) {
            int32_t category = TextCategory(o);
            if (category >= 0 && category < kTextCategoryCount)
                gPreferences.textStyles[category].size = size;
        }
    }
    kCoreHooks.markCommandsDirty(kBucketTextStyle);
}

void SelSetColor(int32_t rgb, bool objectsOnly)
{
    // A partial style with just the colour set, so fonts and sizes survive the override.
    TextStyle change;
    TextStyleInit(&change, 0);
    StyleColorFromRGB(rgb, &change);
    for (SketchObject* o = gCurrentSketch->selection; o; o = o->detail->nextSelected) {
        o->color = rgb;
        int32_t category = TextCategory(o);
        // Texts and values carry the colour in their style too; for labels and the rest only the
        // object's colour changes.
        if (category == 1 || category == 2)
            ObjApplyTextStyle(o, change, 0);
        SkInvalidateObject(o);
        if (!objectsOnly && gCurrentSketch->prefs.autoUpdateColors) {
            int32_t index = o->kind == kKindFunctionPlot ? kPlotColorIndex : kClassTable[o->objClass].colorIndex;
            gCurrentSketch->prefs.colors[index] = rgb;
        }
    }
    kCoreHooks.markCommandsDirty(kBucketColors);
    FlushSketchWindow(false);
}
