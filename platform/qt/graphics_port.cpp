// The graphics port: buffers and their life cycle, erasing, interior pre-paint,
// scrolling, tracing and fading, export backgrounds, and the screen flush
// through the sketch's view owner. Written against the Dc; the buffers come from
// the buffer methods (Qt images unless a test installs others).
#include "platform/qt/graphics_port.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/base/alert.h"
#include "core/base/clock.h"
#include "core/base/host.h"
#include "core/base/idle.h"
#include "core/model/classes.h"
#include "core/model/draw.h"
#include "core/model/host_calls.h"
#include "core/model/motion_platform.h"
#include "core/model/object.h"
#include "core/model/print_layout.h"
#include "core/model/sketch.h"
#include "core/text/editor_platform.h"
#include "platform/colors.h"
#include "platform/fade.h"
#include "platform/qt/qt_dc.h"
#include "platform/qt/window_services.h"

namespace {

// Draws a sketch view through off-screen buffers and keeps the traces that fade behind its
// objects. PortDrawSketch prepares the buffers, sets the scroll origin, erases the area and has
// SkDraw paint into port->dc, which is the back buffer or, without one, the window.
// PortTraceObject draws into a second buffer, which PortFadeTraces wears down toward the
// background and PortEraseBackground copies under the next drawing. Buffers can be taken away when
// memory is short, so port->dc is redirected before a release. Buffer methods, colour depth and
// dissolve patterns are shared by all ports.
constexpr int32_t kTrueColorFadeSteps = 40;
constexpr int32_t kPaletteFadeSteps = 32;
constexpr int32_t kFadeRate = 16;
constexpr Tick kLowMemoryInterval = 60000;

// A buffer has the pixel ratio of the context it is made for.
Dc* QtBufferCreate(const Dc* compatible, int32_t width, int32_t height)
{
    return QtDcCreateScaled(width, height, QtDcRatio(compatible));
}

PortBufferMethods gBuffers = {.create = QtBufferCreate, .release = QtDcFree};

// The depth of the port last refreshed through PortTrueColorBits, or 0 below 16 bits. It decides
// which of the two fading methods runs.
int32_t gTrueColorBits = 0;
DissolvePatterns gDissolvePatterns = {};
bool gDissolveBuilt = false;

struct LowMemoryWarning {
    IdleTask task;
    bool warned;
    Tick last;
};
LowMemoryWarning gLowMemory = {};

int32_t FadeStepsAfterTrace()
{
    return gTrueColorBits ? kTrueColorFadeSteps : kPaletteFadeSteps;
}

// A plain cast to 16 bits would wrap a far-off edge round to the other side; clamping keeps it on
// its own side.
IntRect ToIntRect(DcRect r)
{
    auto c = [](int32_t v) { return static_cast<int16_t>(std::clamp<int32_t>(v, INT16_MIN, INT16_MAX)); };
    return {c(r.left), c(r.top), c(r.right), c(r.bottom)};
}

DcRect ToDcRect(const IntRect& r)
{
    return {r.left, r.top, r.right, r.bottom};
}

// Fills a logical rectangle of the context with a colour (PatBlt, PATCOPY).
void FillWithColor(Dc* dc, const IntRect& r, ColorRef color)
{
    if (!dc)
        return;
    const DcBrush old = DcSelectBrush(dc, DcSolidBrush(color));
    DcPatBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, kRopPatCopy);
    DcSelectBrush(dc, old);
}

// Drawing goes back to the window before the release, so port->dc is not left on a freed buffer.
// The null field makes the next PrepareViewBuffers create a new one.
void ForgetBuffer(GraphicsPort* port, Dc** field)
{
    if (port->dc == *field)
        port->dc = port->windowDc;
    gBuffers.release(*field);
    *field = nullptr;
}

// Makes a buffer of the client size, asking the other views for memory while it
// fails and they can give some.
Dc* MakeBuffer(GraphicsPort* port, int32_t width, int32_t height)
{
    // Tries again after each reclaim that freed something and gives up at the first that did not.
    for (;;) {
        Dc* dc = gBuffers.create(port->windowDc, width, height);
        if (dc) {
            if (port->windowDc)
                PortCopyMapping(dc, port->windowDc, true);
            return dc;
        }
        if (!PortReclaimMemory(port))
            return nullptr;
    }
}

