// Placement of new text-like objects, buttons and pictures in the visible window.
#include <algorithm>

#include "core/model/host_calls.h"
#include "core/model/kinds.h"
#include "core/model/object.h"
#include "core/model/object_query.h"
#include "core/base/rect.h"
#include "core/model/sketch.h"

// Offsets count from the window's top left corner and gap is the space left below a neighbour.
// Width and height are an assumed size for the overlap tests, as only the class of the new object
// is known.
struct PlacementRow {
    int32_t xOffset;
    int32_t yOffset;
    int32_t gap;
    int32_t width;
    int32_t height;
};

static constexpr PlacementRow kPlacementRows[] = {
    {10, 5, 1, 60, 15},  // text-like
    {10, 5, 3, 50, 15},  // buttons and pictures
};

inline constexpr int32_t kPlacementGeometric = 3;

static int32_t PlacementOf(const SketchObject* object)
{
    return kClassTable[object->objClass].placement;
}

static IntRect Box(int32_t x, int32_t y, int32_t width, int32_t height)
{
    return IntRect{static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(x + width),
                   static_cast<int16_t>(y + height)};
}

// The first shown, placed object in list order that overlaps the box.
static const SketchObject* FirstOverlapping(const IntRect& box)
{
    for (const SketchObject* o = gCurrentSketch->firstObject; o; o = o->next)
        if (o->visibility == kVisShown && PlacementOf(o) != kPlacementGeometric && RectsOverlap(o->bounds, box))
            return o;
    return nullptr;
}

// Searches down a column, then in columns a fifth of the window further right. In a window from
// 0,0 to 500,300, a text box at 10,5 blocked by an object with left 10 and bottom 290 moves to y
// 291; 291 + 15 passes 300, so it goes on at 110,5. The point is written only on success.
static bool TryFrom(int32_t x, int32_t y, const PlacementRow& row, const IntRect& window, IntPoint* point)
{
    int32_t columnStep = (window.right - window.left) / 5;
    for (;;) {
        if (y + row.height > window.bottom) {
            x += columnStep;
            y = window.top + row.yOffset;
        }
        // A window narrower than 5 gives a step of 0, with which the search could not move on to
        // another column.
        if (window.right < x + row.width || columnStep <= 0)
            return false;
        const SketchObject* blocker = FirstOverlapping(Box(x, y, row.width, row.height));
        if (!blocker) {
            *point = IntPoint{static_cast<int16_t>(x), static_cast<int16_t>(y)};
            return true;
        }
        // Taking the larger x keeps the search from sliding back into columns it has already left.
        x = std::max<int32_t>(x, blocker->bounds.left);
        y = blocker->bounds.bottom + row.gap;
    }
}

// The newest shown object of the category in the window.
static const SketchObject* NewestInWindow(int32_t category, const IntRect& window)
{
    for (const SketchObject* o = gCurrentSketch->lastObject; o; o = o->prev)
        if (PlacementOf(o) == category && o->visibility == kVisShown && RectsOverlap(o->bounds, window))
            return o;
    return nullptr;
}

// Tries below the newest shown object of the same category, then from the window's top left. If
// both fail, it settles for that corner position despite the overlap: a window at 100,200 gives
// 110,205. Without a refreshed view the bare offsets stand.
void PlaceNewTextObject(IntPoint* point, int32_t objClass)
{
    int32_t category = kClassTable[objClass].placement;
    const PlacementRow& row = kPlacementRows[category == 1 ? 1 : 0];
    *point = IntPoint{static_cast<int16_t>(row.xOffset), static_cast<int16_t>(row.yOffset)};
    if (!HostRefreshViewRect(gCurrentSketch))
        return;
    const IntRect window = gCurrentSketch->window;
    const SketchObject* newest = NewestInWindow(category, window);
    if (newest && TryFrom(newest->bounds.left, newest->bounds.bottom + row.gap, row, window, point))
        return;
    int32_t x = window.left + row.xOffset;
    int32_t y = window.top + row.yOffset;
    if (TryFrom(x, y, row, window, point))
        return;
    *point = IntPoint{static_cast<int16_t>(x), static_cast<int16_t>(y)};
}
