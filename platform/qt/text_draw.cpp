// The text services over Qt fonts. One nesting state serves the single UI
// thread: the context in use, the font it had before the first style, the
// font of the cached style and the pen text drawing saved.
#include "platform/qt/text_draw.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>

#include "core/base/text.h"
#include "core/files/preferences.h"
#include "core/model/object.h"
#include "core/model/sketch.h"
#include "core/text/markup.h"
#include "platform/colors.h"
#include "platform/qt/code_page.h"
#include "platform/qt/draw_style.h"
#include "platform/qt/font_table.h"
#include "platform/qt/graphics_port.h"
#include "platform/qt/qt_dc.h"
#include "platform/qt/symbol_font.h"
#include "platform/qt/vector_dc.h"
#include "platform/qt/window_services.h"

namespace {

// depth counts nested begin calls. The call that raises it from 0 records dc and firstFont, and
// the one that brings it back to 0 restores them; calls in between change only the count.
struct TextNesting {
    int32_t depth = 0;
    Dc* dc = nullptr;
    DcFont firstFont = {};
    bool replaced = false;  // a style's font is selected in place of firstFont
    QFont font;
    std::optional<QFontMetrics> metrics;  // of font, made with it
    TextStyle cached = {};
    bool cacheValid = false;
    DcPen savedPen = {};
    bool penSaved = false;
    // Written by GdiSelectFramePen and read by GdiFrameRect and GdiFillStyleRect, so the pen has
    // to be selected before either of them draws in the style's colour.
    ColorRef frameColor = kColorBlack;
    DcBrush frameBrush = {};
};

TextNesting gText;
// Borrowed, not owned: the port must outlive the span between GdiBeginCaret or GdiSetCaretDc and
// GdiEndCaret. While it is null, caret lines are not drawn.
GraphicsPort* gCaretPort = nullptr;

// The metrics of the font GdiSelectStyle made last.
const QFontMetrics& Metrics()
{
    // Until a style has been selected this measures with a default-constructed QFont, so callers
    // need GdiSelectStyle first to get the widths of their own style.
    if (!gText.metrics)
        gText.metrics.emplace(gText.font);
    return *gText.metrics;
}

Dc* DcOf(const LayDrawContext* ctx)
{
    // A null context or a missing port both end up as a null Dc, which the drawing functions test
    // for; measuring goes on without one.
    return ctx && ctx->port ? ctx->port->dc : nullptr;
}

DcFont ToDcFont(const LogFont& logFont)
{
    DcFont font = {};
    font.height = logFont.height;
    font.weight = logFont.weight;
    font.italic = logFont.italic;
    font.underline = logFont.underline;
    font.charSet = logFont.charSet;
    font.pitchAndFamily = logFont.pitchAndFamily;
    std::memcpy(font.faceName.data(), logFont.faceName, kFaceSize);
    return font;
}

// Device pixels per logical unit, vertically.
double DeviceScale(const Dc* dc)
{
    // Mapping two points 1000 units apart keeps three decimals that integer device points would
    // lose for one unit: 2083 pixels give 2.083. The absolute value covers a vertical axis that
    // runs upward, and a distance of zero falls back to 1.
    const DcPoint a = DcLPtoDP(dc, {0, 0});
    const DcPoint b = DcLPtoDP(dc, {0, 1000});
    const double scale = std::abs(b.y - a.y) / 1000.0;
    return scale > 0 ? scale : 1.0;
}

int32_t Round(double v)
{
    return static_cast<int32_t>(std::lround(v));
}

QColor ToQColor(ColorRef c)
{
    return QColor(ColorRed(c), ColorGreen(c), ColorBlue(c));
}

QString SymbolText(int32_t code)
{
    const char16_t c = SymbolUnicode(code);
    return c ? QString(QChar(c)) : QString();
}

// The symbol font at a pixel size.
QFont SymbolFontOfSize(const TextStyle& style, int32_t size)
{
    // The size replaces whatever pixel size the style's font had; it is held at 1 or more because
    // Qt rejects a pixel size of zero or less.
    QFont font = CreateSymbolStyleFont(style);
    font.setPixelSize(std::max(1, size));
    return font;
}

// Draws with a pen of the symbol's width in the style colour and no brush.
class SymbolPen {
public:
    SymbolPen(LayDrawContext* ctx, int32_t width) : dc_(DcOf(ctx)), scope_(dc_ ? dc_ : &spare_)
    {
        if (!dc_)
            return;
        DcSelectPen(dc_, DcSolidPen(GdiStyleColor(ctx->style), width));
        DcSelectBrush(dc_, DcNullBrush());
    }
    Dc* dc() const { return dc_; }

private:
    // Members are initialised in declaration order, and scope_ is built from dc_ or, without a
    // context, from spare_. Both must therefore stay declared ahead of it.
    Dc spare_ = {};
    Dc* dc_;
    DcScope scope_;
};

void Stroke(Dc* dc, int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    DcMoveTo(dc, x0, y0);
    DcLineTo(dc, x1, y1);
}

}  // namespace