// Copies the part of the old trace buffer that the new one also covers.
void KeepOldTraces(GraphicsPort* port, Dc* old, DcRect oldClient, IntRect oldTrace)
{
    // Only the overlap is copied: going from 800 x 600 to 1000 x 500 keeps 800 x 500.
    // PortClearTraces has just emptied traceRect and zeroed the steps for the new buffer, so both
    // are set again here.
    const DcPoint at = DcDPtoLP(port->dc ? port->dc : port->traceDc, {oldClient.left, oldClient.top});
    const int32_t w = std::min(oldClient.right, port->clientRect.right);
    const int32_t h = std::min(oldClient.bottom, port->clientRect.bottom);
    DcBitBlt(port->traceDc, at.x, at.y, w, h, old, at.x, at.y, kRopSrcCopy);
    port->traceRect = oldTrace;
    port->fadeStepsLeft = FadeStepsAfterTrace();
}

// Runs from the idle queue, so the alert does not open in the middle of the drawing whose
// allocation failed.
int32_t LowMemoryTask(IdleTask*, int32_t)
{
    ShowAlert("Low On Memory",
              "You are very low on memory. Please save your work and either close some windows or restart "
              "Planimond.",
              0, 0, 0, kAlertCaution);
    return 0;
}

struct ReclaimPass {
    GraphicsPort* requester;
    int32_t pass;
    bool freed;
};

// Pass 1 takes every view's trace buffer, pass 2 both buffers of the views
// that do not draw on the requester's window.
void ReclaimSketch(Document*, Sketch* page, void* data)
{
    auto* r = static_cast<ReclaimPass*>(data);
    r->freed |= HostReleaseViewBuffers(page, r->pass == 1 ? kReleaseTracesOnly : kReleaseOtherWindows, r->requester);
}

bool Overlaps(const IntRect& a, const IntRect& b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// The rectangle's pixels through 32-bit words into a DIB of the depth and back.
void PackPixels(std::span<const uint32_t> words, int32_t bits, int32_t w, int32_t h, std::span<uint8_t> dib)
{
    // Words hold red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7. At 16 bits each
    // channel keeps its top five: 0xFF8040 packs to 0x7E08, and UnpackPixels makes 0xF88040 of it.
    // Deeper formats store blue, green, red, plus a zero byte at 32 bits.
    const int32_t stride = PortFadeRowStride(w, bits);
    for (int32_t y = 0; y < h; ++y) {
        uint8_t* p = dib.data() + static_cast<size_t>(y) * static_cast<size_t>(stride);
        for (int32_t x = 0; x < w; ++x) {
            const uint32_t c = words[static_cast<size_t>(y * w + x)];
            if (bits == 16) {
                const uint32_t v = ((c >> 3) & 31) | (((c >> 11) & 31) << 5) | (((c >> 19) & 31) << 10);
                *p++ = static_cast<uint8_t>(v & 0xFF);
                *p++ = static_cast<uint8_t>(v >> 8);
                continue;
            }
            *p++ = static_cast<uint8_t>(c & 0xFF);
            *p++ = static_cast<uint8_t>((c >> 8) & 0xFF);
            *p++ = static_cast<uint8_t>((c >> 16) & 0xFF);
            if (bits == 32)
                *p++ = 0;
        }
    }
}

void UnpackPixels(std::span<const uint8_t> dib, int32_t bits, int32_t w, int32_t h, std::span<uint32_t> words)
{
    const int32_t stride = PortFadeRowStride(w, bits);
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t* p = dib.data() + static_cast<size_t>(y) * static_cast<size_t>(stride);
        for (int32_t x = 0; x < w; ++x) {
            uint32_t c = 0;
            if (bits == 16) {
                const uint32_t v = static_cast<uint32_t>(p[0] | (p[1] << 8));
                c = ((v & 31) << 3) | (((v >> 5) & 31) << 11) | (((v >> 10) & 31) << 19);
                p += 2;
            } else {
                c = static_cast<uint32_t>(p[0] | (p[1] << 8) | (p[2] << 16));
                p += bits / 8;
            }
            words[static_cast<size_t>(y * w + x)] = c;
        }
    }
}

