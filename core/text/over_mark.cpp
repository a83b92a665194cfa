// Over-marks: the bar, arrows and arc that a style's O field draws above a
// run of text or a symbol. Their size follows the style's pixel size.
#include <cmath>

#include "core/text/layout.h"

static int32_t MarkUnit(const LayDrawContext* ctx)
{
    return LayScaledSize(ctx->style) / 13;
}

int32_t LayOverMarkHeight(int32_t width, const LayDrawContext* ctx)
{
    int32_t mark = ctx->style.overMark;
    if (mark < kOverMarkBar)
        return 0;
    int32_t k = MarkUnit(ctx);
    if (mark == kOverMarkBar)
        return k + 2;
    if (mark == kOverMarkArc)
        return k + 1 + static_cast<int32_t>(std::trunc(width * 0.20710678118655));
    return 5 * k + 7;
}

void LayMetricsAddOverMark(LayExtent* metrics, const LayDrawContext* ctx)
{
    metrics->ascent += LayOverMarkHeight(metrics->width, ctx);
}

static void Stroke(LayDrawContext* ctx, int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    GdiMoveTo(ctx, x0, y0);
    GdiLineTo(ctx, x1, y1);
}

// A head at (tipX, y) whose strokes come from dx pixels back.
static void ArrowHead(LayDrawContext* ctx, int32_t tipX, int32_t y, int32_t dx, int32_t t)
{
    Stroke(ctx, tipX + dx, y - 2 * t, tipX, y);
    Stroke(ctx, tipX + dx, y + 2 * t, tipX, y);
}

void LayDrawOverMark(const LayoutNode* node, LayDrawContext* ctx)
{
    int32_t mark = ctx->style.overMark;
    if (mark < kOverMarkBar)
        return;
    int32_t t = MarkUnit(ctx) + 1;
    GdiSelectPen(ctx, t, t);
    int32_t x0 = ctx->x + (ctx->style.slant == 2 ? node->ascent / 9 : 0);
    int32_t top = ctx->y - node->ascent;
    int32_t right = x0 + node->width - 1;
    if (mark == kOverMarkArc) {
        auto e = static_cast<int32_t>(std::trunc(node->width * 1.414213562731));
        int32_t left = x0 + node->width / 2 - e / 2;
        GdiDrawArcSymbol(ctx, {static_cast<int16_t>(left), static_cast<int16_t>(top),
                               static_cast<int16_t>(left + e), static_cast<int16_t>(top + e)});
    } else {
        int32_t y = mark == kOverMarkBar ? top + 1 : top + 1 + 3 * t - t / 2;
        Stroke(ctx, x0, y, right + 1, y);  // the end pixel is drawn too
        if (mark != kOverMarkBar)
            ArrowHead(ctx, right, y, -2 * t, t);
        if (mark == kOverMarkDoubleArrow)
            ArrowHead(ctx, x0, y, 2 * t, t);
    }
    GdiSelectPen(ctx, 1, 1);
}
