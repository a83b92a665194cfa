// The graphics port on Qt buffers, with a test view standing in for the
// shell's document and its views in the host registry.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>

#include <array>
#include <string>

#include "core/base/idle.h"
#include "core/model/draw.h"
#include "core/model/host_calls.h"
#include "core/model/motion_platform.h"
#include "core/model/object.h"
#include "core/model/print_layout.h"
#include "core/model/sketch.h"
#include "fake_clock.h"
#include "fake_draw.h"
#include "fake_host.h"
#include "fake_motion_platform.h"
#include "platform/qt/draw_primitives.h"
#include "platform/qt/graphics_port.h"
#include "platform/qt/host_registry.h"
#include "platform/qt/qt_dc.h"
#include "platform/qt/window_services.h"
#include "sketch_fixture.h"

namespace {

// Exercises the port's buffers, trace fading, background erasing, scrolling and colour blending on
// images in memory. A test view plays the document: a sketch's viewOwner points to it, and the
// callbacks installed in gHostShell turn that pointer back into the view, count the call or pass
// it on to the view's port. Tests of the buffers start with BeginViewDrawing, which takes the size
// from the window and makes the back and trace buffers. A trace then consists of pixels in
// traceDc, the area in traceRect and the steps left in fadeStepsLeft, and these three have to
// agree.
struct TestView {
    Sketch* sketch;
    PortWindow window;
    DcRect client;
    GraphicsPort port;
    int32_t refreshes;
    bool lastFlag;
    int32_t stores;
    int32_t fadeSteps;
    int32_t invalidations;
};

// Valid only for owners stored by Attach, since nothing checks the type behind the pointer.
TestView* ViewOf(void* owner)
{
    return static_cast<TestView*>(owner);
}

// The caller knows just the window record, so the view is found by stepping back over the member's
// offset. This works only for a window that is a member of a TestView.
DcRect ClientOf(void* window)
{
    // The window record sits inside the view.
    auto* view = reinterpret_cast<TestView*>(static_cast<char*>(window) - offsetof(TestView, window));
    return view->client;
}

constexpr PortWindowMethods kWindowMethods = {.clientRect = ClientOf};

// The view services of the registry, over the test view that stands for the
// document.
void RegisterTestViews()
{
    // Records the call without painting or clearing the dirty rectangle, so a test can still read
    // afterwards what was marked.
    gHostShell.refreshViews = [](void* doc, int32_t clear) {
        ++ViewOf(doc)->refreshes;
        ViewOf(doc)->lastFlag = clear != 0;
        return 1;
    };
    gHostShell.updateVisibleRect = [](void* doc) {
        ++ViewOf(doc)->stores;
        // A recognisable rectangle: finding 1, 2, 3, 4 in the sketch later proves that the call
        // arrived here.
        ViewOf(doc)->sketch->window = {1, 2, 3, 4};
        return true;
    };
    gHostShell.stepTraceFading = [](void* doc) {
        ++ViewOf(doc)->fadeSteps;
        PortFadeTraces(&ViewOf(doc)->port);
    };
    gHostShell.releaseViewBuffers = [](void* doc, Sketch*, int32_t mode, GraphicsPort* port) {
        GraphicsPort* mine = &ViewOf(doc)->port;
        // A full release is refused when the asking port draws to the same window, so a view
        // cannot lose the buffers it is just being given. Giving up the trace buffer alone is
        // allowed even then.
        if (mode != kReleaseTracesOnly && port && mine->windowDc == port->windowDc)
            return false;
        return PortReleaseBuffers(mine, mode == kReleaseTracesOnly);
    };
    gHostShell.activePort = [](void* doc) { return &ViewOf(doc)->port; };
    gHostShell.invalidateViews = [](void* doc, int32_t, int32_t, int32_t) { ++ViewOf(doc)->invalidations; };
}

// Attaches one view of 40 by 30 to the fixture's sketch and keeps a second one ready for tests
// that need another page.
class PortTest : public SketchFixture {
public:
    void SetUp() override
    {
        SketchFixture::SetUp();
        FakeMotionPlatformReset();
        FakeDrawReset();
        // Has to be copied before RegisterTestViews overwrites the callbacks.
        savedHost = gHostShell;
        RegisterTestViews();
        sketch->prefs.colors[7] = static_cast<int32_t>(kColorWhite);
        Attach(&view, sketch, 40, 30);
    }
    void TearDown() override
    {
        Detach(&view);
        // Most tests never attach the second view and one detaches it itself, so this runs on a
        // zeroed port or on one already emptied.
        Detach(&other);
        // A failed assertion can leave a test while printing is still switched on; later tests
        // would then see no refreshes.
        gPrintMode = 0;
        gHostShell = savedHost;
        SketchFixture::TearDown();
    }

