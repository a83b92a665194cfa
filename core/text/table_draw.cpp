// Drawing a table: every cell's tree centred in its cell, the frame in the
// object's colour and the separators and shadow in a colour halfway to the
// sketch's background. Printing draws through the class draw at print scale.
#include <algorithm>
#include <cmath>

#include "core/model/classes.h"
#include "core/model/object.h"
#include "core/model/print_layout.h"
#include "core/model/sketch.h"
#include "core/model/ui_metrics.h"
#include "core/text/editor_platform.h"
#include "core/text/layout.h"
#include "core/text/tables.h"

static constexpr int32_t kBackgroundColorIndex = 7;
// Pixels left free above the bottom limit when a table is too tall to be shown whole.
static constexpr int32_t kCutOffMargin = 50;

// Scales a screen length while printing, so 50 at scale 4 gives 200; the clamp keeps the result
// within 16-bit coordinates.
static int32_t PrintLength(int32_t pixels)
{
    if (!gPrintMode)
        return pixels;
    return static_cast<int32_t>(std::clamp(std::round(pixels * gPrintScale), -30000.0, 30000.0));
}

// Averages one 8-bit channel and leaves it at its own position, so three results can be ORed
// together: 0x00 and 0xFF give 0x7F.
static int32_t Blend(int32_t a, int32_t b, int32_t shift)
{
    return (((a >> shift) & 0xFF) + ((b >> shift) & 0xFF)) / 2 << shift;
}

// The style's colour halfway to the background, with its 1-pixel frame pen.
static void TableDimStyle(LayDrawContext* ctx)
{
    GdiRestorePen(ctx);
    int32_t rgb = StyleColorToRGB(ctx->style);
    if (rgb == kStyleNoColor)
        rgb = 0;
    const int32_t background = gCurrentSketch ? gCurrentSketch->prefs.colors[kBackgroundColorIndex] : 0xFFFFFF;
    StyleColorFromRGB(Blend(rgb, background, 0) | Blend(rgb, background, 8) | Blend(rgb, background, 16),
                      &ctx->style);
    GdiSelectStyle(ctx);
    GdiSelectFramePen(ctx);
}

static void Line(LayDrawContext* ctx, int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    GdiMoveTo(ctx, x0, y0);
    GdiLineTo(ctx, x1, y1);
}

// Row 0 and column 0 hold measures, not content: cell (0, c) has the column's width and cell (r,
// 0) the row's height, so both loops start at 1.
static void DrawCells(SketchObject* table, LayDrawContext* ctx, int32_t limit)
{
    const TableObject* t = TableData(table);
    const int32_t g = gUIMetrics.tableGridLine;
    // With more than 3 rows there are at least two value rows, and the last one, which still
    // follows the current values, is dimmed to set it apart from the fixed ones.
    const bool dimLast = table->row == kRowMeasureTable && t->live && t->rows > 3;
    // TableDimStyle overwrites the context's style, so it is kept here and put back for DrawGrid.
    const TextStyle style = ctx->style;
    int32_t y = table->bounds.top + 2 * g;
    // A row that starts at or above the limit is drawn in full; the first one starting below it
    // ends the loop.
    for (int32_t r = 1; r < t->rows && y <= limit; ++r) {
        if (dimLast && r == t->rows - 1)
            TableDimStyle(ctx);
        const int32_t height = TableCellAt(table, r, 0)->size;
        int32_t x = table->bounds.left + 2 * g;
        for (int32_t c = 1; c < t->columns; ++c) {
            const int32_t width = TableCellAt(table, 0, c)->size;
            if (LayoutNode* node = TableCellAt(table, r, c)->node) {
                if (node->dirty)
                    LayNodeLayout(node, ctx);
                LayDrawContext at = *ctx;
                // The overhang counts as width: a 60 pixel node with 4 of overhang in a column of
                // 100 starts 18 pixels in.
                at.x = Clamp16(x + (width - node->width - node->overhang) / 2);
                // The y given to a node is its baseline. In a row of height 30, ascent 12 and
                // descent 4 put it 7 + 12 = 19 pixels below the row's top.
                at.y = Clamp16(y + (height - node->descent - node->ascent) / 2 + node->ascent);
                LayNodeDraw(node, &at);
            }
            x += width + g;
        }
        y += height + g;
    }
    ctx->style = style;
}

