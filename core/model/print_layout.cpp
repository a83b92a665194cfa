// A print scale that is not a positive finite number (no resolution, a zero
// percentage, a fit that cannot be computed) falls back to 1.0, so that page
// sizes and margins are never divided by zero or by a negative scale.
#include "core/model/print_layout.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/base/list.h"
#include "core/model/classes.h"
#include "core/model/preferences.h"
#include "core/model/draw.h"
#include "core/model/object.h"
#include "core/model/sketch.h"
#include "core/model/walk.h"
#include "core/model/constructions.h"

int32_t gPrintMode = 0;
int32_t gPrintValue = 0;
double gPrintScale = 1.0;
IntPoint gPrintOffset = {0, 0};

static constexpr int32_t kPixelLimit = 30000;

static int16_t ClampPixels(double value)
{
    // The negated comparisons also catch NaN, which becomes -30000. Values are bounded before the
    // cast because converting an out-of-range double to an integer is undefined.
    if (!(value > -kPixelLimit))
        return -kPixelLimit;
    if (!(value < kPixelLimit))
        return kPixelLimit;
    return static_cast<int16_t>(value);
}

static int16_t ClampShort(int32_t value)
{
    return static_cast<int16_t>(std::clamp<int32_t>(value, -32767, 32767));
}

static bool IsUsableScale(double scale)
{
    return scale > 0 && std::isfinite(scale);
}

// The device's margin in device units: a quarter inch, or none.
static int32_t DeviceMargin(const PrintSettings& settings)
{
    return settings.noMargin ? 0 : settings.resolution / 4;
}

// The largest percentage at which the page rectangle fits within the margins.
static void FitToPage(const IntRect& pageRect, double ratio, int32_t margin, PrintSettings* settings)
{
    const int32_t width = pageRect.right - pageRect.left;
    const int32_t height = pageRect.bottom - pageRect.top;
    // Without a usable size or ratio the percentage already in the settings stays in force.
    if (width <= 0 || height <= 0 || !IsUsableScale(ratio))
        return;
    // At 100 percent the page takes ratio * height device units. With 6000 printable units,
    // margins of 150 and a ratio of 6.25, a height of 912 pixels gives 5700 * 100 / 5700, or 100
    // percent. The smaller of the two fits wins, so neither side overflows.
    const double byHeight = (settings->printableHeight - 2.0 * margin) * 100 / (ratio * height);
    const double byWidth = (settings->printableWidth - 2.0 * margin) * 100 / (ratio * width);
    const double fit = std::min(byHeight, byWidth);
    if (IsUsableScale(fit))
        settings->scale = fit;
}

// Sets gPrintScale and rescales the drawing metrics to it.
static void ApplyScale(int32_t resolution, double scale)
{
    gPrintScale = IsUsableScale(scale) ? scale : 1.0;
    MetricsRescale(resolution, gPrintScale);
}

static void SetPageSize(PrintSettings* settings)
{
    // Rounding up counts a partly covered pixel as part of the page: 4800 device units at scale
    // 6.25 give 768 pixels. The scale must have been applied before this runs.
    settings->pageWidth = ClampPixels(std::ceil(settings->printableWidth / gPrintScale));
    settings->pageHeight = ClampPixels(std::ceil(settings->printableHeight / gPrintScale));
}

// How far pages advance: the page size less one margin, at least one pixel.
static int32_t Stride(int32_t page, int32_t margin)
{
    // The lower bound of 1 matters when the margin is as large as the page: PagesAlong divides by
    // this value.
    return std::max(1, page - margin);
}

// Pages of size `page` set `stride` apart needed to cover `length` pixels.
static int32_t PagesAlong(int32_t length, int32_t page, int32_t margin)
{
    if (length <= 0 || page <= 0)
        return 0;
    if (length <= page)
        return 1;
    const int32_t stride = Stride(page, margin);
    // The first page covers its full size and each further one adds a stride, rounded up. A length
    // of 2000 with pages of 768 and a margin of 24 has a stride of 744, so 1 + (1232 + 743) / 744
    // gives 3 pages.
    return 1 + (length - page + stride - 1) / stride;
}

// Half of what `count` pages reach beyond `length`.
static int16_t Centring(int32_t count, int32_t length, int32_t page, int32_t margin)
{
    if (count <= 0)
        return 0;
    // Three pages of 768 with a stride of 744 reach 2256 pixels; over a length of 2000 the excess
    // is 256, so the grid shifts by 128.
    const int64_t reach = int64_t{count - 1} * Stride(page, margin) + page;
    return ClampShort(static_cast<int32_t>((reach - length) / 2));
}

