// A full redraw through the Qt device context: 10000 line segments and 10000
// small filled squares into a 1920x1080 back buffer, copied out to the window
// image, as a view redraws a sketch of 20000 objects.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <new>
#include <random>
#include <vector>

#include "platform/dc.h"
#include "platform/qt/qt_dc.h"

namespace {

constexpr int32_t kWidth = 1920;
constexpr int32_t kHeight = 1080;
// The number of segments and also of squares in a full redraw, and the total that BM_ObjectRedraw
// shares out among its mixed kinds.
constexpr int32_t kObjects = 10000;

// Entries 2k and 2k + 1 of segments are the two ends of segment k, so its length must stay even.
struct Scene {
    std::vector<DcPoint> segments;  // pairs
    std::vector<DcPoint> squares;   // top-left corners
};

// Segments of objects' sizes (up to 200 px) in every direction, squares of 7 px
// as points are drawn.
Scene MakeScene()
{
    // The fixed seed gives every run of the same build the same scene, which keeps timings
    // comparable.
    std::mt19937 random(7);
    std::uniform_int_distribution<int32_t> x(0, kWidth - 1), y(0, kHeight - 1), d(-100, 100);
    Scene scene;
    for (int32_t i = 0; i < kObjects; ++i) {
        const DcPoint a = {x(random), y(random)};
        scene.segments.push_back(a);
        // An end may fall outside the buffer, for example x = 1919 + 100 = 2019, so the drawing
        // also has to clip.
        scene.segments.push_back({a.x + d(random), a.y + d(random)});
        scene.squares.push_back({x(random), y(random)});
    }
    return scene;
}

void DrawSegments(Dc* dc, const Scene& scene)
{
    DcSelectPen(dc, DcSolidPen(ColorRgb(0, 0, 128)));
    // Steps by two, since each segment takes a pair of points.
    for (size_t i = 0; i < scene.segments.size(); i += 2) {
        DcMoveTo(dc, scene.segments[i].x, scene.segments[i].y);
        DcLineTo(dc, scene.segments[i + 1].x, scene.segments[i + 1].y);
    }
}

void DrawSquares(Dc* dc, const Scene& scene)
{
    DcSelectPen(dc, DcSolidPen(kColorBlack));
    DcSelectBrush(dc, DcSolidBrush(ColorRgb(255, 0, 0)));
    // p is used as the middle pixel, and the right and bottom edges are exclusive: p.x = 10 gives
    // 7 to 14, which is the seven pixels 7 to 13.
    for (DcPoint p : scene.squares)
        DcRectangle(dc, p.x - 3, p.y - 3, p.x + 4, p.y + 4);
}

// The flags choose what is drawn between the erase and the copy. With both false just those two
// steps remain, a base to subtract from the other times.
template <bool segments, bool squares>
void BM_QtDcRedraw(benchmark::State& state)
{
    const Scene scene = MakeScene();
    Dc* back = QtDcCreate(kWidth, kHeight);
    Dc* window = QtDcCreate(kWidth, kHeight);
    for (auto _ : state) {
        DcFillRect(back, {0, 0, kWidth, kHeight}, DcSolidBrush(kColorWhite));
        if (segments)
            DrawSegments(back, scene);
        if (squares)
            DrawSquares(back, scene);
        DcBitBlt(window, 0, 0, kWidth, kHeight, back, 0, 0, kRopSrcCopy);
        // Reading a pixel of the copy in each round makes use of the result of the drawing before
        // the next erase.
        benchmark::DoNotOptimize(QtDcPixel(window, 0, 0));
    }
    state.SetItemsProcessed(state.iterations() * ((segments ? kObjects : 0) + (squares ? kObjects : 0)));
    QtDcFree(back);
    QtDcFree(window);
}

// 3000 circles of radius 3 to 60 and 4000 filled point discs: with a thin pen
// they are written into the image rows, with a wide one the painter draws them.
template <int32_t penWidth>
void BM_QtDcEllipses(benchmark::State& state)
{
    // A fixed seed again, so the thin and the wide pen are timed on the same circles and points.
    std::mt19937 random(5);
    std::uniform_int_distribution<int32_t> x(0, kWidth - 1), y(0, kHeight - 1), r(3, 60);
    std::vector<DcRect> circles, points;
    for (int32_t i = 0; i < 3000; ++i) {
        const int32_t cx = x(random), cy = y(random), radius = r(random);
        // The box is 2 * radius + 1 wide with an exclusive right edge: cx = 100 and radius 3 give
        // 97 to 104, seven pixels centred on 100.
        circles.push_back({cx - radius, cy - radius, cx + radius + 1, cy + radius + 1});
    }
    for (int32_t i = 0; i < 4000; ++i) {
        const int32_t cx = x(random), cy = y(random);
        points.push_back({cx - 2, cy - 2, cx + 3, cy + 3});
    }
    Dc* back = QtDcCreate(kWidth, kHeight);
    for (auto _ : state) {
        DcFillRect(back, {0, 0, kWidth, kHeight}, DcSolidBrush(kColorWhite));
        DcSelectPen(back, DcSolidPen(ColorRgb(0, 128, 0), penWidth));
        // Has to be selected anew in each round: the round before ends with the red brush, which
        // would fill the circles.
        DcSelectBrush(back, DcNullBrush());
        for (const DcRect& c : circles)
            DcEllipse(back, c.left, c.top, c.right, c.bottom);
        DcSelectPen(back, DcSolidPen(kColorBlack, penWidth));
        DcSelectBrush(back, DcSolidBrush(ColorRgb(255, 0, 0)));
        for (const DcRect& p : points)
            DcEllipse(back, p.left, p.top, p.right, p.bottom);
        benchmark::DoNotOptimize(QtDcPixel(back, 0, 0));
    }
    // 3000 circles and 4000 points.
    state.SetItemsProcessed(state.iterations() * 7000);
    QtDcFree(back);
}

BENCHMARK(BM_QtDcEllipses<0>)->Name("QtDcEllipses/thin_pen_rows")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QtDcEllipses<2>)->Name("QtDcEllipses/wide_pen_painter")->Unit(benchmark::kMillisecond);