void TextDrawLine(Dc* dc, const QFont& font, int32_t x, int32_t y, const QString& text)
{
    if (!dc)
        return;
    // The log gets the logical coordinates, before any mapping, and gets them even when there is
    // no painter to draw on.
    if (dc->log)
        dc->log->push_back("TextOut " + std::to_string(x) + " " + std::to_string(y) + " " +
                           CodePageFromQString(text));
    const DcPoint at = DcLPtoDP(dc, {x, y});
    QFont scaled = font;
    const double scale = DeviceScale(dc);
    // Text is measured in logical units but painted in device pixels, so the font grows with the
    // mapping: a 12-pixel font at a scale of 2.083 is painted at 25.
    if (scale != 1.0)
        scaled.setPixelSize(std::max(1, Round(font.pixelSize() * scale)));
    for (QPainter* painter : DcTextPainters(dc)) {
        if (!painter)
            continue;
        // Metrics are taken for each painter's own device, so the background box and the baseline
        // below fit the font as that device renders it.
        const QFontMetrics metrics(scaled, painter->device());
        if (dc->state.bkMode == kBkOpaque)
            painter->fillRect(at.x, at.y, metrics.horizontalAdvance(text), metrics.height(),
                              ToQColor(dc->state.bkColor));
        painter->setFont(scaled);
        painter->setPen(ToQColor(dc->state.textColor));
        // Qt places text by its baseline, while the caller gives the top of the line box; adding
        // the ascent converts one to the other.
        painter->drawText(at.x, at.y + metrics.ascent(), text);
    }
}

int32_t TextWidth(const QFont& font, const QString& text)
{
    return QFontMetrics(font).horizontalAdvance(text);
}

void TextExtent(const QFont& font, const QString& text, int32_t* width, int32_t* height)
{
    const QFontMetrics metrics(font);
    *width = metrics.horizontalAdvance(text);
    *height = metrics.ascent() + metrics.descent();
}

QFont TextFontOfDc(const DcFont& font)
{
    LogFont logFont = {};
    logFont.height = font.height;
    logFont.weight = font.weight;
    logFont.italic = font.italic;
    logFont.underline = font.underline;
    logFont.charSet = font.charSet;
    logFont.pitchAndFamily = font.pitchAndFamily;
    std::memcpy(logFont.faceName, font.faceName.data(), kFaceSize);
    // The copy takes all kFaceSize bytes, so a name that fills the array would otherwise arrive
    // without a terminator.
    logFont.faceName[kFaceSize - 1] = '\0';
    return FontFromLogFont(logFont);
}

namespace {

// Drops trailing zeros after the point, then a trailing point, and puts the
// user's separator in its place.
std::string Trimmed(std::string digits)
{
    const size_t point = digits.find('.');
    if (point == std::string::npos)
        return digits;
    // The point found above stops this loop, so zeros of the whole part survive: "100.000000"
    // shrinks to "100." and then to "100", while "12.500000" becomes "12.5".
    while (digits.back() == '0')
        digits.pop_back();
    if (digits.back() == '.')
        digits.pop_back();
    else
        digits[point] = gDecimalSeparator;
    return digits;
}

void CopyOut(char* out, const std::string& text)
{
    // Longer text is cut to 47 characters plus the terminator; both output buffers of
    // FormatTickNumber must hold kTickNumberSize bytes.
    const size_t n = std::min(text.size(), kTickNumberSize - 1);
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
}

}  // namespace