// Spreads one fade step over kFadeBands calls, one horizontal band each. The first call stores the
// rectangle and counts the step; later calls use the stored one, so a trace added meanwhile cannot
// shift the bands.
void FadeTrueColor(GraphicsPort* port, IntRect r)
{
    // FadeDissolve shares this counter and runs it up to 31, so a value left by it may lie beyond
    // the bands.
    if (port->fadeCounter >= kFadeBands)
        port->fadeCounter = 0;
    if (port->fadeCounter == 0) {
        port->bandRect = r;
        --port->fadeStepsLeft;
    } else {
        r = port->bandRect;
    }
    // The last band takes the rows left over by the division. A rectangle with fewer rows than
    // bands gives 0; it is faded whole on the first call, and the other calls only advance the
    // counter.
    const int32_t h = (r.bottom - r.top) / kFadeBands;
    DcRect band = ToDcRect(r);
    if (h != 0) {
        band.top = r.top + port->fadeCounter * h;
        band.bottom = port->fadeCounter == kFadeBands - 1 ? r.bottom : std::min<int32_t>(band.top + h, r.bottom);
    }
    if (h != 0 || port->fadeCounter == 0)
        PortFadeRectDIB(port->traceDc, gTrueColorBits, band, PortBackgroundColor());
    port->fadeCounter = (port->fadeCounter + 1) % kFadeBands;
}

// Sets to the background, throughout r, the pixels where the pattern's bit is 0.
void FadeDissolve(GraphicsPort* port, const IntRect& r)
{
    --port->fadeStepsLeft;
    if (!gDissolveBuilt) {
        PortMakeDissolvePatterns(&gDissolvePatterns);
        gDissolveBuilt = true;
    }
    // Replacing pixels takes two steps. ANDing the pattern blackens the pixels whose bit is 0 and
    // keeps the others; ORing a tile with the background at the 0 bits and black elsewhere then
    // fills in just the blackened ones.
    const DcBrush mono = DcPatternBrush(PortDissolvePattern(gDissolvePatterns, port->fadeCounter));
    Dc* dc = port->traceDc;
    {
        DcScope scope(dc);
        // A monochrome brush paints its 0 bits in the text colour and its 1 bits in the background
        // colour, so black and white give the AND its all-zero and all-one masks.
        DcSetTextColor(dc, kColorBlack);
        DcSetBkColor(dc, kColorWhite);
        DcSelectBrush(dc, mono);
        DcPatBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, kRopPatAndDst);
    }
    Dc* tile = gBuffers.create(dc, 8, 8);
    if (tile) {
        FillWithColor(tile, {0, 0, 8, 8}, PortBackgroundColor());
        DcSetTextColor(tile, kColorBlack);
        DcSetBkColor(tile, kColorWhite);
        DcSelectBrush(tile, mono);
        DcPatBlt(tile, 0, 0, 8, 8, kRopNotPatAndDst);
        std::array<uint32_t, 64> words{};
        std::array<ColorRef, 64> colors{};
        if (DcReadPixels(tile, {0, 0, 8, 8}, words)) {
            // The pixel words carry red in the high byte, so the channels are taken apart and put
            // together again as a ColorRef.
            for (size_t i = 0; i < 64; ++i)
                colors[i] = ColorRgb(static_cast<int32_t>((words[i] >> 16) & 0xFF),
                                     static_cast<int32_t>((words[i] >> 8) & 0xFF), static_cast<int32_t>(words[i] & 0xFF));
            DcScope scope(dc);
            DcSelectBrush(dc, DcColorPatternBrush(colors));
            DcPatBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, kRopPatOrDst);
        }
        gBuffers.release(tile);
    }
    port->fadeCounter = (port->fadeCounter + 1) % kPaletteFadeSteps;
}

int32_t Clamp30000(double v)
{
    return static_cast<int32_t>(std::clamp(std::floor(v), -30000.0, 30000.0));
}

double PrintScaleOrOne()
{
    return gPrintScale > 0 ? gPrintScale : 1.0;
}

// The sketch pixels a rectangle of the page being printed or pictured shows.
IntRect PageInSketch(const DcRect& p)
{
    const double scale = PrintScaleOrOne();
    // Undoes SketchOnPage: at scale 2 and offset 10, sketch 40 lies on the page at (40 + 10) * 2 =
    // 100, and 100 / 2 - 10 is 40 again. The 0.5 makes the floor in Clamp30000 round to nearest.
    auto at = [scale](int32_t v, int16_t origin) { return Clamp30000(v / scale - origin + 0.5); };
    return ToIntRect({at(p.left, gPrintOffset.x), at(p.top, gPrintOffset.y), at(p.right, gPrintOffset.x),
                      at(p.bottom, gPrintOffset.y)});
}

DcRect SketchOnPage(const IntRect& r)
{
    const double scale = PrintScaleOrOne();
    auto at = [scale](int32_t v, int16_t origin) { return Clamp30000((v + origin) * scale + 0.5); };
    return {at(r.left, gPrintOffset.x), at(r.top, gPrintOffset.y), at(r.right, gPrintOffset.x),
            at(r.bottom, gPrintOffset.y)};
}

