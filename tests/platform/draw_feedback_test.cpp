// The mark animation: frame geometry for each kind of mark, frames drawn
// inverted on a Qt image (written as draw_mark_frames.png), and the modal run
// with its frame count, timing and listener.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/base/clock.h"
#include "core/geometry/coord_system.h"
#include "core/geometry/marks.h"
#include "core/model/sketch_listeners.h"
#include "core/geometry/straight.h"
#include "core/model/object.h"
#include "core/model/sketch.h"
#include "platform/qt/draw_feedback.h"
#include "platform/qt/graphics_port.h"
#include "platform/qt/qt_dc.h"
#include "sketch_fixture.h"

namespace {

constexpr int32_t kWidth = 200;
constexpr int32_t kHeight = 160;

// A clock moved by hand. Its members are static so that the free functions below reach them
// without an object; for the same reason their values outlive a test and are reset in SetUp.
struct FakeTime {
    static inline Tick now = 1000;
    static inline int pauses = 0;
    static inline void (*onPause)() = nullptr;
};

Tick FakeNow()
{
    return FakeTime::now;
}

// Returns at once instead of waiting. The hook runs before the time moves, so what it draws still
// sees the moment the wait began. The time cannot go back: from 1000, a wait until 1050 gives 1050
// and a wait until 900 leaves 1000.
void FakePause(Tick until)
{
    ++FakeTime::pauses;
    if (FakeTime::onPause)
        FakeTime::onPause();
    FakeTime::now = std::max(FakeTime::now, until);
}

class FeedbackTest : public SketchFixture {
public:
    void SetUp() override
    {
        SketchFixture::SetUp();
        // The source replaced here is kept, and TearDown installs it again so that the fake time
        // does not reach tests outside this class.
        previousClock = ClockSetSource({.now = FakeNow, .pause = FakePause});
        FakeTime::now = 1000;
        FakeTime::pauses = 0;
        FakeTime::onPause = nullptr;
    }

    void TearDown() override
    {
        ClockSetSource(previousClock);
        SketchFixture::TearDown();
    }

    // Makes an object straight from a creation record. Position and bounds are left to the
    // callers; defined is set by hand, and a test that wants an undefined object clears it
    // afterwards.
    static SketchObject* Free(int32_t objClass, int32_t kind, void* extra = nullptr)
    {
        uint16_t status = 0;
        CreationRecord record{.row = 0, .traced = 0, .visibility = 0, .objClass = objClass,
                              .lineStyle = 1, .kind = kind, .color = 0};
        SketchObject* o = CreateObjectFromRecord(record, extra, 0, 0, nullptr, true, false, &status, false);
        EXPECT_NE(o, nullptr);
        o->defined = 1;
        return o;
    }

    // The bounds are written by hand because the frame rectangles are grown from them. Right and
    // bottom are exclusive: x = 50 gives 47..54, seven pixels with the point in the middle.
    static SketchObject* Point(int16_t x, int16_t y)
    {
        SketchObject* p = Free(1, 4);
        Move(p, x, y);
        p->bounds = {static_cast<int16_t>(x - 3), static_cast<int16_t>(y - 3), static_cast<int16_t>(x + 4),
                     static_cast<int16_t>(y + 4)};
        return p;
    }

    static SketchObject* Segment(IntPoint a, IntPoint b)
    {
        SketchObject* s = Free(2, 14);
        StraightData(s)->visible[0] = a;
        StraightData(s)->visible[1] = b;
        // One is added to the larger coordinates because right and bottom are exclusive; without
        // it a horizontal segment would have empty bounds. From (120, 20) to (180, 20) they are
        // 120, 20, 181, 21.
        s->bounds = {std::min(a.x, b.x), std::min(a.y, b.y), static_cast<int16_t>(std::max(a.x, b.x) + 1),
                     static_cast<int16_t>(std::max(a.y, b.y) + 1)};
        return s;
    }

    static SketchObject* System(double x, double y, double unit)
    {
        // The extra argument carries the grid kind as a number cast to a pointer, not an address.
        SketchObject* g = Free(8, 34, reinterpret_cast<void*>(intptr_t{kGridSquare}));
        CoordSystemClassData* d = CoordData(g);
        d->origin = {x, y};
        d->xUnit = d->yUnit = d->xStep = d->yStep = unit;
        return g;
    }

    // Computes one chosen frame without running the clock: setup comes first, then the frame
    // number, then the geometry for it. The animation is returned by value, so a caller that draws
    // it sets listener.data to its own copy.
    static MarkAnimation Frame(std::vector<SketchObject*> objects, int32_t type, int32_t frame)
    {
        MarkAnimation a;
        FeedbackMarkSetup(&a, objects, type);
        a.frame = frame;
        FeedbackMarkFrame(&a);
        return a;
    }