// Example: 0.0000005 is below the lower limit and is written as "5.000000e-07". The part before
// the e trims to "5" and gets the dot and "10" appended; the part after it becomes "-7". A value
// such as 2.5 stays fixed and leaves exponent empty.
void FormatTickNumber(double value, char* mantissa, char* exponent)
{
    char buffer[400];
    const double magnitude = std::fabs(value);
    const bool scientific = magnitude < 9.9e-7 || magnitude > 9999999;
    const auto format = scientific ? std::chars_format::scientific : std::chars_format::fixed;
    // to_chars ignores the locale and writes '.', which Trimmed relies on to find the point. It
    // adds no terminator, so the string is built from the returned end.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, format, 6);
    std::string text(buffer, result.ptr);
    exponent[0] = '\0';
    if (!scientific) {
        CopyOut(mantissa, Trimmed(text));
        return;
    }
    const size_t e = text.find('e');
    std::string power = text.substr(e + 1);
    const bool negative = power[0] == '-';
    // Strips the sign and the leading zeros in one go, so "-07" leaves "7" and "+10" leaves "10";
    // the sign was noted beforehand and a minus is put back below.
    power.erase(0, power.find_first_not_of("+-0"));
    // The literal is split because a hex escape takes every hex digit that follows: written as
    // one, the "10" would be read as part of the character code.
    CopyOut(mantissa, Trimmed(text.substr(0, e)).append("\xB7" "10"));
    if (power.empty())
        power = "0";
    if (negative)
        power.insert(power.begin(), '-');
    CopyOut(exponent, power);
}

void GdiBeginFont(Dc* dc)
{
    // An inner begin ignores its dc: the whole nest belongs to the context of the outermost call,
    // and recording again would overwrite the font to be restored.
    if (gText.depth++ > 0)
        return;
    gText.dc = dc;
    gText.replaced = false;
    gText.cacheValid = false;
    if (dc)
        gText.firstFont = dc->state.font;
}

void GdiEndFont(Dc*)
{
    // An end without a begin is ignored, so the depth cannot go negative and upset the next nest.
    if (gText.depth == 0 || --gText.depth > 0)
        return;
    if (gText.dc && gText.replaced)
        DcSelectFont(gText.dc, gText.firstFont);
    // Dropping the cache makes the next nest select its first style afresh; the context no longer
    // holds that style's font once the first one is back.
    gText.dc = nullptr;
    gText.replaced = false;
    gText.cacheValid = false;
}

void GdiBeginContextFont(LayDrawContext* ctx)
{
    GdiBeginFont(DcOf(ctx));
}

void GdiEndContextFont(LayDrawContext* ctx)
{
    GdiEndFont(DcOf(ctx));
}

void GdiBeginText(LayDrawContext* ctx)
{
    Dc* dc = DcOf(ctx);
    // Must run before GdiBeginFont raises the depth, since a depth of 0 is what marks the
    // outermost text drawing, whose pen is the one worth keeping.
    if (gText.depth == 0 && dc) {
        gText.savedPen = dc->state.pen;
        gText.penSaved = true;
    }
    GdiBeginFont(dc);
}

void GdiEndText(LayDrawContext* ctx)
{
    Dc* dc = DcOf(ctx);
    GdiEndFont(dc);
    // Tested after GdiEndFont has lowered the depth, so only the outermost end gives the pen back.
    // The pen goes to the context passed here, which should be the one given to GdiBeginText.
    if (gText.depth == 0 && gText.penSaved) {
        if (dc)
            DcSelectPen(dc, gText.savedPen);
        gText.penSaved = false;
    }
}

ColorRef GdiStyleColor(const TextStyle& style)
{
    const int32_t rgb = StyleColorToRGB(style);
    ColorRef color = rgb == kStyleNoColor ? kColorBlack : static_cast<ColorRef>(rgb);
    // Blending comes after the fallback, so text without a colour of its own is dimmed from black
    // as well.
    if (gDimObject)
        BlendTowardBackground(&color);
    return color;
}