// The view's traces within area (sketch pixels) onto the page, from the part
// of the sketch the trace buffer holds; the rest of the page stays as it is.
void CopyTracesToPage(GraphicsPort* port, IntRect area, bool dark)
{
    Dc* traces = port->traceDc;
    const IntRect held = ToIntRect(DcDPtoLPRect(traces, {0, 0, traces->width, traces->height}));
    if (!RectIntersect(held, &area))
        return;
    // Either operation leaves a colour combined with itself unchanged, so plain background in the
    // buffer does not alter a page filled with the same background.
    DcStretchBlt(port->dc, SketchOnPage(area), traces, ToDcRect(area), dark ? kRopSrcPaint : kRopSrcAnd);
}

}  // namespace

// A buffer is released through the methods installed at that moment, not those that created it, so
// swap them only while no port holds a buffer.
PortBufferMethods PortSetBufferMethods(PortBufferMethods methods)
{
    const PortBufferMethods old = gBuffers;
    gBuffers = methods;
    return old;
}

// Depends on the current sketch, which is why PortScroll and PortPaintExportBackground open a
// SketchScope before calling it.
ColorRef PortBackgroundColor()
{
    return gCurrentSketch ? static_cast<ColorRef>(gCurrentSketch->prefs.colors[7]) & 0xFFFFFF : kColorWhite;
}

// Makes the buffers for the client size and points dc at the one to draw in;
// false when there is no back buffer and drawing goes to the window.
static bool PrepareViewBuffers(GraphicsPort* port)
{
    // Saved now, because the steps below overwrite the client rectangle, the trace rectangle and
    // the step count.
    const bool keep = port->fadeStepsLeft > 0;
    const DcRect oldClient = port->clientRect;
    const IntRect oldTrace = port->traceRect;
    const DcRect client = port->window ? port->window->methods->clientRect(port->window) : port->clientRect;
    Dc* oldTraceDc = nullptr;
    // Buffers of another size cannot be kept. While traces still fade, the old trace buffer is
    // handed to this function, which copies from it and must then release it.
    if (port->backDc && !(client == port->clientRect))
        PortFreeBuffers(port, keep ? &oldTraceDc : nullptr);
    const int32_t w = client.right - client.left;
    const int32_t h = client.bottom - client.top;
    if (!port->backDc) {
        port->backDc = MakeBuffer(port, w, h);
        if (port->backDc)
            port->clientRect = client;
        else
            PortWarnLowMemory();
    }
    // Failing here is not fatal: drawing stays buffered, only without traces.
    if (port->backDc && !port->traceDc) {
        port->traceDc = MakeBuffer(port, w, h);
        if (port->traceDc)
            PortClearTraces(port);
        else
            PortWarnLowMemory();
    }
    // Has to come before KeepOldTraces, whose step count depends on the depth set here.
    PortTrueColorBits(port, true);
    if (oldTraceDc) {
        if (keep && port->traceDc)
            KeepOldTraces(port, oldTraceDc, oldClient, oldTrace);
        gBuffers.release(oldTraceDc);
    }
    if (!port->backDc) {
        port->dc = port->windowDc;
        return false;
    }
    port->dc = port->backDc;
    return true;
}

// Starts from a copy of the view's port, if there is one, and redirects it to dc without a back
// buffer, window or scroll. The copy still points at the view's trace buffer, which
// PortPaintExportBackground reads; the view owns that buffer, so do not pass the copy to functions
// that free buffers. dc must not be null.
GraphicsPort PortForImage(Sketch* sketch, Dc* dc)
{
    GraphicsPort port{};
    if (GraphicsPort* view = GdiGetDrawDC(sketch, nullptr)) {
        port = *view;
        GdiReleaseDrawDC(sketch, nullptr, view);
    }
    port.dc = dc;
    port.windowDc = dc;
    port.backDc = nullptr;
    port.scrollX = 0;
    port.scrollY = 0;
    port.drawBounds = {0, 0, dc->width, dc->height};
    port.clientRect = port.drawBounds;
    port.pageRect = port.drawBounds;
    port.window = nullptr;
    port.fadeStepsLeft = 0;
    return port;
}

void BeginViewDrawing(GraphicsPort* port)
{
    if (!PrepareViewBuffers(port))
        return;
    PortEraseBackground(port, nullptr);
    PortNoOpHook(port, nullptr);
}

static int16_t ToEdge(int32_t v)
{
    return static_cast<int16_t>(std::clamp(v, -30000, 30000));
}