BENCHMARK(BM_QtDcRedraw<true, true>)->Name("QtDcFrame/10000_segments_10000_squares")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QtDcRedraw<true, false>)->Name("QtDcFrame/10000_segments")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QtDcRedraw<false, true>)->Name("QtDcFrame/10000_squares")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QtDcRedraw<false, false>)->Name("QtDcFrame/erase_and_copy")->Unit(benchmark::kMillisecond);

}  // namespace

// A redraw of 10000 objects through the class drawing entries: 4000 points,
// 3000 segments, 2998 circles, a polygon interior, a circle interior and a
// 1000-sample locus.
#include "core/geometry/circle.h"
#include "core/geometry/curves.h"
#include "core/geometry/path.h"
#include "core/geometry/polygon.h"
#include "core/geometry/shape_table.h"
#include "core/geometry/straight.h"
#include "core/model/draw.h"
#include "core/model/object.h"
#include "platform/qt/graphics_port.h"

namespace {

// Raw storage for an object header with its class part behind it, aligned so that the header can
// be constructed in place. A class part may take at most the 256 bytes after the header.
struct ObjectBlock {
    alignas(SketchObject) unsigned char bytes[sizeof(SketchObject) + 256];
    ObjectDetail detail;
};

// Constructs the header in block i and points it at the detail in the same block. The result
// points into blocks, so they must outlive the object and must not be moved. The class part is
// left to the caller to fill in.
SketchObject* NewObject(std::span<ObjectBlock> blocks, size_t i, int32_t objClass, ColorRef color)
{
    auto* o = new (blocks[i].bytes) SketchObject{};
    blocks[i].detail = {};
    o->detail = &blocks[i].detail;
    o->objClass = static_cast<int8_t>(objClass);
    o->lineStyle = 1;
    o->color = static_cast<int32_t>(color);
    return o;
}

// Feeds stored samples to a drawing function in place of a computed locus. Walk is static and gets
// its instance through data, so the address of the CurveWalk must be passed along with it.
struct CurveWalk {
    std::vector<CurveSample> samples;
    static int32_t Walk(void* data, ShapeInstanceFn callback, void* user)
    {
        auto* self = static_cast<CurveWalk*>(data);
        for (size_t i = 0; i < self->samples.size(); ++i) {
            // A zero from the callback ends the walk early, and Walk then returns 0 itself.
            if (!callback(user, &self->samples[i], static_cast<int32_t>(i)))
                return 0;
        }
        return 1;
    }
};

// The parts of the frame, so that each one's share can be measured alone.
enum : int64_t {
    // Each part is one bit, so one benchmark argument can hold a combination. kAllParts must
    // remain the sum of them all: 1 + 2 + 4 + 8 + 16 = 31.
    kPoints = 1,
    kSegments = 2,
    kCircles = 4,
    kInteriors = 8,
    kLocus = 16,
    kAllParts = 31,
};

void BM_ObjectRedraw(benchmark::State& state)
{
    std::mt19937 random(11);
    std::uniform_int_distribution<int32_t> x(0, kWidth - 1), y(0, kHeight - 1), d(-100, 100), r(3, 60);
    std::vector<ObjectBlock> blocks(kObjects);
    std::vector<SketchObject*> objects;
    size_t n = 0;
    // n runs on through the loops below, so no two objects share a block: points take 0 to 3999,
    // segments 4000 to 6999, circles 7000 to 9997, and the disc and the polygon the last two.
    for (; n < 4000; ++n) {
        SketchObject* p = NewObject(blocks, n, 1, ColorRgb(255, 0, 0));
        *ObjClassPart<PointClassData>(p) = {double(x(random)), double(y(random))};
        objects.push_back(p);
    }
    for (; n < 7000; ++n) {
        SketchObject* s = NewObject(blocks, n, 2, ColorRgb(0, 0, 128));
        // Pixel coordinates are 16-bit here. The values stay between -100 and 2019, so the casts
        // lose nothing.
        const IntPoint a = {static_cast<int16_t>(x(random)), static_cast<int16_t>(y(random))};
        StraightData(s)->visible[0] = a;
        StraightData(s)->visible[1] = {static_cast<int16_t>(a.x + d(random)), static_cast<int16_t>(a.y + d(random))};
        objects.push_back(s);
    }
    for (; n < 9998; ++n) {
        SketchObject* c = NewObject(blocks, n, 3, ColorRgb(0, 128, 0));
        CircleData(c)->centre = {double(x(random)), double(y(random))};
        CircleData(c)->radius = r(random);
        objects.push_back(c);
    }
    // The disc and the polygon are not added to objects, because their interiors are drawn by
    // calls of their own.
    SketchObject* disc = NewObject(blocks, n++, 5, ColorRgb(255, 255, 0));
    CircleData(disc)->centre = {900, 500};
    CircleData(disc)->radius = 200;
    std::vector<IntPoint> vertices;
    for (int32_t i = 0; i < 50; ++i)
        vertices.push_back({static_cast<int16_t>(x(random)), static_cast<int16_t>(y(random))});
    SketchObject* polygon = NewObject(blocks, n++, 4, ColorRgb(0, 255, 255));
    PolygonData(polygon)->count = static_cast<uint16_t>(vertices.size());
    // Taken after the last push_back, since growing the vector could move the vertices and leave
    // this pointer dangling.
    PolygonData(polygon)->pixelVertices = vertices.data();
    // Unlike the blocks in the vector, this local one does not start zeroed, so the whole curve
    // part is cleared before its fields are set.
    ObjectBlock locusBlock;
    SketchObject& locus = *NewObject(std::span(&locusBlock, 1), 0, 6, kColorBlack);
    *CurveData(&locus) = {};
    CurveData(&locus)->tracedClass = 1;
    CurveData(&locus)->startMarker = CurveData(&locus)->endMarker = kMarkerNone;
    CurveWalk walk;
    // A sine wave across the buffer: x goes from 0 to 1898 and y stays within 240 to 840. The
    // first sample alone has state 1, the others 2.
    for (int32_t i = 0; i < 1000; ++i)
        walk.samples.push_back({.x = static_cast<int16_t>(i * 1.9), .y = static_cast<int16_t>(540 + 300 * std::sin(i * 0.02)),
                                .padding = 0, .t = 0, .state = i == 0 ? 1 : 2, .padding2 = 0});

    Dc* back = QtDcCreate(kWidth, kHeight);
    // Set up by hand without a window, so the shapes are drawn straight into back, and the fields
    // not set below stay zero.
    GraphicsPort port{};
    port.dc = back;
    port.drawBounds = port.pageRect = {0, 0, kWidth, kHeight};
    // This mode ANDs the pen with what is already there: white paper takes the pen's colour, and
    // yellow (255, 255, 0) with cyan (0, 255, 255) gives green (0, 255, 0).
    port.interiorRop = kR2MaskPen;
    port.highlightColor = ColorRgb(255, 0, 0);
    const int64_t parts = state.range(0);
    for (auto _ : state) {
        DcFillRect(back, {0, 0, kWidth, kHeight}, DcSolidBrush(kColorWhite));
        // Interiors come first, so that points, segments, circles and the locus lie on top of
        // them.
        if (parts & kInteriors) {
            RenderCircleInterior(&port, disc);
            RenderPolygonInterior(&port, polygon);
        }
        // The loop visits all 9998 objects whichever parts are chosen, so its cost is in every
        // run, including the one with no parts.
        for (SketchObject* o : objects) {
            if (o->objClass == 1 && (parts & kPoints))
                RenderPoint(&port, o);
            else if (o->objClass == 2 && (parts & kSegments))
                RenderStraight(&port, o);
            else if (o->objClass == 3 && (parts & kCircles))
                RenderCircle(&port, o);
        }
        if (parts & kLocus)
            RenderPointShape(&port, &locus, CurveWalk::Walk, &walk);
        benchmark::DoNotOptimize(QtDcPixel(back, 0, 0));
    }
    // Counts 10000 items whichever parts are drawn, so compare the single parts by time and not by
    // item rate.
    state.SetItemsProcessed(state.iterations() * kObjects);
    QtDcFree(back);
}

BENCHMARK(BM_ObjectRedraw)->Name("ObjectFrame/10000_mixed_objects")->Arg(kAllParts)->Unit(benchmark::kMillisecond);
// Argument 0 draws no part and times the erase and the bare loop, the base to subtract from each
// single part.
BENCHMARK(BM_ObjectRedraw)
    ->Name("ObjectFrame/parts")
    ->ArgName("part")
    ->Arg(0)
    ->Arg(kPoints)
    ->Arg(kSegments)
    ->Arg(kCircles)
    ->Arg(kInteriors)
    ->Arg(kLocus)
    ->Unit(benchmark::kMillisecond);

}  // namespace