void PrintLayoutCompute(const IntRect& pageRect, int32_t screenResolution, PrintSettings* settings)
{
    // An unknown screen resolution gives a ratio of 0, which FitToPage ignores and ApplyScale
    // turns into a scale of 1.0.
    const double ratio = screenResolution > 0 ? double(settings->resolution) / screenResolution : 0.0;
    const int32_t margin = DeviceMargin(*settings);
    if (settings->fitToPage)
        FitToPage(pageRect, ratio, margin, settings);
    // The order matters: fitting may change the percentage, and the margin and page size below
    // divide by gPrintScale. 600 dpi over 96 at 100 percent gives 6.25, and the device margin of
    // 150 becomes 24 pixels.
    ApplyScale(settings->resolution, ratio * settings->scale * 0.01);
    settings->margin = static_cast<uint16_t>(ClampPixels(std::floor(margin / gPrintScale)));
    SetPageSize(settings);

    IntRect area;
    // The offsets come last, since the grid they centre is counted from the margin and page size
    // just stored.
    PrintLayoutArea(pageRect, *settings, &area);
    int32_t across = 0;
    int32_t down = 0;
    PrintLayoutGrid(area, *settings, &across, &down);
    settings->xOffset = Centring(across, area.right - area.left, settings->pageWidth, settings->margin);
    settings->yOffset = Centring(down, area.bottom - area.top, settings->pageHeight, settings->margin);
}

void PrintLayoutFromPageSetup(int32_t screenResolution, PrintSettings* settings)
{
    // The whole-number ratio is kept at least 1 so that a device coarser than
    // the screen still prints at a usable scale.
    const int32_t ratio = screenResolution > 0 ? std::max(1, settings->resolution / screenResolution) : 1;
    // The division is between whole numbers, so 600 dpi over 96 gives 6, not 6.25. Margin and
    // offsets keep their earlier values here.
    ApplyScale(settings->resolution, ratio * settings->scale * 0.01);
    SetPageSize(settings);
    gPrintMode = 1;
}

void PrintLayoutArea(const IntRect& pageRect, const PrintSettings& settings, IntRect* area)
{
    // Growing an empty rectangle by the margin would give it a size and so a page to print.
    if (RectIsEmpty(pageRect)) {
        RectSetEmpty(area);
        return;
    }
    const int32_t margin = settings.margin;
    *area = {ClampShort(pageRect.left - margin), ClampShort(pageRect.top - margin),
             ClampShort(pageRect.right + margin), ClampShort(pageRect.bottom + margin)};
}

void PrintLayoutGrid(const IntRect& area, const PrintSettings& settings, int32_t* across, int32_t* down)
{
    *across = PagesAlong(area.right - area.left, settings.pageWidth, settings.margin);
    *down = PagesAlong(area.bottom - area.top, settings.pageHeight, settings.margin);
}

bool PrintLayoutPage(const IntRect& area, const PrintSettings& settings, int32_t page, IntRect* rect)
{
    int32_t across = 0;
    int32_t down = 0;
    PrintLayoutGrid(area, settings, &across, &down);
    // Comparing rows avoids multiplying across by down. In a grid of 3 by 2, page 7 gives 6 / 3 =
    // 2, which is not below 2, so it is refused.
    if (page < 1 || across <= 0 || down <= 0 || (page - 1) / across >= down)
        return false;
    const int32_t column = (page - 1) % across;
    const int32_t row = (page - 1) / across;
    // Subtracting the offset shares the overhang between both edges. With 3 pages across, page 5
    // is column 1, row 1; an area starting at -24 with offset 128 and stride 744 puts it at x =
    // 592.
    const int32_t x = area.left - settings.xOffset + column * Stride(settings.pageWidth, settings.margin);
    const int32_t y = area.top - settings.yOffset + row * Stride(settings.pageHeight, settings.margin);
    *rect = {ClampShort(x), ClampShort(y), ClampShort(x + settings.pageWidth), ClampShort(y + settings.pageHeight)};
    return true;
}

void PrintSettingsInit(PrintSettings* settings)
{
    // Only the options are set; the printable size and resolution are left for the caller to fill
    // in.
    settings->scale = 100.0;
    settings->fitToPage = 0;
    settings->noMargin = 0;
    settings->largePlotsOff = 1;
}

static const ObjectClass& ClassOf(const SketchObject* object)
{
    return kClassTable[object->objClass];
}