// The contexts draw in sketch coordinates: device = logical - scroll origin.
static void ApplyScrollOrigin(GraphicsPort* port)
{
    // At scroll 100 a logical x of 150 lands on device 50. The three contexts share one origin, so
    // the same coordinates serve for copying between them.
    const DcPoint origin = {-port->scrollX, -port->scrollY};
    for (Dc* dc : {port->windowDc, port->backDc, port->traceDc})
        if (dc)
            DcSetViewportOrg(dc, origin);
}

// area is in client pixels, while erasing, clipping and drawing use sketch coordinates, hence the
// scroll added to each edge. The buffers are prepared first because that may create contexts which
// then need the origin.
void PortDrawSketch(GraphicsPort* port, const DcRect& area)
{
    const bool buffered = PrepareViewBuffers(port);
    ApplyScrollOrigin(port);
    const DcRect logical = {area.left + port->scrollX, area.top + port->scrollY, area.right + port->scrollX,
                            area.bottom + port->scrollY};
    const IntRect update = {ToEdge(logical.left), ToEdge(logical.top), ToEdge(logical.right), ToEdge(logical.bottom)};
    if (buffered) {
        PortEraseBackground(port, &update);
        PortNoOpHook(port, &update);
    }
    if (!port->dc)
        return;
    // Objects reaching past the area would otherwise paint over pixels that were not erased. The
    // old clip is put back because the context is used again.
    const DcClip clip = DcSetClipRect(port->dc, &logical);
    SkDraw(port, update);
    DcRestoreClip(port->dc, clip);
}

// Turns sketch coordinates into client pixels: a dirty span of 100 to 200 at scroll 50 becomes 42
// to 158 with the margin, then is cut to the client. A result outside the client is returned as an
// empty rectangle, not an inverted one.
DcRect PortDirtyArea(const GraphicsPort* port, const DcRect& clientRect, const IntRect& dirty)
{
    constexpr int32_t kMargin = 8;
    if (RectIsEmpty(dirty))
        return {};
    const DcRect area = {std::max(dirty.left - port->scrollX - kMargin, clientRect.left),
                         std::max(dirty.top - port->scrollY - kMargin, clientRect.top),
                         std::min(dirty.right - port->scrollX + kMargin, clientRect.right),
                         std::min(dirty.bottom - port->scrollY + kMargin, clientRect.bottom)};
    return area.right > area.left && area.bottom > area.top ? area : DcRect{};
}

// With keepTrace the trace buffer changes owner: the caller receives it, or null if there was
// none, and must release it.
void PortFreeBuffers(GraphicsPort* port, Dc** keepTrace)
{
    if (port->backDc)
        ForgetBuffer(port, &port->backDc);
    if (keepTrace) {
        if (port->dc == port->traceDc)
            port->dc = port->windowDc;
        *keepTrace = port->traceDc;
        port->traceDc = nullptr;
    } else if (port->traceDc) {
        ForgetBuffer(port, &port->traceDc);
    }
}

bool PortReleaseBuffers(GraphicsPort* port, bool traceOnly)
{
    bool freed = false;
    if (port->traceDc) {
        ForgetBuffer(port, &port->traceDc);
        freed = true;
    }
    if (!traceOnly && port->backDc) {
        ForgetBuffer(port, &port->backDc);
        freed = true;
    }
    return freed;
}

// Pass 2 also costs other windows their back buffers, so it runs only when pass 1 freed nothing.
// True tells MakeBuffer to try again.
bool PortReclaimMemory(GraphicsPort* port)
{
    for (int32_t pass = 1; pass <= 2; ++pass) {
        ReclaimPass r = {.requester = port, .pass = pass, .freed = false};
        ForEachOpenSketch(ReclaimSketch, &r);
        if (r.freed)
            return true;
    }
    return false;
}

// Missing buffers are tried again at each drawing, so without this limit a shortage would queue
// alert after alert. After a warning at tick 1000 the next can come at 61000, and none is added
// while one is waiting.
void PortWarnLowMemory()
{
    const Tick now = ClockNow();
    if (gLowMemory.task.active || (gLowMemory.warned && now - gLowMemory.last < kLowMemoryInterval))
        return;
    IdleAdd(&gLowMemory.task, LowMemoryTask, 0);
    gLowMemory.warned = true;
    gLowMemory.last = now;
}