    static GraphicsPort PortOn(Dc* dc)
    {
        GraphicsPort port{};
        port.dc = dc;
        port.drawBounds = {0, 0, kWidth, kHeight};
        port.pageRect = {0, 0, kWidth, kHeight};
        return port;
    }

    ClockSource previousClock{};
};

TEST_F(FeedbackTest, FramesFollowTheKindOfMark)
{
    SketchObject* centre = Point(50, 50);  // bounds 47..54
    SketchObject* from = Point(20, 20);
    SketchObject* to = Point(77, 20);
    SketchObject* far = Point(300, 50);
    SketchObject* near = Point(50, 52);
    SketchObject* undefined = Point(10, 10);
    undefined->defined = 0;
    struct Case {
        const char* what;
        std::vector<SketchObject*> objects;
        int32_t type;
        int32_t frame;
        int32_t frames;
        int32_t outlines;
        IntRect rect;
    };
    // Outlines build up and go away again, so the count is the smaller of frame and frames + 1 -
    // frame: frame 6 of 10 gives 5, frame 4 of 6 gives 3. The rectangle does not follow the frame:
    // 47..54 grown by 20 gives 27..74 in frames 3, 6 and 10. With an undefined or missing object
    // the frame count stays and the rectangle is empty.
    const Case cases[] = {
        {"centre, frame 3", {centre}, kMarkCenter, 3, 10, 3, {27, 27, 74, 74}},  // grown by 4 x 5
        {"centre, frame 6", {centre}, kMarkCenter, 6, 10, 5, {27, 27, 74, 74}},
        {"centre, last frame", {centre}, kMarkCenter, 10, 10, 1, {27, 27, 74, 74}},
        {"distance", {centre}, kMarkFirstDistance, 4, 6, 3, {35, 35, 66, 66}},  // grown by 4 x 3
        {"angle measure", {centre}, kMarkAngleMeasure, 1, 6, 1, {35, 35, 66, 66}},
        {"vector", {from, to}, 4, 2, 10, 2, {13, 13, 85, 28}},
        {"angle", {from, centre, near}, 8, 1, 10, 1, {9, 9, 92, 92}},  // vertex bounds grown by 42 - 4
        {"coordinate system", {System(100, 80, 20)}, kMarkCoordSystem, 1, 10, 1, {80, 60, 120, 100}},
        {"undefined object", {undefined}, kMarkCenter, 1, 10, 1, kRectEmpty},
        {"missing object", {nullptr, to}, 4, 1, 10, 1, kRectEmpty},
    };
    for (const Case& c : cases) {
        const MarkAnimation a = Frame(c.objects, c.type, c.frame);
        EXPECT_EQ(a.frames, c.frames) << c.what;
        EXPECT_EQ(FeedbackOutlineCount(&a), c.outlines) << c.what;
        EXPECT_TRUE(SameRect(a.rect, c.rect)) << c.what << ": " << a.rect.left << " " << a.rect.top << " "
                                              << a.rect.right << " " << a.rect.bottom;
    }
    // The vector's dashes run from its to point towards its from point.
    const MarkAnimation vector = Frame({from, to}, 4, 1);
    // Both dashes are one step of 3 pixels long: s lies between the to point at 77 and 80, t
    // between 17 and the from point at 20.
    EXPECT_EQ(vector.s.start.x, 77);
    EXPECT_EQ(vector.s.end.x, 80);  // step (20 - 77) / 19 = -3
    EXPECT_EQ(vector.t.start.x, 17);
    EXPECT_EQ(vector.t.end.x, 20);
    // The angle's radius stays within 25..225 pixels.
    const struct {
        // Seen from the vertex, near is 2 pixels away and far 250, both outside the limits, while
        // from is 42 and to 40 away, rounded down. The last side is used if it fits; otherwise the
        // first side's length is clamped.
        std::vector<SketchObject*> objects;
        int32_t radius;
    } radii[] = {
        {{from, centre, near}, 42},  // the last side too short: the first one's length
        {{far, centre, near}, 225},  // clamped
        {{near, centre, near}, 25},
        {{near, centre, far}, 25},   // the last side too long
        {{from, centre, to}, 40},    // the last side's length
    };
    for (const auto& r : radii) {
        const MarkAnimation a = Frame(r.objects, 8, 1);
        EXPECT_EQ(a.radius, r.radius);
        EXPECT_TRUE(a.angleDefined);
    }
}

TEST_F(FeedbackTest, FramesAreDrawnInvertedAndUndrawnByASecondPass)
{
    Dc* dc = QtDcCreate(kWidth, kHeight);
    ASSERT_NE(dc, nullptr);
    // Inverting turns white into black, so on this background a drawn pixel is black and an
    // untouched one white.
    DcFillRect(dc, {0, 0, kWidth, kHeight}, DcSolidBrush(kColorWhite));
    GraphicsPort port = PortOn(dc);
    MarkAnimation centre = Frame({Point(50, 50)}, kMarkCenter, 2);  // outlines 4 and 8 px out
    // data has to point at this copy, since Frame built the animation in a local variable of its
    // own.
    centre.listener.data = &centre;
    FeedbackDrawMark(&centre.listener, centre.rect, &port);
    // The segments are 60 pixels apart, so the dash sits at 20 + 60 / 11 = 25.45: row 25 is black
    // and row 30 is not.
    MarkAnimation ratio = Frame({Segment({120, 20}, {180, 20}), Segment({120, 80}, {180, 80})}, 13, 1);
    ratio.listener.data = &ratio;
    FeedbackDrawMark(&ratio.listener, ratio.rect, &port);  // one dash at l = 1/11 of the way down
    MarkAnimation system = Frame({System(100, 100, 50)}, kMarkCoordSystem, 2);  // squares 18 and 9 px out
    system.listener.data = &system;
    FeedbackDrawMark(&system.listener, system.rect, &port);
    QtDcSavePng(dc, "draw_mark_frames.png");
    struct PixelCase {
        const char* what;
        int32_t x, y;
        ColorRef expected;
    };
    // The point's bounds start at 47, which puts its outlines at 47 - 4 = 43 and 47 - 8 = 39. The
    // squares around (100, 100) have their tops at 100 - 18 = 82 and 100 - 9 = 91.
    const PixelCase cases[] = {
        {"first outline's top", 50, 43, kColorBlack},
        {"second outline's top", 50, 39, kColorBlack},
        {"between the outlines", 50, 41, kColorWhite},
        {"inside the outlines", 50, 50, kColorWhite},
        {"ratio dash", 150, 25, kColorBlack},
        {"beside the dash", 150, 30, kColorWhite},
        {"system's outer square", 100, 82, kColorBlack},  // half-size 2 x ((50 - 2) / 5)
        {"system's inner square", 100, 91, kColorBlack},
        {"between the squares", 100, 86, kColorWhite},
        {"system's centre", 100, 100, kColorWhite},
    };
    for (const PixelCase& c : cases)
        EXPECT_EQ(QtDcPixel(dc, c.x, c.y), c.expected) << c.what;
    // Inverting again gives the background back, and the context is left as found.
    FeedbackDrawMark(&centre.listener, centre.rect, &port);
    FeedbackDrawMark(&ratio.listener, ratio.rect, &port);
    FeedbackDrawMark(&system.listener, system.rect, &port);
    for (const PixelCase& c : cases)
        EXPECT_EQ(QtDcPixel(dc, c.x, c.y), kColorWhite) << c.what;
    EXPECT_TRUE(dc->state == DcDefaultState());
    QtDcFree(dc);
}

TEST_F(FeedbackTest, AnimationRunsItsFramesWithTheListenerDrawing)
{
    // Static because the hook below is a lambda without captures and could not reach local
    // variables of the test.
    static std::vector<std::string> log;
    static Dc recording;
    static GraphicsPort port;
    log.clear();
    recording = DcRecordingMake(&log, kWidth, kHeight);
    port = PortOn(&recording);
    // Each wait between frames redraws as the view would: the listener draws.
    FakeTime::onPause = [] { SkNotifyListeners({0, 0, kWidth, kHeight}, &port); };
    SketchObject* point = Point(50, 50);
    SketchObject* undefined = Point(10, 10);
    undefined->defined = 0;
    struct Case {
        const char* what;
        SketchObject* object;
        int32_t type;
        Tick milliseconds;
        size_t ellipses;
        size_t rectangles;
    };
    // Ten frames take 500 ms and six take 300 ms, so a frame lasts 50 ms. The sums list the
    // outlines frame by frame. The undefined object draws nothing but still takes its full time.
    const Case cases[] = {
        {"centre", point, kMarkCenter, 500, 1 + 2 + 3 + 4 + 5 + 5 + 4 + 3 + 2 + 1, 0},
        {"distance", point, kMarkSecondDistance, 300, 0, 1 + 2 + 3 + 3 + 2 + 1},
        {"undefined centre", undefined, kMarkCenter, 500, 0, 0},
    };
    for (const Case& c : cases) {
        log.clear();
        const Tick start = FakeTime::now;
        SketchObject* objects[] = {c.object};
        FeedbackAnimateMark(objects, c.type);
        // An exact comparison works here because the fake clock moves just to the moments the
        // animation waits for.
        EXPECT_EQ(FakeTime::now - start, c.milliseconds) << c.what;
        size_t ellipses = 0, rectangles = 0;
        for (const std::string& line : log) {
            ellipses += line.rfind("Ellipse", 0) == 0;
            rectangles += line.rfind("Rectangle", 0) == 0;
        }
        EXPECT_EQ(ellipses, c.ellipses) << c.what;
        EXPECT_EQ(rectangles, c.rectangles) << c.what;
        EXPECT_EQ(SkNotifyListeners({0, 0, 1, 1}, &port), 0) << c.what;  // removed at the end
    }
    FakeTime::onPause = nullptr;
}

}  // namespace