const QFont& GdiCurrentFont()
{
    return gText.font;
}

void GdiSelectStyle(LayDrawContext* ctx)
{
    Dc* dc = DcOf(ctx);
    // An unchanged style skips both font creation and selection. This relies on nobody else
    // selecting a font into the context, and on the context staying the same, within one nest.
    if (!gText.cacheValid || !TextStyleEqual(gText.cached, ctx->style)) {
        LogFont logFont;
        gText.font = CreateTextStyleFont(ctx->style, &logFont);
        gText.metrics.emplace(gText.font);
        gText.cached = ctx->style;
        gText.cacheValid = true;
        if (dc) {
            DcSelectFont(dc, ToDcFont(logFont));
            // Outside a nest no first font was recorded, so the selection simply stays and nothing
            // is marked for restoring.
            gText.replaced = gText.depth > 0;
        }
    }
    // Set even when the font is reused, because the colour also depends on gDimObject, which can
    // change while the style stays equal.
    if (dc)
        DcSetTextColor(dc, GdiStyleColor(ctx->style));
}

void GdiTextMetrics(LayDrawContext*, int32_t* ascent, int32_t* descent, int32_t* internalLeading)
{
    const QFontMetrics& metrics = Metrics();
    *ascent = metrics.ascent();
    *descent = metrics.descent();
    // The part of the line box beyond the nominal size: ascent 15 and descent 4 at 16 pixels give
    // 3. Never negative, and callers that don't need it pass null.
    if (internalLeading)
        *internalLeading = std::max(0, metrics.ascent() + metrics.descent() - gText.font.pixelSize());
}

void GdiTextWidth(LayDrawContext*, const char* text, int32_t count, int32_t* width)
{
    *width = count > 0 ? Metrics().horizontalAdvance(CodePageToQString({text, static_cast<size_t>(count)})) : 0;
}

// Turns a horizontal offset into a character position, as for placing a caret by a click. The
// position counts characters of the decoded text; an x past the end gives the full length with cut
// false.
int32_t GdiFitText(const char* text, int32_t length, LayDrawContext*, int32_t x, bool* cut)
{
    const QString s = CodePageToQString({text, static_cast<size_t>(std::max(length, 0))});
    const QFontMetrics& metrics = Metrics();
    const auto n = static_cast<int32_t>(s.size());
    // The longest prefix no wider than x; prefix widths grow with the count.
    int32_t lo = 0;
    int32_t hi = n;
    while (lo < hi) {
        // Rounding up is what ends the search: with lo 3 and hi 4, rounding down would test 3
        // again and again without moving lo.
        const int32_t mid = (lo + hi + 1) / 2;
        if (metrics.horizontalAdvance(s.left(mid)) <= x)
            lo = mid;
        else
            hi = mid - 1;
    }
    bool lastCut = false;
    if (lo < n) {
        const int32_t left = x - metrics.horizontalAdvance(s.left(lo));
        // The character at x goes to the nearer side. With 6 units left over, a character 14 wide
        // is left out and cut is true, while one 10 wide is more than half covered, so it is
        // counted and cut is false.
        lastCut = 2 * left <= metrics.horizontalAdvance(s.at(lo));
        if (!lastCut)
            ++lo;
    }
    if (cut)
        *cut = lastCut;
    return lo;
}

void GdiDrawTextAt(LayDrawContext* ctx, const char* text, int32_t length, int32_t a, int32_t)
{
    if (length <= 0)
        return;
    // ctx->y is the baseline and a the ascent above it, which gives the top that TextDrawLine
    // expects. ctx->x is not advanced; that is left to the caller.
    TextDrawLine(DcOf(ctx), gText.font, ctx->x, ctx->y - a, CodePageToQString({text, static_cast<size_t>(length)}));
}

void GdiInvertRect(LayDrawContext* ctx, const IntRect& rect)
{
    // Inverting the same rectangle a second time brings the pixels back, so a highlight is removed
    // by repeating the call.
    if (Dc* dc = DcOf(ctx))
        DcPatBlt(dc, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, kRopDstInvert);
}

