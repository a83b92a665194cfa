#include "platform/qt/raster_ellipse.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// A colour under its raster mode; copying is the common case.
struct Paint {
    bool copy;
    uint32_t rgb;  // opaque
    RasterRop rop;
};

Paint PaintOf(uint32_t rgb, int32_t rop2)
{
    return {.copy = rop2 == kR2CopyPen, .rgb = rgb | 0xFF000000u, .rop = RasterRopMake(rop2, rgb)};
}

// Columns [from, to) of a row.
struct Columns {
    int32_t from, to;
};

// Taken by value: the rows cannot alias the paint, so it stays in registers.
template <bool kCopy>
void WriteSpan(uint32_t* row, Columns c, Paint paint)
{
    for (int32_t x = c.from; x < c.to; ++x)
        row[x] = kCopy ? paint.rgb : RasterRopApply(paint.rop, row[x]);
}

}  // namespace

RasterRop RasterRopMake(int32_t rop2, uint32_t pen)
{
    // R2 code - 1 is the truth table of pen bit P and destination bit D, bit
    // (2P + D) giving the result.
    const auto table = static_cast<uint32_t>(rop2 - 1);
    auto pick = [&](uint32_t withPen, uint32_t withoutPen) {
        return ((table & withPen) ? pen : 0u) | ((table & withoutPen) ? ~pen : 0u);
    };
    return {.set = pick(8, 2), .clear = pick(4, 1)};
}