// A null rect means the whole client area. Without a back buffer the window is just filled, with
// neither traces nor interiors.
void PortEraseBackground(GraphicsPort* port, const IntRect* rect)
{
    IntRect r;
    if (rect)
        r = *rect;
    else
        PortClientRect(port, &r);
    const ColorRef background = PortBackgroundColor();
    if (!port->backDc) {
        port->dc = port->windowDc;
        FillWithColor(port->dc, r, background);
        return;
    }
    port->dc = port->backDc;
    // The trace buffer already holds the background wherever no trace lies, so copying it takes
    // the place of the fill.
    const bool traces = gCurrentSketch && !RectIsEmpty(gCurrentSketch->traceRect);
    if (traces && port->fadeStepsLeft > 0 && port->traceDc)
        DcBitBlt(port->dc, r.left, r.top, r.right - r.left, r.bottom - r.top, port->traceDc, r.left, r.top, kRopSrcCopy);
    else
        FillWithColor(port->dc, r, background);
    const bool dark = ColorIsDark(background);
    if (ColorIsColored(background))
        PortPrepaintInteriors(port, r, dark, PrepaintPass::kScreen);
    // Interiors are combined with the footprints laid down before: white AND a colour, or black OR
    // a colour, gives that colour, so they keep their own colours on a coloured background. It is
    // set last because PortPrepaintInteriors leaves kR2CopyPen behind.
    port->interiorRop = dark ? kR2MergePen : kR2MaskPen;
}

// Runs the objects' own draw methods with a solid white or black brush and pen selected. DcScope
// restores the context but not interiorRop, which the caller has to set afterwards.
void PortPrepaintInteriors(GraphicsPort* port, const IntRect& rect, bool dark, PrepaintPass pass)
{
    if ((pass == PrepaintPass::kScreen && !port->backDc) || !gCurrentSketch || !port->dc)
        return;
    SketchObject* head = gCurrentSketch->rings[2];
    if (!head || head == ObjUnlinked())
        return;
    DcScope scope(port->dc);
    const ColorRef paint = dark ? kColorBlack : kColorWhite;
    DcSelectBrush(port->dc, DcSolidBrush(paint));
    DcSelectPen(port->dc, DcSolidPen(paint));
    port->interiorRop = kR2CopyPen;
    SketchObject* o = head;
    // The ring is circular, so the walk ends on meeting head again; a null or unlinked neighbour
    // ends it too.
    do {
        const bool drawn = pass != PrepaintPass::kSelection || o->selected;
        if (o->defined && o->visibility == 0 && drawn && Overlaps(o->bounds, rect) && o->objClass >= 0 &&
            o->objClass < kClassCount) {
            const ObjectClass& c = kClassTable[o->objClass];
            auto draw = pass == PrepaintPass::kScreen ? c.draw : c.drawScaled;
            if (draw)
                draw(port, o);
        }
        o = o->detail->ringNext;
    } while (o && o != ObjUnlinked() && o != head);
}

// Clears the strips uncovered by the scroll in both buffers and marks them for redrawing. A
// positive dx uncovers the left edge and a negative one the right; dy does the same for top and
// bottom.
void PortScroll(Sketch* sketch, GraphicsPort* port, int32_t dx, int32_t dy)
{
    if (!port->backDc || (dx == 0 && dy == 0))
        return;
    SketchScope scope(sketch);
    IntRect client;
    PortClientRect(port, &client);
    const int32_t w = client.right - client.left;
    const int32_t h = client.bottom - client.top;
    // A diagonal move under half the client in both directions flushes each strip by itself; other
    // moves flush once at the end.
    const bool corner = dx != 0 && dy != 0 && std::abs(dx) < w / 2 && std::abs(dy) < h / 2;
    const bool traces = !RectIsEmpty(sketch->traceRect);
    const ColorRef background = PortBackgroundColor();
    auto fill = [&](IntRect strip) {
        FillWithColor(port->backDc, strip, background);
        if (traces)
            FillWithColor(port->traceDc, strip, background);
        SkInvalidateRect(&strip);
        if (corner)
            FlushSketchWindow(true);
    };
    IntRect first = client;
    if (dx != 0) {
        if (dx > 0)
            first.right = static_cast<int16_t>(client.left + dx);
        else
            first.left = static_cast<int16_t>(client.right + dx);
        fill(first);
    }
    if (dy != 0) {
        IntRect strip = client;
        if (dy > 0)
            strip.bottom = static_cast<int16_t>(client.top + dy);
        else
            strip.top = static_cast<int16_t>(client.bottom + dy);
        // Leaves out the corner that the first strip covered: 800 x 600 scrolled by 20 and 10
        // clears x 0 to 20 at full height, then y 0 to 10 from x 20 on.
        if (corner) {
            if (dx <= 0)
                strip.right = first.left;
            else
                strip.left = first.right;
        }
        fill(strip);
    }
    if (!corner)
        FlushSketchWindow(true);
    if (traces && !gTrueColorBits)
        port->fadeStepsLeft = kPaletteFadeSteps;
}