    // Clears the view first, so a view that still holds a window context must be detached before
    // it is attached again.
    static void Attach(TestView* v, Sketch* s, int32_t w, int32_t h)
    {
        *v = {};
        v->sketch = s;
        v->window.methods = &kWindowMethods;
        v->client = {0, 0, w, h};
        v->port.window = &v->window;
        // The window context is made as large as the client rectangle; tests that change the
        // rectangle later leave this context alone.
        v->port.windowDc = QtDcCreate(w, h);
        s->viewOwner = v;
    }
    static void Detach(TestView* v)
    {
        PortFreeBuffers(&v->port, nullptr);
        QtDcFree(v->port.windowDc);
        // Clearing the pointer keeps a second Detach from freeing the same context again.
        v->port.windowDc = nullptr;
    }
    static void Save(const Dc* dc, const char* name) { QtDcSavePng(dc, (std::string("port_") + name + ".png").c_str()); }
    // Paints straight into the buffer and enlarges traceRect to match, since the fade works from
    // that rectangle. The number of fade steps is left to the caller.
    static void FillTrace(GraphicsPort* port, DcRect r, ColorRef color)
    {
        DcFillRect(port->traceDc, r, DcSolidBrush(color));
        RectUnion({static_cast<int16_t>(r.left), static_cast<int16_t>(r.top), static_cast<int16_t>(r.right),
                   static_cast<int16_t>(r.bottom)},
                  &port->traceRect);
    }

    GraphicsPort& port() { return view.port; }