static void DrawGrid(SketchObject* table, LayDrawContext* ctx, int32_t limit)
{
    const TableObject* t = TableData(table);
    const int32_t g = gUIMetrics.tableGridLine;
    const IntRect b = table->bounds;
    StyleColorFromRGB(table->color, &ctx->style);
    GdiSelectStyle(ctx);
    GdiSelectFramePen(ctx);
    GdiSelectPen(ctx, g, g);
    GdiMoveTo(ctx, b.left, b.top);
    // The frame stops g short of the right and bottom edges, which leaves those edges to the
    // shadow drawn next.
    GdiLineTo(ctx, b.right - g, b.top);
    GdiLineTo(ctx, b.right - g, b.bottom - g);
    GdiLineTo(ctx, b.left, b.bottom - g);
    GdiLineTo(ctx, b.left, b.top);
    TableDimStyle(ctx);
    GdiMoveTo(ctx, b.right, b.top + 1);
    GdiLineTo(ctx, b.right, b.bottom);
    GdiLineTo(ctx, b.left + g, b.bottom);
    int32_t x = b.left + 2 * g;
    // Separators go between columns only: with 4 columns, of which 3 are visible, c takes 1 and 2.
    for (int32_t c = 1; c + 1 < t->columns; ++c) {
        x += TableCellAt(table, 0, c)->size + g;
        Line(ctx, x, b.top + g, x, b.bottom - 2 * g);
    }
    int32_t y = b.top + 2 * g;
    for (int32_t r = 1; r + 1 < t->rows; ++r) {
        y += TableCellAt(table, r, 0)->size + g;
        if (y > limit)
            break;
        Line(ctx, b.left + g, y, b.right - 2 * g, y);
    }
}

void TableDraw(GraphicsPort* port, SketchObject* table, int32_t bottomLimit)
{
    if (!TableData(table)->cells)
        return;
    // TableMeasureBox caps bottom at kTableBottomLimit, so a box ending exactly there is taken as
    // cut off, and drawing stops a margin earlier unless the caller set a tighter limit.
    if (bottomLimit >= kTableBottomLimit && table->bounds.bottom == kTableBottomLimit)
        bottomLimit = kTableBottomLimit - PrintLength(kCutOffMargin);
    GraphicsPort* got = GdiGetDrawDC(gCurrentSketch, port);
    LayDrawContext ctx = {.port = got, .style = table->detail->style, .x = 0, .y = 0};
    GdiBeginText(&ctx);
    GdiEraseRect(&ctx, table->bounds);
    DrawCells(table, &ctx, bottomLimit);
    DrawGrid(table, &ctx, bottomLimit);
    GdiRestorePen(&ctx);
    GdiEndText(&ctx);
    GdiReleaseDrawDC(gCurrentSketch, port, got);
}

// The offset is added before scaling: edge 100 with offset -20 at scale 2 lands on 160.
static int16_t PrintEdge(int16_t edge, int16_t offset)
{
    return Clamp16(static_cast<int32_t>(std::clamp(std::round((edge + offset) * gPrintScale), -30000.0, 30000.0)));
}

void TableScaledDraw(GraphicsPort* port, SketchObject* table)
{
    const IntRect saved = table->bounds;
    const TableObject* t = TableData(table);
    const int32_t width = t->savedWidth, height = t->savedHeight;
    table->bounds = {PrintEdge(saved.left, gPrintOffset.x), PrintEdge(saved.top, gPrintOffset.y),
                     PrintEdge(saved.right, gPrintOffset.x), PrintEdge(saved.bottom, gPrintOffset.y)};
    // Measures again at print scale; right and bottom are then rebuilt from the scaled left and
    // top.
    TableRelayout(table);
    if (auto draw = kClassTable[table->objClass].draw)
        draw(port, table);
    // The screen measures come back outside print scale.
    const double scale = gPrintScale;
    const int32_t mode = gPrintMode;
    gPrintScale = 1.0;
    gPrintMode = 0;
    table->bounds = saved;
    // This relayout overwrites right, bottom and the saved sizes, which is why all of them are put
    // back afterwards.
    TableRelayout(table);
    gPrintScale = scale;
    gPrintMode = mode;
    table->bounds = saved;
    TableData(table)->savedWidth = width;
    TableData(table)->savedHeight = height;
}