// Does nothing in print mode, with nothing dirty or without a view owner.
void FlushSketchWindow(bool flag)
{
    Sketch* sketch = gCurrentSketch;
    if (!sketch || gPrintMode || RectIsEmpty(sketch->dirty) || !sketch->viewOwner)
        return;
    HostRefreshDocViews(sketch->viewOwner, flag);
}

bool HostRefreshViewRect(Sketch* sketch)
{
    return sketch && HostUpdateVisibleRect(sketch->viewOwner);
}

// Borrows the object's normal draw method by pointing port->dc at the trace buffer and setting
// objFlags to kTraceFlag. Flags, colour, context and pen operation are put back afterwards, so the
// object and port come out as they were except for the trace state.
void PortTraceObject(GraphicsPort* port, SketchObject* object)
{
    if (!port->traceDc || object->objClass < 0 || object->objClass >= kClassCount)
        return;
    IntRect clipped = object->bounds;
    IntRect client;
    PortClientRect(port, &client);
    RectIntersect(client, &clipped);
    Dc* saved = port->dc;
    port->dc = port->traceDc;
    const int32_t rop = DcSetRop2(port->traceDc, kR2CopyPen);
    const uint8_t flags = object->objFlags;
    const int32_t color = object->color;
    object->objFlags = kTraceFlag;
    if (kClassTable[object->objClass].draw)
        kClassTable[object->objClass].draw(port, object);
    object->objFlags = flags;
    object->color = color;
    port->dc = saved;
    DcSetRop2(port->traceDc, rop);
    // traceRect tells the fading which pixels to work on. Restarting the count gives the new trace
    // its full fade, and older ones fade on with it.
    RectUnion(clipped, &port->traceRect);
    port->fadeStepsLeft = FadeStepsAfterTrace();
}

void PortClearTraces(GraphicsPort* port)
{
    IntRect client;
    PortClientRect(port, &client);
    FillWithColor(port->traceDc, client, PortBackgroundColor());
    port->fadeStepsLeft = 0;
    port->fadeCounter = 0;
    if (gCurrentSketch)
        SkInvalidateRect(&client);
    RectSetEmpty(&port->traceRect);
}

// A higher traceFading shortens the interval. Dividing by kFadeBands allows for a true-colour step
// taking that many calls, and the lower limit of 1 catches quotients of zero or less.
int32_t PortFadeInterval(Sketch* sketch)
{
    return std::max(1, ((17 - sketch->prefs.traceFading) * 2) / kFadeBands);
}

bool PortFadeTraces(GraphicsPort* port)
{
    if (!port->traceDc || port->traceRect.right <= port->traceRect.left)
        return true;
    IntRect r = port->traceRect;
    RectInset(&r, -1, -1);
    if (gCurrentSketch)
        SkInvalidateRect(&port->traceRect);
    if (gTrueColorBits)
        FadeTrueColor(port, r);
    else
        FadeDissolve(port, r);
    // An empty rectangle makes later calls return at once until PortTraceObject adds a trace.
    if (port->fadeStepsLeft <= 0)
        RectSetEmpty(&port->traceRect);
    return true;
}

void PortFadeTracesStep()
{
    if (gCurrentSketch)
        HostStepTraceFading(gCurrentSketch->viewOwner);
}

// Takes logical coordinates but works on device pixels cut to the context, so it reads and writes
// within its bounds. The pixels are packed to the given depth, faded through the tables and
// unpacked into the same words. False means nothing was left after the cut, or reading or writing
// failed.
bool PortFadeRectDIB(Dc* dc, int32_t bitsPerPixel, DcRect rect, ColorRef background)
{
    const DcRect d = DcLPtoDPRect(dc, rect);
    const DcRect r = {std::max(0, d.left), std::max(0, d.top), std::min(dc->width, d.right),
                      std::min(dc->height, d.bottom)};
    const int32_t w = r.right - r.left;
    const int32_t h = r.bottom - r.top;
    if (w <= 0 || h <= 0)
        return false;
    std::vector<uint32_t> words(static_cast<size_t>(w) * static_cast<size_t>(h));
    if (!DcReadPixels(dc, r, words))
        return false;
    FadeTables tables;
    PortBuildFadeTables(background, kFadeRate, &tables);
    std::vector<uint8_t> dib(static_cast<size_t>(PortFadeRowStride(w, bitsPerPixel)) * static_cast<size_t>(h));
    PackPixels(words, bitsPerPixel, w, h, dib);
    PortFadePixels(dib, bitsPerPixel, w, h, tables);
    UnpackPixels(dib, bitsPerPixel, w, h, words);
    return DcWritePixels(dc, r, words);
}