    TestView view{};
    TestView other{};
    HostShellServices savedHost{};
};

TEST(PortFade, IntervalBetweenSteps)
{
    // A higher setting means fewer frames between steps, down to 1 from setting 15 on. Settings
    // outside the range are held at its ends: 0 behaves like 1, and 40 like 16.
    const struct {
        int32_t setting, frames;
    } cases[] = {{1, 8}, {9, 4}, {15, 1}, {16, 1}, {17, 1}, {40, 1}, {0, 8}};
    Sketch s{};
    for (const auto& c : cases) {
        s.prefs.traceFading = c.setting;
        EXPECT_EQ(PortFadeInterval(&s), c.frames) << c.setting;
    }
}

TEST_F(PortTest, BeginViewDrawingMakesBuffersAndErasesInTheBackground)
{
    // Neither white nor black, so a buffer that was made but never erased could not pass.
    sketch->prefs.colors[7] = static_cast<int32_t>(ColorRgb(200, 220, 240));
    BeginViewDrawing(&port());
    ASSERT_NE(port().backDc, nullptr);
    ASSERT_NE(port().traceDc, nullptr);
    // From here on drawing goes to the back buffer and not to the window.
    EXPECT_EQ(port().dc, port().backDc);
    EXPECT_EQ(port().clientRect, (DcRect{0, 0, 40, 30}));
    EXPECT_EQ(port().backDc->width, 40);
    EXPECT_EQ(QtDcPixel(port().backDc, 0, 0), ColorRgb(200, 220, 240));
    EXPECT_EQ(QtDcPixel(port().backDc, 39, 29), ColorRgb(200, 220, 240));
    EXPECT_EQ(QtDcPixel(port().traceDc, 20, 20), ColorRgb(200, 220, 240));
    EXPECT_EQ(port().fadeStepsLeft, 0);
    // The one empty rectangle of the core.
    EXPECT_TRUE(SameRect(port().traceRect, kRectEmpty));
    EXPECT_EQ(PortTrueColorBits(&port(), false), 32);
    // On a light background interiors are combined with AND, which can only darken; on a dark one
    // with OR, which can only lighten. The erase chooses between them from the background colour.
    EXPECT_EQ(port().interiorRop, kR2MaskPen);  // light background
    Save(port().backDc, "erased");

    sketch->prefs.colors[7] = static_cast<int32_t>(ColorRgb(20, 20, 20));
    PortEraseBackground(&port(), nullptr);
    EXPECT_EQ(port().interiorRop, kR2MergePen);  // dark background
}

TEST_F(PortTest, ResizeKeepsTracesThatAreStillFading)
{
    BeginViewDrawing(&port());
    FillTrace(&port(), {2, 2, 38, 6}, kColorBlack);
    // A count above 0 marks the traces as still visible, which is what makes the resize copy them.
    port().fadeStepsLeft = 5;
    // Narrower and taller at once: 40 by 30 becomes 20 by 40, so one edge cuts the old traces and
    // the other adds new rows.
    view.client = {0, 0, 20, 40};
    BeginViewDrawing(&port());
    EXPECT_EQ(port().traceDc->width, 20);
    EXPECT_EQ(QtDcPixel(port().traceDc, 3, 3), kColorBlack);
    EXPECT_EQ(QtDcPixel(port().traceDc, 19, 5), kColorBlack);   // cut at the new width
    EXPECT_EQ(QtDcPixel(port().traceDc, 3, 30), kColorWhite);   // below the old height
    // The count starts again at the full 40 and does not go on from 5.
    EXPECT_EQ(port().fadeStepsLeft, 40);
    // The rectangle is kept as it was, so its right edge of 38 now lies beyond the buffer's 20
    // columns.
    EXPECT_TRUE(SameRect(port().traceRect, {2, 2, 38, 6}));
    Save(port().traceDc, "resized_traces");

    // Traces that have faded out do not survive.
    port().fadeStepsLeft = 0;
    view.client = {0, 0, 30, 30};
    BeginViewDrawing(&port());
    EXPECT_EQ(QtDcPixel(port().traceDc, 3, 3), kColorWhite);
    EXPECT_TRUE(RectIsEmpty(port().traceRect));
}

// How many of the next buffer creations fail; 0 lets them through.
int gFailures = 0;
Dc* FailingCreate(const Dc*, int32_t w, int32_t h)
{
    if (gFailures != 0) {
        --gFailures;
        return nullptr;
    }
    return QtDcCreate(w, h);
}

TEST_F(PortTest, BufferFailureReclaimsFromOtherViewsFirst)
{
    // Another page with a view whose buffers can be given up.
    Sketch* page = SkCreate(0, nullptr);
    Attach(&other, page, 10, 10);
    {
        // Makes the other page current while its buffers are made, and switches back at the end of
        // the block.
        SketchScope scope(page);
        BeginViewDrawing(&other.port);
    }
    // Lists the other page as open, which is how the search for buffers to reclaim gets to its
    // view.
    gFakeMotionPlatform.openPages = {{nullptr, page}};
    const PortBufferMethods old = PortSetBufferMethods({.create = FailingCreate, .release = QtDcFree});
    // The first creation fails and the retry succeeds, so a single round of reclaiming has to be
    // enough.
    gFailures = 1;
    BeginViewDrawing(&port());
    EXPECT_NE(port().backDc, nullptr);
    EXPECT_EQ(other.port.traceDc, nullptr);  // pass 1 took the trace buffer
    // The back buffer survives because the search stops as soon as a creation works.
    EXPECT_NE(other.port.backDc, nullptr);
    PortSetBufferMethods(old);
    // The view goes before its page, which it still refers to.
    Detach(&other);
    SkFree(page);
}

TEST_F(PortTest, LowMemoryWarningAtMostOnceAMinute)
{
    FakeClockScope clock;
    FakeHostScope host;
    const PortBufferMethods old = PortSetBufferMethods({.create = FailingCreate, .release = QtDcFree});
    // More failures than the attempts below can use up, so no buffer is ever made.
    gFailures = 1000;
    BeginViewDrawing(&port());
    EXPECT_EQ(port().backDc, nullptr);
    EXPECT_EQ(port().dc, port().windowDc);  // draws straight to the window
    // The warning is queued as idle work and not shown in the middle of drawing, so idle passes
    // run until none is left to do.
    while (IdleRunPass()) {
    }
    ASSERT_EQ(host.Calls().size(), 1u);
    EXPECT_EQ(host.Calls()[0].caption, "Low On Memory");
    // One millisecond short of a minute after the first warning; the single millisecond added
    // below completes the 60000.
    FakeClockScope::Advance(59999);
    BeginViewDrawing(&port());
    while (IdleRunPass()) {
    }
    EXPECT_EQ(host.Calls().size(), 1u);
    FakeClockScope::Advance(1);
    BeginViewDrawing(&port());
    while (IdleRunPass()) {
    }
    EXPECT_EQ(host.Calls().size(), 2u);
    // Set to 0 before the methods are swapped back, so the counter cannot carry over into another
    // test.
    gFailures = 0;
    PortSetBufferMethods(old);
}

TEST_F(PortTest, TracingDrawsIntoTheTraceBufferAndStartsTheFade)
{
    BeginViewDrawing(&port());
    SketchObject* point = CreateFromRow(0, 0);
    ASSERT_NE(point, nullptr);
    point->bounds = {30, 20, 50, 40};  // reaches past the client area
    // Flag and colour are odd values on purpose: tracing may change them for its own drawing but
    // must restore both, as checked below.
    point->objFlags = 0x01;
    point->color = 0x123;
    Move(point, 35, 25);
    PortTraceObject(&port(), point);
    // Drawn as a trace: the disc without outline, in the trace buffer only.
    EXPECT_NE(QtDcPixel(port().traceDc, 35, 25), kColorWhite);
    // Three pixels above the centre is already background, so the trace is only a small disc.
    EXPECT_EQ(QtDcPixel(port().traceDc, 35, 22), kColorWhite);
    EXPECT_NE(QtDcPixel(port().backDc, 35, 25), QtDcPixel(port().traceDc, 35, 25));
    EXPECT_EQ(point->objFlags, 0x01);
    EXPECT_EQ(point->color, 0x123);
    // Tracing points the port at the trace buffer for a moment; left there, ordinary drawing would
    // end up among the traces.
    EXPECT_EQ(port().dc, port().backDc);
    // The bounds are cut to the 40 by 30 client area, so right 50 becomes 40 and bottom 40 becomes
    // 30.
    EXPECT_TRUE(SameRect(port().traceRect, {30, 20, 40, 30}));
    EXPECT_EQ(port().fadeStepsLeft, 40);
}

TEST_F(PortTest, TrueColourFadeWorksInFourBands)
{
    BeginViewDrawing(&port());
    // The 18 rows from 3 to 20 split into bands starting at 3, 7, 11 and 15; the last one takes
    // the two rows left over.
    FillTrace(&port(), {4, 4, 20, 20}, kColorBlack);  // grown: 3..21, bands of 4 rows
    port().fadeStepsLeft = 40;
    PortFadeTraces(&port());
    // One step moves a channel a sixteenth of the way to white: 255 / 16 gives 15.
    EXPECT_EQ(QtDcPixel(port().traceDc, 5, 5), ColorRgb(15, 15, 15));  // band 0: rows 3..6
    EXPECT_EQ(QtDcPixel(port().traceDc, 5, 8), kColorBlack);
    // The count drops once for a whole round of four bands, not per call, so it still reads 39
    // after the fourth call.
    EXPECT_EQ(port().fadeStepsLeft, 39);
    PortFadeTraces(&port());
    PortFadeTraces(&port());
    PortFadeTraces(&port());
    EXPECT_EQ(QtDcPixel(port().traceDc, 5, 19), ColorRgb(15, 15, 15));  // the last band reaches the bottom
    EXPECT_EQ(port().fadeStepsLeft, 39);
    // 40 steps of four bands are 160 calls, four of which have been made above.
    for (int i = 4; i < 160; ++i)
        PortFadeTraces(&port());
    EXPECT_EQ(port().fadeStepsLeft, 0);
    EXPECT_TRUE(RectIsEmpty(port().traceRect));
    EXPECT_EQ(QtDcPixel(port().traceDc, 10, 10), kColorWhite);
    Save(port().traceDc, "faded");
}

TEST_F(PortTest, LowTraceRectanglesFadeWholeOnceInFourCalls)
{
    BeginViewDrawing(&port());
    FillTrace(&port(), {4, 4, 20, 5}, kColorBlack);  // grown to 3 rows: no bands
    port().fadeStepsLeft = 40;
    // Without bands the whole rectangle steps on the first call and the next three do nothing,
    // which keeps the speed of the banded fade. The fifth call adds (255 - 15) / 16 = 15 and
    // reaches 30.
    const ColorRef after[] = {ColorRgb(15, 15, 15), ColorRgb(15, 15, 15), ColorRgb(15, 15, 15), ColorRgb(15, 15, 15),
                              ColorRgb(30, 30, 30)};
    for (ColorRef expected : after) {
        PortFadeTraces(&port());
        EXPECT_EQ(QtDcPixel(port().traceDc, 10, 4), expected);
    }
}

TEST_F(PortTest, PaletteDissolveReachesTheBackgroundInThirtyTwoSteps)
{
    const ColorRef background = ColorRgb(48, 128, 192);
    sketch->prefs.colors[7] = static_cast<int32_t>(background);
    // An 8-bit window has a palette, so traces cannot fade through shades and dissolve into the
    // background pixel by pixel. It is set before the buffers are made from this window.
    port().windowDc->bitsPixel = 8;
    BeginViewDrawing(&port());
    EXPECT_EQ(PortTrueColorBits(&port(), false), 0);
    FillTrace(&port(), {5, 5, 25, 15}, ColorRgb(250, 10, 10));
    port().fadeStepsLeft = 32;
    // The 32 patterns together clear every pixel once, so a full round reaches the background from
    // whichever pattern it begins with.
    port().fadeCounter = 7;  // wherever the cycle starts
    PortFadeTraces(&port());
    int32_t changed = 0;
    // Scans one pixel beyond the filled area but counts inside it only, because the margin had the
    // background colour from the start.
    for (int32_t y = 4; y < 16; ++y)
        for (int32_t x = 4; x < 26; ++x)
            changed += QtDcPixel(port().traceDc, x, y) == background && x >= 5 && x < 25 && y >= 5 && y < 15;
    EXPECT_GT(changed, 0);
    // 20 by 10 pixels were filled, so fewer than 200 means that the first step left part of the
    // trace standing.
    EXPECT_LT(changed, 200);
    for (int i = 1; i < 32; ++i)
        PortFadeTraces(&port());
    for (int32_t y = 4; y < 16; ++y)
        for (int32_t x = 4; x < 26; ++x)
            ASSERT_EQ(QtDcPixel(port().traceDc, x, y), background) << x << "," << y;
    EXPECT_TRUE(RectIsEmpty(port().traceRect));
    Save(port().traceDc, "dissolved");
}

TEST_F(PortTest, ErasingShowsTracesWhileTheyFade)
{
    BeginViewDrawing(&port());
    FillTrace(&port(), {2, 2, 6, 6}, kColorBlack);
    // The sketch keeps a trace rectangle of its own beside the port's, so the area is set in both.
    sketch->traceRect = port().traceRect;
    port().fadeStepsLeft = 10;
    PortEraseBackground(&port(), nullptr);
    EXPECT_EQ(QtDcPixel(port().backDc, 3, 3), kColorBlack);
    // The trace buffer itself is still black here; with no steps left the erase no longer brings
    // it to the screen.
    port().fadeStepsLeft = 0;
    PortEraseBackground(&port(), nullptr);
    EXPECT_EQ(QtDcPixel(port().backDc, 3, 3), kColorWhite);
}

TEST_F(PortTest, ColouredBackgroundsPrepaintTheInteriorRing)
{
    BeginViewDrawing(&port());
    // One shown object alone in the interior ring, and one hidden beside it.
    SketchObject* shown = CreateFromRow(0, 0);
    SketchObject* hidden = CreateFromRow(0, 0);
    ASSERT_TRUE(shown && hidden);
    // The head and all four links are saved because the ring is rebuilt by hand and the fixture's
    // own clean-up needs the original one.
    SketchObject* const savedHead = sketch->rings[2];
    SketchObject* const links[4] = {shown->detail->ringPrev, shown->detail->ringNext, hidden->detail->ringPrev,
                                    hidden->detail->ringNext};
    // Two objects pointing at each other in both directions form a complete circular ring.
    shown->detail->ringNext = shown->detail->ringPrev = hidden;
    hidden->detail->ringNext = hidden->detail->ringPrev = shown;
    sketch->rings[2] = shown;
    shown->defined = hidden->defined = 1;
    // A nonzero visibility hides the object.
    hidden->visibility = 1;
    shown->bounds = hidden->bounds = {5, 5, 15, 15};
    shown->color = hidden->color = static_cast<int32_t>(ColorRgb(200, 0, 0));
    // The centres are 3 pixels apart, so each disc can be probed at its own centre without meeting
    // the other.
    Move(shown, 10, 10);
    Move(hidden, 13, 13);

    // AND on white and OR on black leave an interior's colour unchanged, so these backgrounds need
    // no painting in advance. On another colour the two would mix, and the interior is laid down
    // first.
    const struct {
        ColorRef background;
        size_t draws;
        int32_t rop;
    } cases[] = {{kColorWhite, 0, kR2MaskPen}, {kColorBlack, 0, kR2MergePen},
                 {ColorRgb(255, 255, 200), 1, kR2MaskPen}, {ColorRgb(0, 0, 90), 1, kR2MergePen}};
    for (const auto& c : cases) {
        FakeDrawReset();
        sketch->prefs.colors[7] = static_cast<int32_t>(c.background);
        PortEraseBackground(&port(), nullptr);
        // The shown object's disc, never the hidden one's.
        EXPECT_EQ(QtDcPixel(port().backDc, 10, 10) != c.background, c.draws == 1) << c.background;
        EXPECT_EQ(QtDcPixel(port().backDc, 13, 13), c.background);
        EXPECT_EQ(port().interiorRop, c.rop);
    }
    // Outside the erased rectangle nothing is pre-painted.
    FakeDrawReset();
    // The rectangle lies clear of both objects. White is put where they would appear, so a disc
    // painted there in spite of it would be seen.
    const IntRect away = {20, 20, 30, 30};
    DcFillRect(port().backDc, {5, 5, 15, 15}, DcSolidBrush(kColorWhite));
    PortEraseBackground(&port(), &away);
    EXPECT_EQ(QtDcPixel(port().backDc, 10, 10), kColorWhite);

    sketch->rings[2] = savedHead;
    shown->detail->ringPrev = links[0];
    shown->detail->ringNext = links[1];
    hidden->detail->ringPrev = links[2];
    hidden->detail->ringNext = links[3];
}

TEST_F(PortTest, ScrollFillsTheUncoveredStrips)
{
    BeginViewDrawing(&port());
    // Black everywhere makes the strips the scroll uncovers stand out, as they are filled with the
    // white background.
    DcFillRect(port().backDc, {0, 0, 40, 30}, DcSolidBrush(kColorBlack));
    sketch->dirty = kRectEmpty;
    // Moving the picture right by 10 uncovers columns 0 to 9, so the strip to redraw is (0, 0, 10,
    // 30).
    PortScroll(sketch, &port(), 10, 0);
    EXPECT_EQ(QtDcPixel(port().backDc, 9, 15), kColorWhite);
    EXPECT_EQ(QtDcPixel(port().backDc, 10, 15), kColorBlack);
    EXPECT_EQ(view.refreshes, 1);
    EXPECT_TRUE(SameRect(sketch->dirty, {0, 0, 10, 30}));

    // A small diagonal scroll flushes each strip at once, the second shortened.
    DcFillRect(port().backDc, {0, 0, 40, 30}, DcSolidBrush(kColorBlack));
    sketch->dirty = kRectEmpty;
    view.refreshes = 0;
    // Left by 5 and down by 4 uncovers columns 35 to 39 and rows 0 to 3, one refresh for each
    // strip.
    PortScroll(sketch, &port(), -5, 4);
    EXPECT_EQ(view.refreshes, 2);
    EXPECT_EQ(QtDcPixel(port().backDc, 35, 20), kColorWhite);  // right strip
    EXPECT_EQ(QtDcPixel(port().backDc, 34, 20), kColorBlack);
    EXPECT_EQ(QtDcPixel(port().backDc, 0, 3), kColorWhite);  // top strip
    EXPECT_EQ(QtDcPixel(port().backDc, 0, 4), kColorBlack);
    Save(port().backDc, "scrolled");
}

TEST_F(PortTest, FlushGoesToTheViewOwnerOnlyWithSomethingToShow)
{
    // With an empty dirty rectangle the flush has nothing to show and must not bother the view.
    sketch->dirty = kRectEmpty;
    FlushSketchWindow(true);
    EXPECT_EQ(view.refreshes, 0);
    sketch->dirty = {0, 0, 5, 5};
    FlushSketchWindow(false);
    EXPECT_EQ(view.refreshes, 1);
    EXPECT_FALSE(view.lastFlag);
    // While printing, the window is left alone even though the dirty rectangle is not empty.
    gPrintMode = 1;
    FlushSketchWindow(true);
    EXPECT_EQ(view.refreshes, 1);
    gPrintMode = 0;
    // A sketch without a view is a normal state: the flush does nothing and the call below reports
    // false.
    sketch->viewOwner = nullptr;
    FlushSketchWindow(true);
    EXPECT_EQ(view.refreshes, 1);

    EXPECT_FALSE(HostRefreshViewRect(sketch));
    sketch->viewOwner = &view;
    EXPECT_TRUE(HostRefreshViewRect(sketch));
    EXPECT_TRUE(SameRect(sketch->window, {1, 2, 3, 4}));

    // The port has no buffers in this test, so only the way from the step to the view's callback
    // is checked.
    PortFadeTracesStep();
    EXPECT_EQ(view.fadeSteps, 1);
}

TEST_F(PortTest, ExportBackgroundOnlyWhenNotWhite)
{
    BeginViewDrawing(&port());
    // An export draws to its target directly, so the port is pointed at the window context in
    // place of the back buffer.
    port().dc = port().windowDc;
    DcFillRect(port().dc, {0, 0, 40, 30}, DcSolidBrush(kColorBlack));
    // Smaller than the 40 by 30 image, so that the pixel at column 25 can show that nothing is
    // filled beyond the page.
    port().pageRect = {0, 0, 20, 20};
    PortPaintExportBackground(&port(), sketch, true);
    EXPECT_EQ(QtDcPixel(port().dc, 5, 5), kColorBlack);  // white: no fill

    sketch->prefs.colors[7] = static_cast<int32_t>(ColorRgb(255, 255, 200));
    PortPaintExportBackground(&port(), sketch, true);
    EXPECT_EQ(QtDcPixel(port().dc, 5, 5), ColorRgb(255, 255, 200));
    EXPECT_EQ(QtDcPixel(port().dc, 25, 5), kColorBlack);
    EXPECT_EQ(port().interiorRop, kR2MaskPen);

    // Traces come over the page with AND on a light background.
    DcFillRect(port().traceDc, {0, 0, 40, 30}, DcSolidBrush(kColorWhite));
    DcFillRect(port().traceDc, {2, 2, 4, 4}, DcSolidBrush(ColorRgb(0, 0, 255)));
    sketch->traceRect = {2, 2, 4, 4};
    PortPaintExportBackground(&port(), sketch, true);
    // AND per channel: blue (0, 0, 255) with (255, 255, 200) leaves (0, 0, 200). White trace
    // pixels leave the page colour as it is.
    EXPECT_EQ(QtDcPixel(port().dc, 3, 3), ColorRgb(0, 0, 200));
    EXPECT_EQ(QtDcPixel(port().dc, 6, 6), ColorRgb(255, 255, 200));
    Save(port().dc, "export");
}

TEST_F(PortTest, HighlightAndBlend)
{
    sketch->prefs.colors[7] = static_cast<int32_t>(kColorWhite);
    // Black as the selection colour on white; the highlight is expected to come out red and the
    // contrast colour black.
    sketch->prefs.colors[6] = 0;
    ApplyHighlightColor(6);
    EXPECT_EQ(port().highlightColor, 0x0000FFu);
    EXPECT_EQ(port().contrastColor, kColorBlack);
    EXPECT_EQ(view.invalidations, 1);
    ApplyHighlightColor(3);  // other kinds do nothing
    EXPECT_EQ(view.invalidations, 1);

    // The weight is the colour's share out of 256, so 256 keeps it whole; black at 128 on white
    // gives 255 * 128 / 256 = 127, or 0x7F. With toExtreme the other share goes to pure black or
    // white, chosen by the background's lightness, and not to the background itself.
    const struct {
        ColorRef color;
        int32_t weight;
        bool toExtreme;
        ColorRef background, expected;
    } cases[] = {
        {0x000000, 128, false, 0xFFFFFF, 0x7F7F7F},
        {0x0000FF, 256, false, 0x000000, 0x0000FF},
        {0x0000FF, 0, true, 0x202020, 0x000000},  // dark: toward black
        {0x000000, 0, true, 0xC0C0C0, 0xFFFFFF},  // light: toward white
    };
    for (const auto& c : cases) {
        sketch->prefs.colors[7] = static_cast<int32_t>(c.background);
        ColorRef color = c.color;
        BlendTowardContrast(&color, c.weight, c.toExtreme);
        EXPECT_EQ(color, c.expected);
    }
}

// A port on a screen of ratio 2: both buffers are images of twice the size
// that keep the view's pixels, so a segment lands on twice its pixels and
// XOR drawing still takes itself back.
TEST_F(PortTest, OnARatioTwoScreenTheBuffersHaveTwiceThePixels)
{
    QtDcFree(port().windowDc);
    // The size is given in the view's pixels; the image behind it has 80 by 60.
    port().windowDc = QtDcCreateScaled(40, 30, 2);
    ASSERT_NE(port().windowDc, nullptr);
    BeginViewDrawing(&port());
    // Segments are clipped to this rectangle, so it has to cover the view before the line is
    // drawn.
    port().drawBounds = {0, 0, 40, 30};
    DcSelectPen(port().dc, DcSolidPen(kColorBlack));
    RenderSegmentClipped(&port(), {5, 20}, {35, 20});
    ASSERT_NE(port().backDc, nullptr);
    ASSERT_NE(port().traceDc, nullptr);
    for (const Dc* buffer : {port().backDc, port().traceDc}) {
        EXPECT_EQ(QtDcRatio(buffer), 2.0);
        // The context still reports the view's size, and only the image shows the doubled one.
        // Code that works from width and height therefore needs no change for the ratio.
        EXPECT_EQ(buffer->width, 40);
        EXPECT_EQ(QtDcImage(buffer)->size(), QSize(80, 60));
        EXPECT_EQ(QtDcImage(buffer)->devicePixelRatio(), 2.0);
    }
    // A reference to the live image, so it also shows whatever is drawn later.
    const QImage& image = *QtDcImage(port().backDc);
    const auto inked = [&image](int x, int y) { return qGray(image.pixel(x, y)) < 128; };
    // Row 20 of the view is row 40 of the image, and the segment from 5 to 35 spans columns 10 to
    // 70 there.
    for (const int x : {20, 40, 60})
        EXPECT_TRUE(inked(x, 40)) << x << " on the segment's row, twice its own";
    EXPECT_FALSE(inked(20, 20)) << "where a plain buffer would have it";
    EXPECT_FALSE(inked(40, 30));
    // QImage does not create folders when saving, so the folder is made first.
    QDir().mkpath("screens");
    image.save("screens/port_ratio_two.png");

    // Reading a pixel of the view's size reads its image pixels.
    std::array<uint32_t, 1> word{};
    ASSERT_TRUE(DcReadPixels(port().backDc, {20, 20, 21, 21}, word));
    // Only the low 24 bits hold the colour; the top byte is masked off before comparing.
    EXPECT_EQ(word[0] & 0xFFFFFFu, 0u);
    ASSERT_TRUE(DcReadPixels(port().backDc, {20, 10, 21, 11}, word));
    EXPECT_EQ(word[0] & 0xFFFFFFu, 0xFFFFFFu);

    // A deep copy, since the comparison below needs the picture as it was before the XOR drawing.
    const QImage before = image.copy();
    Dc* dc = port().backDc;
    DcSelectPen(dc, DcSolidPen(ColorRgb(200, 30, 90)));
    DcSetRop2(dc, kR2XorPen);
    // The second pass repeats the same calls, and XOR with the same value twice cancels out. That
    // holds only if both passes touch exactly the same image pixels, which is what scaling could
    // upset.
    for (int pass = 0; pass < 2; ++pass) {
        DcMoveTo(dc, 2, 3);
        DcLineTo(dc, 37, 26);
        DcSelectBrush(dc, DcSolidBrush(ColorRgb(90, 200, 30)));
        DcPatBlt(dc, 10, 4, 20, 8, kRopPatInvert);
        DcEllipse(dc, 4, 14, 24, 28);
        // Without this check the comparison at the end would also succeed if the calls drew
        // nothing at all.
        if (pass == 0) {
            EXPECT_NE(*QtDcImage(dc), before) << "nothing drawn";
        }
    }
    DcSetRop2(dc, kR2CopyPen);
    EXPECT_EQ(*QtDcImage(dc), before) << "XOR twice is not the picture again";
}

}  // namespace