namespace {

// The outline's pixels in the top left quarter, one run per row: rows
// 0..(h - 1) / 2, columns 0..(w - 1) / 2, box-relative.
template <size_t kRows>
struct QuarterRuns {
    std::array<int32_t, kRows> first;
    std::array<int32_t, kRows> last;
};
using AnyQuarterRuns = QuarterRuns<kRasterEllipseMaxSide / 2 + 1>;

// The pixel nearest the ellipse through the pixel centres at the box's edges:
// one per column where the curve runs flatter than 45 degrees, then one per
// row down to the middle.
template <size_t kRows>
void TraceQuarter(int32_t w, int32_t h, QuarterRuns<kRows>* runs)
{
    const double a = (w - 1) / 2.0, b = (h - 1) / 2.0;
    const int32_t midX = (w - 1) / 2, midY = (h - 1) / 2;
    std::fill_n(runs->first.begin(), midY + 1, midX);
    std::fill_n(runs->last.begin(), midY + 1, 0);
    auto mark = [&](int32_t i, int32_t j) {
        i = std::clamp(i, 0, midX);
        j = std::clamp(j, 0, midY);
        runs->first[static_cast<size_t>(j)] = std::min(runs->first[static_cast<size_t>(j)], i);
        runs->last[static_cast<size_t>(j)] = std::max(runs->last[static_cast<size_t>(j)], i);
    };
    auto nearest = [](double v) { return static_cast<int32_t>(std::floor(v + 0.5)); };
    int32_t flatRows = -1;
    const double turn = a * a / std::sqrt(a * a + b * b);
    for (int32_t i = midX; i >= 0 && a - i <= turn; --i) {
        const double u = (a - i) / a;
        const int32_t j = nearest(b - b * std::sqrt(std::max(0.0, 1 - u * u)));
        mark(i, j);
        flatRows = std::max(flatRows, std::min(j, midY));
    }
    for (int32_t j = flatRows + 1; j <= midY; ++j) {
        const double v = b > 0 ? (b - j) / b : 0;
        mark(nearest(a - a * std::sqrt(std::max(0.0, 1 - v * v))), j);
    }
}

// The runs of small square boxes, traced once per side: a sketch draws
// thousands of points of one size and circles of a few.
constexpr int32_t kCachedSide = 64;
struct CachedRuns {
    bool traced = false;
    QuarterRuns<kCachedSide / 2 + 1> runs;
};

struct RunsView {
    const int32_t* first;
    const int32_t* last;
};

RunsView RunsFor(int32_t w, int32_t h, AnyQuarterRuns* scratch)
{
    if (w != h || w > kCachedSide) {
        TraceQuarter(w, h, scratch);
        return {scratch->first.data(), scratch->last.data()};
    }
    thread_local std::array<CachedRuns, kCachedSide + 1> cache;
    CachedRuns& slot = cache[static_cast<size_t>(w)];
    if (!slot.traced) {
        TraceQuarter(w, h, &slot.runs);
        slot.traced = true;
    }
    return {slot.runs.first.data(), slot.runs.last.data()};
}

// A row's pixels of one quarter run: the outline's pixels [first, last] (box
// columns) and their mirror image, as one span where they meet, and the fill
// between them; all clipped. Inlined into the row loop: returned through
// memory it costs as much as the row's pixels.
struct RowSpans {
    Columns edge[2];
    Columns fill;
};

[[gnu::always_inline]] inline RowSpans SpansOf(int32_t left, int32_t w, int32_t first, int32_t last, const DcRect& clip)
{
    const auto cut = [&](int32_t x0, int32_t x1) {
        return Columns{std::max(left + x0, clip.left), std::min(left + x1 + 1, clip.right)};
    };
    if (w - 1 - last <= last + 1)
        return {{cut(first, w - 1 - first), {0, 0}}, {0, 0}};
    return {{cut(first, last), cut(w - 1 - last, w - 1 - first)}, cut(last + 1, w - 2 - last)};
}

template <bool kCopy>
void WriteRow(uint32_t* row, const RowSpans& spans, Paint edge, const Paint* fill)
{
    WriteSpan<kCopy>(row, spans.edge[0], edge);
    WriteSpan<kCopy>(row, spans.edge[1], edge);
    if (fill)
        WriteSpan<kCopy>(row, spans.fill, *fill);
}

// Rows [firstRow, lastRow) of the box: each quarter run's spans, clipped once,
// go into its row and the mirrored one below the middle.
template <bool kCopy>
void WriteRows(const RasterTarget& target, DcRect box, int32_t firstRow, int32_t lastRow, RunsView runs,
               Paint edge, const Paint* fill)
{
    const int32_t w = box.right - box.left, h = box.bottom - box.top;
    const auto row = [&](int32_t j) { return reinterpret_cast<uint32_t*>(target.bits + (box.top + j) * target.stride); };
    const int32_t quarterRows = (h + 1) / 2;
    for (int32_t q = 0; q < quarterRows; ++q) {
        const int32_t mirror = h - 1 - q;
        const bool upper = q >= firstRow && q < lastRow;
        const bool lower = mirror != q && mirror >= firstRow && mirror < lastRow;
        if (!upper && !lower)
            continue;
        const RowSpans spans = SpansOf(box.left, w, runs.first[q], runs.last[q], target.clip);
        if (upper)
            WriteRow<kCopy>(row(q), spans, edge, fill);
        if (lower)
            WriteRow<kCopy>(row(mirror), spans, edge, fill);
    }
}

}  // namespace

bool RasterEllipse(const RasterTarget& target, DcRect box, const RasterEllipseStyle& style)
{
    if (!RasterEllipseFits(box))
        return false;
    const int64_t wide = int64_t{box.right} - box.left, high = int64_t{box.bottom} - box.top;
    if (wide <= 0 || high <= 0)
        return true;
    const auto w = static_cast<int32_t>(wide), h = static_cast<int32_t>(high);
    const DcRect& clip = target.clip;
    const int32_t firstRow = std::max(0, clip.top - box.top), lastRow = std::min(h, clip.bottom - box.top);
    if (firstRow >= lastRow || box.left >= clip.right || box.right <= clip.left)
        return true;
    AnyQuarterRuns scratch;
    const RunsView runs = RunsFor(w, h, &scratch);
    const Paint brush = PaintOf(style.brushRgb, style.rop2);
    // Without an outline its pixels take the brush.
    const Paint edge = style.outline ? PaintOf(style.penRgb, style.rop2) : brush;
    const Paint* fill = style.fill ? &brush : nullptr;
    if (!style.outline && !style.fill)
        return true;
    if (edge.copy)
        WriteRows<true>(target, box, firstRow, lastRow, runs, edge, fill);
    else
        WriteRows<false>(target, box, firstRow, lastRow, runs, edge, fill);
    return true;
}