// Follows the order of PortEraseBackground on a page: background, traces, interior footprints,
// then the pen operation. A white background is not painted, and the page stays as it is.
void PortPaintExportBackground(GraphicsPort* port, Sketch* sketch, bool selectionOnly)
{
    SketchScope scope(sketch);
    const ColorRef background = PortBackgroundColor();
    const bool dark = ColorIsDark(background);
    const IntRect area = PageInSketch(port->pageRect);
    if (background != kColorWhite)
        DcFillRect(port->dc, port->pageRect, DcSolidBrush(background));
    // Under the interiors' footprints, as erasing the view puts them.
    if (port->traceDc && !RectIsEmpty(sketch->traceRect))
        CopyTracesToPage(port, area, dark);
    if (ColorIsColored(background))
        PortPrepaintInteriors(port, area, dark, selectionOnly ? PrepaintPass::kSelection : PrepaintPass::kPage);
    port->interiorRop = dark ? kR2MergePen : kR2MaskPen;
}

void PortCopyMapping(Dc* destination, const Dc* source, bool withOrigins)
{
    destination->state.mapMode = source->state.mapMode;
    destination->state.windowExt = source->state.windowExt;
    destination->state.viewportExt = source->state.viewportExt;
    if (withOrigins) {
        destination->state.windowOrg = source->state.windowOrg;
        destination->state.viewportOrg = source->state.viewportOrg;
    }
}

// A port without a window context counts as 32 bits. With refresh false the answer is the depth of
// whichever port was refreshed last, not necessarily this one.
int32_t PortTrueColorBits(GraphicsPort* port, bool refresh)
{
    if (refresh) {
        const int32_t bits = port->windowDc ? port->windowDc->bitsPixel : 32;
        gTrueColorBits = bits >= 16 ? bits : 0;
    }
    return gTrueColorBits;
}

// clientRect is in device pixels; the result is in the logical coordinates of the context, so it
// moves with the scroll origin.
void PortClientRect(const GraphicsPort* port, IntRect* out)
{
    const Dc* dc = port->dc ? port->dc : port->windowDc;
    *out = ToIntRect(dc ? DcDPtoLPRect(dc, port->clientRect) : port->clientRect);
}

// weight counts in 256ths: 256 keeps the colour and 0 gives the target, so 200 toward 0 at 192
// becomes 38400 >> 8 = 150. With toExtreme the target is black on a dark background and white on a
// light one.
void BlendTowardContrast(ColorRef* color, int32_t weight, bool toExtreme)
{
    const ColorRef background = PortBackgroundColor();
    const ColorRef target = toExtreme ? (ColorIsDark(background) ? kColorBlack : kColorWhite) : background;
    auto mix = [&](int32_t c, int32_t t) { return (c * weight + t * (256 - weight)) >> 8; };
    *color = ColorRgb(mix(ColorRed(*color), ColorRed(target)), mix(ColorGreen(*color), ColorGreen(target)),
                      mix(ColorBlue(*color), ColorBlue(target)));
}

void PortNoOpHook(GraphicsPort*, const IntRect*) {}

// Reads the colours of the sketch passed in, which need not be the current one, so
// PortBackgroundColor would not do here.
void ChooseHighlightColor(Sketch* sketch, GraphicsPort* port)
{
    const HighlightChoice choice = ColorChooseHighlight(static_cast<ColorRef>(sketch->prefs.colors[7]) & 0xFFFFFF,
                                                        static_cast<ColorRef>(sketch->prefs.colors[6]) & 0xFFFFFF);
    port->contrastColor = choice.contrast;
    port->highlightColor = choice.highlight;
}

// kind is an index into prefs.colors; 6 and 7 are the two that ChooseHighlightColor uses, and
// others are ignored. Colour 7 is the background that also fills the trace buffer, hence the extra
// redraw when there is one.
void ApplyHighlightColor(int32_t kind)
{
    GraphicsPort* port = nullptr;
    if ((kind != 6 && kind != 7) || !GetCurrentSketchPort(&port))
        return;
    if (kind == 7 && port->traceDc)
        RedrawAfterChange(0);
    ChooseHighlightColor(gCurrentSketch, port);
    HostInvalidateDocViews(gCurrentSketch->viewOwner, 0, 0);
}