void PrintComputeScale(const Sketch* sketch, PrintSettings* settings)
{
    if (!sketch) {
        gPrintScale = 1.0;
        return;
    }
    PrintLayoutCompute(sketch->pageRect, gPreferences.screenResolution, settings);
}

void PrintFromPageSetup(PrintSettings* settings)
{
    if (settings) {
        PrintLayoutFromPageSetup(gPreferences.screenResolution, settings);
        return;
    }
    // This path leaves gPrintValue and gPrintOffset alone and rescales no objects, unlike
    // PrintEnd.
    gPrintScale = 1.0;
    gPrintMode = 0;
    SetupUIMetrics();
}

void PrintBegin(const Sketch* sketch, int32_t value, PrintSettings* settings)
{
    // Print mode stays on after the return, until PrintEnd or PrintFromPageSetup with null
    // settings clears it.
    gPrintMode = 1;
    gPrintValue = value;
    PrintComputeScale(sketch, settings);
}

void PrintEnd(Sketch* sketch)
{
    SketchScope scope(sketch);
    gPrintMode = 0;
    gPrintValue = 0;
    gPrintScale = 1.0;
    SetupUIMetrics();
    gPrintOffset = {0, 0};
    // The print globals are reset before this loop so that a rescale function reading them finds
    // the screen values; the refresh waits until every object has been rescaled.
    for (SketchObject* object = sketch->firstObject; object; object = object->next) {
        if (ClassOf(object).rescale)
            ClassOf(object).rescale(object);
    }
    SkRefreshAllObjects(false);
}

void PrintPageRect(const Sketch* sketch, const PrintSettings& settings, IntRect* rect)
{
    PrintLayoutArea(sketch->pageRect, settings, rect);
}

void PrintPageGrid(const Sketch* sketch, const PrintSettings& settings, int32_t* across, int32_t* down)
{
    IntRect area;
    PrintPageRect(sketch, settings, &area);
    PrintLayoutGrid(area, settings, across, down);
}

int32_t PrintPageCount(const Sketch* sketch, const PrintSettings& settings)
{
    int32_t across = 0;
    int32_t down = 0;
    PrintPageGrid(sketch, settings, &across, &down);
    if (across <= 0 || down <= 0)
        return 0;
    // The product is formed in 64 bits and capped, because with a stride of 1 each direction can
    // need tens of thousands of pages.
    return static_cast<int32_t>(std::min<int64_t>(int64_t{across} * down, INT32_MAX));
}

static IntRect ExtentBox(const SketchObject* object)
{
    return ObjOuterBoxOrBounds(object);
}

// The union of the defined parents of every shown, defined coordinate system
// made from two objects: what a sketch of nothing but such systems prints.
static void UnionCoordSystemParents(IntRect* extent)
{
    for (SketchObject* object = gCurrentSketch->firstObject; object; object = object->next) {
        if (object->row != kRowCoordSystem || !object->defined || object->visibility != kVisShown)
            continue;
        uint16_t count = 0;
        ListCount(object->parents, &count);
        for (uint16_t i = 0; i < count; i++) {
            const SketchObject* parent = ObjParent(object, i);
            // A parent's visibility is not tested, so hidden parents count towards the extent too.
            if (parent && parent->defined)
                RectUnion(ExtentBox(parent), extent);
        }
    }
}

bool PrintSketchExtent(bool clipLargeCurves)
{
    // The scope restores the previous mode on return, so measuring in the middle of a print job
    // does not end print mode.
    PrintModeScope printing;
    Sketch* sketch = gCurrentSketch;
    SkComputePageRect(clipLargeCurves);
    if (RectIsEmpty(sketch->pageRect)) {
        // RectUnion grows what is already there, so the fallback starts from a properly empty
        // rectangle.
        RectSetEmpty(&sketch->pageRect);
        UnionCoordSystemParents(&sketch->pageRect);
    }
    return !RectIsEmpty(sketch->pageRect);
}

bool PrintCompareExtents(Sketch* sketch, IntRect* unclipped, IntRect* clipped)
{
    SketchScope scope(sketch);
    // Each measurement overwrites the sketch's page rectangle, so it is saved here and put back
    // once both results are copied out.
    const IntRect own = sketch->pageRect;
    PrintSketchExtent(false);
    *unclipped = sketch->pageRect;
    PrintSketchExtent(true);
    *clipped = sketch->pageRect;
    sketch->pageRect = own;
    return std::memcmp(unclipped, clipped, sizeof *clipped) == 0;
}