void GdiCaretSlant(IntPoint* top, IntPoint* bottom, const TextStyle& style)
{
    if (style.slant == 2) {
        // The slant leans by a fifth of the height, centred on the upright position: for a height
        // of 20, bottom moves 2 left and top ends 2 right of bottom's old x. top is computed from
        // the already moved bottom, so the order matters.
        const int32_t a = (bottom->y - top->y) / 5;
        bottom->x = static_cast<int16_t>(bottom->x - a / 2);
        top->x = static_cast<int16_t>(bottom->x + a);
        return;
    }
    --top->x;
    --bottom->x;
}

void GdiSelectPen(LayDrawContext* ctx, int32_t a, int32_t b)
{
    if (Dc* dc = DcOf(ctx))
        DcSelectPen(dc, DcSolidPen(GdiStyleColor(ctx->style), std::max(a, b)));
}

void GdiDrawArcSymbol(LayDrawContext* ctx, const IntRect& rect)
{
    Dc* dc = DcOf(ctx);
    if (!dc)
        return;
    // The end points lie c in from the sides and c below the top. In a square 100 wide c is 14,
    // which puts them 45 degrees to either side of the top. c comes from the width alone, so the
    // box should be square.
    const auto c = static_cast<int32_t>(std::trunc((rect.right - rect.left) * 0.1464461));
    DcArc(dc, {rect.left, rect.top, rect.right, rect.bottom}, {rect.right - c, rect.top + c},
          {rect.left + c, rect.top + c});
}

void GdiMoveTo(LayDrawContext* ctx, int32_t x, int32_t y)
{
    if (Dc* dc = DcOf(ctx))
        DcMoveTo(dc, x, y);
}

void GdiLineTo(LayDrawContext* ctx, int32_t x, int32_t y)
{
    if (Dc* dc = DcOf(ctx))
        DcLineTo(dc, x, y);
}

void GdiSelectFramePen(LayDrawContext* ctx)
{
    Dc* dc = DcOf(ctx);
    // Stored before the context check, so the colour is up to date even when there is nothing to
    // draw on.
    gText.frameColor = GdiStyleColor(ctx->style);
    if (!dc)
        return;
    DcSelectPen(dc, DcSolidPen(gText.frameColor, 1));
    // Keeps the brush that was selected before, for GdiRestorePen. There is one slot only, so a
    // second call before the restore would replace it with the null brush.
    gText.frameBrush = DcSelectBrush(dc, DcNullBrush());
}

void GdiRestorePen(LayDrawContext* ctx)
{
    Dc* dc = DcOf(ctx);
    if (!dc)
        return;
    // The pen returns to plain black, not to the one in use before GdiSelectFramePen; only the
    // brush is truly restored.
    DcSelectPen(dc, DcSolidPen(kColorBlack));
    DcSelectBrush(dc, gText.frameBrush);
}

void GdiFrameRect(LayDrawContext* ctx, const IntRect& rect)
{
    Dc* dc = DcOf(ctx);
    if (!dc)
        return;
    DcScope scope(dc);
    DcSelectPen(dc, DcSolidPen(gText.frameColor, 1));
    DcSelectBrush(dc, DcNullBrush());
    DcRectangle(dc, rect.left, rect.top, rect.right, rect.bottom);
}

void GdiFillStyleRect(LayDrawContext* ctx, const IntRect& rect)
{
    Dc* dc = DcOf(ctx);
    if (!dc)
        return;
    // Fills with the colour GdiSelectFramePen stored, not with the current style of ctx.
    DcFillRect(dc, {rect.left, rect.top, rect.right, rect.bottom}, DcSolidBrush(gText.frameColor));
}

void GdiEraseRect(LayDrawContext* ctx, const IntRect& rect)
{
    if (Dc* dc = DcOf(ctx))
        DcFillRect(dc, {rect.left, rect.top, rect.right, rect.bottom}, DcSolidBrush(gSystemWindowColor));
}

int32_t GdiSymbolWidth(LayDrawContext*, int32_t code, int32_t size)
{
    switch (code) {
    case kSymbolCircle:
    case kSymbolTriangle:
        return size;
    case kSymbolParallel:
        // Must agree with GdiDrawParallelSymbol, which places its right line from the same seven
        // eighths.
        return size * 7 / 8;
    default:
        break;
    }
    // The same test as in GdiDrawSymbol, so the measured width belongs to what is drawn. A code in
    // range without a Unicode character measures as empty text.
    const bool glyph = code >= 0 && code <= kSymbolLastGlyph;
    return Metrics().horizontalAdvance(glyph ? SymbolText(code) : QStringLiteral("?"));
}

void GdiDrawSymbol(LayDrawContext* ctx, int32_t code, int32_t size)
{
    switch (code) {
    case kSymbolCircle:
        GdiDrawCircleSymbol(ctx, size);
        return;
    case kSymbolParallel:
        GdiDrawParallelSymbol(ctx, size);
        return;
    case kSymbolTriangle:
        GdiDrawTriangleSymbol(ctx, size);
        return;
    default:
        break;
    }
    Dc* dc = DcOf(ctx);
    if (!dc)
        return;
    const bool glyph = code >= 0 && code <= kSymbolLastGlyph;
    DcScope scope(dc);
    DcSetBkMode(dc, kBkTransparent);
    const int32_t ascent = Metrics().ascent();
    TextDrawLine(dc, gText.font, ctx->x, ctx->y - ascent, glyph ? SymbolText(code) : QStringLiteral("?"));
}

int32_t GdiSymbolPenWidth(LayDrawContext* ctx)
{
    // Integer division makes the pen grow in steps: size 12 gives 1, 16 gives 2 and 32 gives 3.
    return LayScaledSize(ctx->style) / 16 + 1;
}

void GdiDrawCircleSymbol(LayDrawContext* ctx, int32_t s)
{
    const int32_t w = GdiSymbolPenWidth(ctx);
    SymbolPen pen(ctx, w);
    Dc* dc = pen.dc();
    if (!dc)
        return;
    const int32_t x = ctx->x;
    const int32_t y = ctx->y;
    // Keeps the diameter odd: both sides of the box measure s - 2w - t, so s 32 with w 3 gives 25
    // and s 33 gives 27.
    const int32_t t = 1 - s % 2;
    DcEllipse(dc, x + w, y - s + 2 * w + t, x + s - w - t, y);
    const int32_t cx = (2 * x + s - w - t) / 2;
    const int32_t cy = (2 * y - s + w + t) / 2;
    if (w < 2) {
        Stroke(dc, cx, cy, cx + 1, cy);
        return;
    }
    // Without an outline the filled ellipse alone makes the dot; a pen of width w would swell it.
    DcSelectPen(dc, {.style = kPenNull, .width = 0, .color = 0});
    DcSelectBrush(dc, DcSolidBrush(GdiStyleColor(ctx->style)));
    const int32_t r = (w + 1) / 2;
    DcEllipse(dc, cx - r, cy - r, cx - r + w + 1, cy - r + w + 1);
}

void GdiDrawParallelSymbol(LayDrawContext* ctx, int32_t s)
{
    const int32_t w = GdiSymbolPenWidth(ctx);
    SymbolPen pen(ctx, w);
    Dc* dc = pen.dc();
    if (!dc)
        return;
    // Example with s 32 and w 3: the lines run from 2 to 25 above the baseline, at 10 and 18 from
    // ctx->x. That leaves 10 on either side of the symbol's width of 28.
    const int32_t y0 = ctx->y - (w + 1) / 2;
    const int32_t y1 = y0 + 3 * w - s;
    const int32_t inset = 7 * s / 32;
    Stroke(dc, ctx->x + w + inset, y0, ctx->x + w + inset, y1);
    Stroke(dc, ctx->x + 7 * s / 8 - w - inset, y0, ctx->x + 7 * s / 8 - w - inset, y1);
}

void GdiDrawTriangleSymbol(LayDrawContext* ctx, int32_t s)
{
    const int32_t w = GdiSymbolPenWidth(ctx);
    SymbolPen pen(ctx, w);
    Dc* dc = pen.dc();
    if (!dc)
        return;
    const int32_t y = ctx->y - (w + 1) / 2;
    const int32_t left = ctx->x + 2 * w;
    int32_t right = ctx->x + s - 2 * w;
    // An odd sum has no whole midpoint; pulling the right corner in by one keeps both sides
    // equally steep. This happens for odd s, as left + right is 2 * ctx->x + s.
    if ((left + right) % 2 != 0)
        --right;
    // A polyline does not close itself, so the first corner is repeated at the end.
    const DcPoint points[] = {{left, y}, {right, y}, {(left + right) / 2, y + 3 * w - s}, {left, y}};
    DcPolyline(dc, points);
}

void GdiSymbolFontMetrics(LayDrawContext* ctx, int32_t first, int32_t second, int32_t size, int32_t* firstWidth,
                          int32_t* secondWidth, int32_t* ascent, int32_t* descent)
{
    const QFont font = SymbolFontOfSize(ctx->style, size);
    const QFontMetrics metrics(font);
    *firstWidth = metrics.horizontalAdvance(SymbolText(first));
    *secondWidth = metrics.horizontalAdvance(SymbolText(second));
    // Internal leading is taken off the ascent so that only the nominal size counts: ascent 30 and
    // descent 8 at 32 pixels give a leading of 6 and a reported ascent of 24.
    const int32_t leading = std::max(0, metrics.ascent() + metrics.descent() - font.pixelSize());
    *ascent = metrics.ascent() - leading;
    *descent = metrics.descent();
}

void GdiDrawSymbolPair(LayDrawContext* ctx, int32_t first, int32_t second, int32_t size, int32_t gap)
{
    Dc* dc = DcOf(ctx);
    if (!dc)
        return;
    const QFont font = SymbolFontOfSize(ctx->style, size);
    DcScope scope(dc);
    DcSetBkMode(dc, kBkTransparent);
    DcSetTextColor(dc, GdiStyleColor(ctx->style));
    const int32_t top = ctx->y - QFontMetrics(font).ascent();
    TextDrawLine(dc, font, ctx->x, top, SymbolText(first));
    // gap runs from the origin of the first symbol, not from its right edge, so it has to include
    // the first symbol's width. Both share one baseline.
    TextDrawLine(dc, font, ctx->x + gap, top, SymbolText(second));
}

void GdiSetCaretDc(GraphicsPort* port)
{
    gCaretPort = port;
}

StatusCode GdiBeginCaret(GraphicsPort** port)
{
    // On failure the previous caret port stays in place.
    if (!GetCurrentSketchPort(port))
        return kStatusInternal;  // the sketch has no view
    gCaretPort = *port;
    return kStatusOk;
}

void GdiEndCaret()
{
    gCaretPort = nullptr;
}

void GdiCaretXorLine(LayDrawContext* ctx, IntPoint from, IntPoint to, int32_t useContext)
{
    // ctx is read only when useContext is set, so it may be null otherwise.
    if (!gCaretPort || !gCaretPort->dc || (useContext && ctx->port != gCaretPort))
        return;
    Dc* dc = gCaretPort->dc;
    DcScope scope(dc);
    // R2_NOT inverts what is on the screen and ignores the pen's colour, so drawing the same line
    // again erases the caret.
    DcSetRop2(dc, kR2Not);
    DcSelectPen(dc, DcSolidPen(kColorBlack));
    Stroke(dc, from.x, from.y, to.x, to.y);
}

bool GdiMouseButtonDown()
{
    // Mouse state needs a GUI application; with none, or with a plain QCoreApplication, the button
    // counts as up.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return false;
    return (QGuiApplication::mouseButtons() & Qt::LeftButton) != 0;
}

ColorRef GdiWindowColour()
{
    // A channel of 255 becomes 230, and those of 26 or less end at 1 instead of dropping below it.
    const auto darker = [](int32_t c) { return std::max(1, c - 25); };
    const ColorRef w = gSystemWindowColor;
    return ColorRgb(darker(ColorRed(w)), darker(ColorGreen(w)), darker(ColorBlue(w)));
}

TextStyle DefaultTextStyle(int32_t category)
{
    TextStyle style{};
    style.font = 1;
    style.size = category == 4 ? 10 : 12;
    return style;
}
