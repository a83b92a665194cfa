// The object drawing entries on a Qt image: a reference sketch of every class
// with pixels checked at known places (written as draw_reference.png), and the
// exact call sequence each entry gives a recording context.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/model/classes.h"
#include "core/files/preferences.h"
#include "core/geometry/arc.h"
#include "core/geometry/axis.h"
#include "core/geometry/circle.h"
#include "core/geometry/coord_system.h"
#include "core/geometry/curves.h"
#include "core/geometry/path.h"
#include "core/geometry/polygon.h"
#include "core/geometry/shape_table.h"
#include "core/geometry/straight.h"
#include "core/model/draw.h"
#include "core/model/object.h"
#include "core/model/sketch.h"
#include "core/model/print_layout.h"
#include "platform/qt/draw_primitives.h"
#include "platform/qt/graphics_port.h"
#include "platform/qt/qt_dc.h"
#include "sketch_fixture.h"
#include "drawing_port.h"
#include "loose_detail.h"

namespace {

// Colours are 0x00BBGGRR with red in the lowest byte, so the recorded calls below show green as
// 65280 and blue as 16711680.
constexpr ColorRef kRed = 0x0000FF;
constexpr ColorRef kGreen = 0x00FF00;
constexpr ColorRef kBlue = 0xFF0000;
constexpr ColorRef kYellow = 0x00FFFF;
constexpr ColorRef kCyan = 0xFFFF00;
constexpr ColorRef kMagenta = 0xFF00FF;
constexpr ColorRef kGrey = 0x808080;

constexpr int32_t kWidth = 200;
constexpr int32_t kHeight = 160;

// Instances in an array, walked in order.
template <typename Instance>
struct ArrayWalk {
    std::vector<Instance> items;
    // data is the ArrayWalk itself, passed as an untyped pointer, so it must outlive the drawing
    // call. The walk stops with 0 as soon as the callback refuses an instance and returns 1 after
    // the last one; an empty array also gives 1.
    static int32_t Walk(void* data, ShapeInstanceFn callback, void* user)
    {
        auto* self = static_cast<ArrayWalk*>(data);
        for (size_t i = 0; i < self->items.size(); ++i) {
            if (!callback(user, &self->items[i], static_cast<int32_t>(i)))
                return 0;
        }
        return 1;
    }
};

// A curve owner with its class part right behind it, as the core lays it out.
struct LocusOwner {
    // The order of these two members matters: drawing is handed just the SketchObject, and the
    // curve data is expected at the address right after it. A member put between them, or a swap,
    // would break that.
    SketchObject object{};
    CurveClassData curve{};

    LocusOwner(ColorRef color, int32_t lineStyle)
    {
        object.objClass = 6;
        object.detail = LooseDetail();
        object.color = static_cast<int32_t>(color);
        object.lineStyle = static_cast<uint8_t>(lineStyle);
        // With no markers at its ends an owner can be drawn before Use is called; the tests of the
        // curve ends set the markers themselves.
        curve.tracedClass = 1;
        curve.startMarker = curve.endMarker = kMarkerNone;
    }

    // The samples the end markers are read from.
    void Use(std::vector<CurveSample>& samples)
    {
        // Stores a pointer, not a copy: the vector must stay alive and must not be resized until
        // the drawing is over. The stride is the distance in bytes from one sample to the next.
        curve.samples = reinterpret_cast<uint8_t*>(samples.data());
        curve.count = static_cast<int32_t>(samples.size());
        curve.stride = sizeof(CurveSample);
    }
};
// Makes sure at compile time that no padding slips in between object and curve.
static_assert(sizeof(SketchObject) % alignof(CurveClassData) == 0);

// The rows built below give state 1 to their first sample and 2 to those that continue it;
// kSampleUndefined makes a gap.
CurveSample Sample(int16_t x, int16_t y, int32_t state)
{
    return CurveSample{.x = x, .y = y, .padding = 0, .t = 0, .state = state, .padding2 = 0};
}

class DrawTest : public SketchFixture {
public:
    void SetUp() override
    {
        SketchFixture::SetUp();
        // Selection marks take colour 6, so the selection checks below look for blue. The blend
        // weight is reset as well because another test of this class changes it.
        sketch->prefs.colors[6] = static_cast<int32_t>(kBlue);
        sketch->prefs.colors[7] = static_cast<int32_t>(kColorWhite);
        sketch->prefs.traceFading = 0;
        RenderSetBlendWeight(0);
    }

    void TearDown() override
    {
        // The polygons get their own vertex arrays back before the base fixture takes the sketch
        // down. The arrays swapped in by Polygon belong to vertexStore_ and must not be released
        // along with an object.
        for (const auto& [polygon, owned] : polygons_)
            PolygonData(polygon)->pixelVertices = owned;
        SketchFixture::TearDown();
    }

    static GraphicsPort PortOn(Dc* dc) { return DrawingPortOn(dc, kWidth, kHeight); }

    static SketchObject* Free(int32_t objClass, int32_t kind, ColorRef color, void* extra = nullptr)
    {
        uint16_t status = 0;
        CreationRecord record{.row = 0, .traced = 0, .visibility = 0, .objClass = objClass,
                              .lineStyle = 1, .kind = kind, .color = static_cast<int32_t>(color)};
        SketchObject* o = CreateObjectFromRecord(record, extra, 0, 0, nullptr, true, false, &status, false);
        EXPECT_NE(o, nullptr);
        return o;
    }

    static SketchObject* Point(double x, double y, ColorRef color)
    {
        SketchObject* p = Free(1, 4, color);
        Move(p, x, y);
        return p;
    }

    static SketchObject* Segment(int16_t x0, int16_t y0, int16_t x1, int16_t y1, int32_t kind = 14)
    {
        SketchObject* s = Free(2, kind, kColorBlack);
        StraightClassData* d = StraightData(s);
        // A vertical line gets slope 0, since x1 - x0 would otherwise be a zero divisor. From (10,
        // 40) to (50, 40), dx is 40, dy is 0 and the slope is 0.
        d->line = {.x1 = double(x0), .y1 = double(y0), .x2 = double(x1), .y2 = double(y1), .dx = double(x1 - x0),
                   .dy = double(y1 - y0), .slope = x1 == x0 ? 0 : double(y1 - y0) / (x1 - x0)};
        d->visible[0] = {x0, y0};
        d->visible[1] = {x1, y1};
        return s;
    }

    static SketchObject* Circle(int32_t objClass, double x, double y, double r, ColorRef color)
    {
        // Class 3 is drawn as an outline and created with kind 22; class 5 is drawn as an interior
        // and created with kind 16. The pixel fields below repeat the centre and radius with their
        // fractions dropped, so both forms have to be kept in step.
        SketchObject* c = Free(objClass, objClass == 3 ? 22 : 16, color);
        CircleClassData* d = CircleData(c);
        d->centre = {x, y};
        d->radius = r;
        d->pixelX = static_cast<int16_t>(x);
        d->pixelY = static_cast<int16_t>(y);
        d->pixelRadius = static_cast<int16_t>(r);
        return c;
    }

    // Angles are in radians. With direction 1 and y growing downwards the arc runs clockwise on
    // the screen, so 0 to a quarter turn around (100, 140) covers the area to the right of and
    // below the centre.
    static SketchObject* Arc(int32_t objClass, int32_t kind, double x, double y, double r, double start, double end,
                             ColorRef color)
    {
        SketchObject* a = Free(objClass, kind, color);
        ArcClassData* d = ArcData(a);
        d->centre = {x, y};
        d->radius = r;
        d->start = start;
        d->end = end;
        d->direction = 1;
        d->pixelCentre = {static_cast<int16_t>(x), static_cast<int16_t>(y)};
        return a;
    }

    // The vertex count travels in the extra pointer and has to be read before the vector is moved
    // away. The polygon's own array is noted for TearDown and then replaced by the test's.
    // vertexStore_ may grow later: moving a vector leaves its elements at their old address, so
    // pixelVertices stays valid.
    SketchObject* Polygon(std::vector<IntPoint> vertices, ColorRef color)
    {
        SketchObject* p = Free(4, 15, color, reinterpret_cast<void*>(vertices.size()));
        vertexStore_.push_back(std::move(vertices));
        polygons_.push_back({p, PolygonData(p)->pixelVertices});
        PolygonData(p)->pixelVertices = vertexStore_.back().data();
        return p;
    }

    SketchObject* Grid(int32_t type, double x, double y, double step, ColorRef color)
    {
        // As in Polygon, the extra pointer carries a number, here the grid type, which is also
        // written to gridType below.
        SketchObject* g = Free(8, 34, color, reinterpret_cast<void*>(intptr_t{type}));
        CoordSystemClassData* d = CoordData(g);
        d->origin = {x, y};
        d->xUnit = d->yUnit = d->xStep = d->yStep = step;
        d->gridType = type;
        return g;
    }

private:
    std::vector<std::vector<IntPoint>> vertexStore_;
    std::vector<std::pair<SketchObject*, IntPoint*>> polygons_;  // with the vertices they own
};

struct PixelCase {
    const char* what;
    int32_t x, y;
    ColorRef expected;
};

TEST_F(DrawTest, ReferenceSketchHasItsPixelsInPlace)
{
    Dc* dc = QtDcCreate(kWidth, kHeight);
    ASSERT_NE(dc, nullptr);
    DcFillRect(dc, {0, 0, kWidth, kHeight}, DcSolidBrush(kColorWhite));
    GraphicsPort port = PortOn(dc);

    // A plain point is 5 pixels across, a selected or highlighted one 9: around (20, 20) the
    // outline is met at row 18, around (40, 20) and (60, 20) at row 16.
    RenderPoint(&port, Point(20, 20, kGreen));
    RenderPointSelection(&port, Point(40, 20, kGreen));
    SketchObject* hovered = Point(60, 20, kGreen);
    hovered->objFlags = kDrawHighlight;
    RenderPoint(&port, hovered);
    SketchObject* far = Point(30000.7, -40000, kGreen);  // drawn at (30000, -30000): off the image
    RenderPoint(&port, far);

    // The pixel at x = 50 stays white because a line is drawn up to its last point without
    // painting it. The selection adds a copy 2 pixels to either side, at rows 48 and 52 for the
    // segment at 50, and leaves row 49 free.
    RenderStraight(&port, Segment(10, 40, 50, 40));
    SketchObject* selected = Segment(10, 50, 50, 50);
    RenderStraight(&port, selected);
    RenderStraightSelection(&port, selected);
    SketchObject* hoveredLine = Segment(60, 45, 100, 45, 12);
    hoveredLine->objFlags = kDrawHighlight;
    RenderStraight(&port, hoveredLine);
    RenderStraight(&port, Segment(110, 45, 150, 45, 13));

    SketchObject* axis = Free(9, 33, kColorBlack, reinterpret_cast<void*>(intptr_t{1}));
    AxisClassData* a = AxisData(axis);
    // Small ticks come every 4 pixels and a large one at every fifth, so x = 100 + 5 x 4 = 120 has
    // a large tick that reaches row 67. x = 110 lies between the small ticks at 108 and 112 and
    // stays white.
    a->pixelsPerUnit = 20;
    a->origin = {100, 70};
    a->horizontal = 1;
    a->minorSpacing = 4;
    a->minorPerMajor = 5;
    a->minorPerNumber = 25;
    RenderAxis(&port, axis);

    RenderCircle(&port, Circle(3, 40, 100, 15, kColorBlack));
    // The disc and the polygon overlap on purpose. Interiors are combined with the image by AND,
    // so on white they keep their colour, while yellow 0x00FFFF and cyan 0xFFFF00 leave 0x00FF00,
    // the green expected at (88, 100).
    RenderCircleInterior(&port, Circle(5, 80, 100, 10, kYellow));
    RenderPolygonInterior(&port, Polygon({{85, 95}, {105, 95}, {105, 115}, {85, 115}}, kCyan));
    RenderArc(&port, Arc(12, 24, 140, 100, 15, 0, kHalfPi, kColorBlack));
    // Kind 26 fills the sector up to the centre, kind 27 the part between the arc and its chord.
    // From 0 to kPi the chord lies on row 140 and the filled half is below it, so (140, 150) is
    // magenta and (140, 135) white.
    RenderArcInterior(&port, Arc(13, 26, 100, 140, 15, 0, kHalfPi, kMagenta));
    RenderArcInterior(&port, Arc(13, 27, 140, 140, 15, 0, kPi, kMagenta));

    // Grids in their own corners of the page.
    port.pageRect = {160, 80, 200, 130};
    // A grid fills the page rectangle, so a small page keeps it away from the other drawings. Its
    // lines run at the origin plus multiples of 20: x = 180 is on one, while (170, 110) is halfway
    // between lines in both directions.
    RenderCoordSystem(&port, Grid(kGridSquare, 100, 100, 20, kGrey));
    port.pageRect = {0, 120, 60, 160};
    RenderCoordSystem(&port, Grid(kGridPolar, 30, 140, 10, kGrey));
    // The curves below need the full page again; the last grid left it at the lower left corner.
    port.pageRect = {0, 0, kWidth, kHeight};

    // A locus along one row, a function plot, and iterated images of a point.
    LocusOwner locusOwner(kBlue, 1);
    SketchObject& locus = locusOwner.object;
    ArrayWalk<CurveSample> row;
    // Five samples from 150 to 190. The curve is drawn one pixel past its last sample, which makes
    // up for the unpainted line end: 190 is blue and 191 white.
    for (int16_t x = 150; x <= 190; x += 10)
        row.items.push_back({.x = x, .y = 10, .padding = 0, .t = 0, .state = x == 150 ? 1 : 2, .padding2 = 0});
    RenderPointShape(&port, &locus, ArrayWalk<CurveSample>::Walk, &row);
    ArrayWalk<CurveSample> plot;
    for (int16_t x = 120; x <= 190; ++x) {
        // A wave of 5 pixels around row 25, rounded because samples hold whole pixels. At x = 150
        // it gives 25 + 5 sin 5 = 20.2, so row 20; plotY repeats this formula and has to change
        // with it.
        const auto y = static_cast<int16_t>(std::lround(25 + 5 * std::sin((x - 120) / 6.0)));
        plot.items.push_back({.x = x, .y = y, .padding = 0, .t = 0, .state = x == 120 ? 1 : 2, .padding2 = 0});
    }
    RenderPointShape(&port, &locus, ArrayWalk<CurveSample>::Walk, &plot);
    SketchObject images = LooseObject();
    images.objClass = 15;
    images.color = static_cast<int32_t>(kRed);
    images.lineStyle = 1;
    // The third value tells whether the image is defined. The copy at x = 190 has 0, so its pixel
    // must stay white.
    ArrayWalk<PointShapeInstance> copies{{{170, 60, 1}, {180, 60, 1}, {190, 60, 0}}};
    RenderPointShape(&port, &images, ArrayWalk<PointShapeInstance>::Walk, &copies);

    // Saved before the checks, so the picture is there to look at when one of them fails.
    QtDcSavePng(dc, "draw_reference.png");

    const int32_t plotY = static_cast<int32_t>(std::lround(25 + 5 * std::sin(30 / 6.0)));
    const PixelCase cases[] = {
        {"point fill", 20, 20, kGreen},
        {"point outline", 20, 18, kColorBlack},
        {"beside the point", 20, 16, kColorWhite},
        {"selected point outline", 40, 16, kBlue},
        {"selected point fill", 40, 20, kGreen},
        {"highlighted point outline", 60, 16, kRed},
        {"segment start", 10, 40, kColorBlack},
        {"segment before its end", 49, 40, kColorBlack},
        {"segment's missing end", 50, 40, kColorWhite},
        {"selected segment", 30, 50, kColorBlack},
        {"selection mark above", 30, 48, kBlue},
        {"selection mark below", 30, 52, kBlue},
        {"between segment and mark", 30, 49, kColorWhite},
        {"highlighted line", 80, 45, kRed},
        {"ray", 130, 45, kColorBlack},
        {"axis", 5, 70, kColorBlack},
        {"axis tick", 120, 67, kColorBlack},
        {"between ticks", 110, 67, kColorWhite},
        {"circle top", 40, 85, kColorBlack},
        {"circle inside", 40, 100, kColorWhite},
        {"circle interior", 76, 100, kYellow},
        {"polygon interior", 100, 110, kCyan},
        {"interiors masked together", 88, 100, kGreen},
        {"arc at a quarter", 149, 110, kColorBlack},
        {"arc's far side", 129, 89, kColorWhite},
        {"sector", 105, 145, kMagenta},
        {"outside the sector", 95, 135, kColorWhite},
        {"arc segment", 140, 150, kMagenta},
        {"above the arc segment", 140, 135, kColorWhite},
        {"square grid line", 180, 110, kGrey},
        {"square grid cell", 170, 110, kColorWhite},
        {"polar grid circle", 40, 140, kGrey},
        {"locus", 170, 10, kBlue},
        {"locus one pixel longer", 190, 10, kBlue},
        {"locus end", 191, 10, kColorWhite},
        {"function plot", 150, plotY, kBlue},
        {"iterated image", 170, 60, kRed},
        {"undefined image", 190, 60, kColorWhite},
    };
    for (const PixelCase& c : cases)
        EXPECT_EQ(QtDcPixel(dc, c.x, c.y), c.expected) << c.what;
    QtDcFree(dc);
}

struct SequenceCase {
    const char* what;
    std::vector<std::string> calls;
};

TEST_F(DrawTest, RecordingContextGetsTheCallsOfEachClass)
{
    std::vector<std::string> log;
    Dc dc = DcRecordingMake(&log, kWidth, kHeight);
    GraphicsPort port = PortOn(&dc);
    struct Entry {
        const char* what;
        void (*draw)(GraphicsPort*, SketchObject*);
        SketchObject* object;
        std::vector<std::string> calls;
    };
    SketchObject* axis = Free(9, 33, kColorBlack, reinterpret_cast<void*>(intptr_t{1}));
    AxisClassData* a = AxisData(axis);
    a->origin = {100, 70};
    a->horizontal = 1;
    a->minorSpacing = 0;  // no ticks
    // The calls are compared word for word and in order. Ellipse excludes the right and bottom
    // edge of its rectangle, so radius 15 around (40, 100) gives 25 85 56 116. Arc and Pie name
    // the end of the arc before its start because GDI draws counterclockwise by default: the
    // quarter around (140, 100) goes from (140, 115) to (155, 100).
    const Entry entries[] = {
        {"point", RenderPoint, Point(20, 20, kGreen),
         {"SetROP2 13", "SelectBrush 0 65280 0", "SelectPen 0 0 0", "Ellipse 18 18 23 23"}},
        {"point selection", RenderPointSelection, Point(20, 20, kGreen),
         {"SetROP2 13", "SelectBrush 0 65280 0", "SelectPen 0 0 16711680", "Ellipse 16 16 25 25"}},
        {"segment", RenderStraight, Segment(10, 40, 50, 40), {"SelectPen 0 0 0", "Polyline 10,40 50,40"}},
        {"segment selection", RenderStraightSelection, Segment(10, 40, 50, 40),
         {"SelectPen 0 0 16711680", "Polyline 10,42 50,42", "Polyline 10,38 50,38"}},
        {"axis without ticks", RenderAxis, axis,
         {"SelectPen 0 0 0", "MoveTo 0 70", "LineTo 200 70", "SelectPen 0 0 0", "SetBkMode 1", "SetTextColor 0"}},
        {"circle", RenderCircle, Circle(3, 40, 100, 15, kColorBlack),
         {"SelectBrush 1 0 0", "SelectPen 0 0 0", "Ellipse 25 85 56 116"}},
        {"circle interior", RenderCircleInterior, Circle(5, 80, 100, 10, kYellow),
         {"SelectBrush 0 65535 0", "SelectPen 0 0 65535", "SetROP2 9", "Ellipse 70 90 91 111"}},
        {"polygon interior", RenderPolygonInterior, Polygon({{85, 95}, {105, 95}, {105, 115}}, kCyan),
         {"SelectBrush 0 16776960 0", "SelectPen 0 0 16776960", "SetROP2 9", "SetPolyFillMode 2",
          "Polygon 85,95 105,95 105,115"}},
        {"polygon interior selection", RenderPolygonInteriorSelection, Polygon({{85, 95}, {105, 95}, {105, 115}}, kCyan),
         {"SetROP2 9", "SelectBrush 2 16711680 5", "SetBrushOrg 85 95", "SelectPen 5 0 0", "SetPolyFillMode 2",
          "Polygon 85,95 105,95 105,115"}},
        {"arc", RenderArc, Arc(12, 24, 140, 100, 15, 0, kHalfPi, kColorBlack),
         {"SelectBrush 1 0 0", "SelectPen 0 0 0", "Arc 125 85 155 115 140 115 155 100"}},
        {"sector", RenderArcInterior, Arc(13, 26, 100, 140, 15, 0, kHalfPi, kMagenta),
         {"SelectBrush 0 16711935 0", "SelectPen 0 0 16711935", "SetROP2 9", "Pie 85 125 115 155 100 155 115 140"}},
        {"large circle is stepped", RenderCircle, Circle(3, 100, 100, 1000, kColorBlack), {}},
    };
    for (const Entry& e : entries) {
        log.clear();
        e.draw(&port, e.object);
        // An empty list marks the large circle, whose points would be too many to spell out. It
        // must give three calls with the polyline last, and just the beginning of that one is
        // compared.
        if (e.calls.empty()) {
            // Radius 1000: one polyline of at most 1025 points, no ellipse call.
            ASSERT_EQ(log.size(), 3u) << e.what;
            EXPECT_EQ(log[2].rfind("Polyline ", 0), 0u) << e.what;
            continue;
        }
        EXPECT_EQ(log, e.calls) << e.what;
        // A drawing entry has to put back the pen, brush and modes it changed, or the next object
        // would be drawn with them. The restoring leaves no lines in the log, which is why the
        // expected lists end with the last drawing or setting call.
        EXPECT_TRUE(dc.state == DcDefaultState()) << e.what << ": state left behind";
    }
}

TEST_F(DrawTest, PensFollowTheStyleRules)
{
    // No context is needed, since the pen is worked out from the style and the print settings
    // without drawing.
    GraphicsPort port = PortOn(nullptr);
    // Line styles 0, 1 and 2 are dotted, thin and thick. Highlighting makes the pen red, solid and
    // 2 wider: 0 becomes 2 and 3 becomes 5. Tracing takes black halfway to white, 0x7F, and strong
    // dimming three quarters of the way, 0xBF; a false last field keeps a traced colour unmixed.
    const struct {
        const char* what;
        ObjectStyle style;
        int32_t printMode;
        double printScale;
        DcPen pen;
    } cases[] = {
        {"thin", {kGreen, 0, 1, true}, 0, 1.0, {kPenSolid, 0, kGreen}},
        {"thick", {kGreen, 0, 2, true}, 0, 1.0, {kPenSolid, 3, kGreen}},
        {"thin highlighted", {kGreen, kDrawHighlight, 1, true}, 0, 1.0, {kPenSolid, 2, kRed}},
        {"thick highlighted", {kGreen, kDrawHighlight, 2, true}, 0, 1.0, {kPenSolid, 5, kRed}},
        {"dotted highlighted", {kGreen, kDrawHighlight, 0, true}, 0, 1.0, {kPenSolid, 2, kRed}},
        {"dotted", {kGreen, 0, 0, true}, 0, 1.0, {kPenDot, 0, kGreen}},
        {"dotted printed at 2", {kGreen, 0, 0, true}, 1, 2.0, {kPenDash, 0, kGreen}},
        {"dotted printed at 1", {kGreen, 0, 0, true}, 1, 1.0, {kPenDot, 0, kGreen}},
        {"traced, not fading", {0x000000, kDrawTrace, 1, true}, 0, 1.0, {kPenSolid, 0, 0x7F7F7F}},
        {"traced parametric colour", {0x000000, kDrawTrace, 1, false}, 0, 1.0, {kPenSolid, 0, 0x000000}},
        {"strongly dimmed", {0x000000, kDrawDimStrong, 1, true}, 0, 1.0, {kPenSolid, 0, 0xBFBFBF}},
    };
    for (const auto& c : cases) {
        // The print settings are globals. gPrintScale and gPrintValue are set back by hand at the
        // end of the pass, while gPrintMode is left to the scope, which therefore has to be
        // created before it is changed.
        PrintModeScope scope;
        gPrintMode = c.printMode;
        gPrintValue = 1;  // on paper: no export widths
        const double savedScale = gPrintScale;
        gPrintScale = c.printScale;
        EXPECT_TRUE(MakeObjectPen(&port, c.style) == c.pen) << c.what;
        gPrintScale = savedScale;
        gPrintValue = 0;
    }
}

TEST_F(DrawTest, BlendingAndSelectionHatchFollowTheirRules)
{
    // The weight counts in twentieths: 20 gives the white background itself, 0 leaves the colour
    // alone, and 10 takes black to 255 / 2 = 127, or 0x7F, in each channel.
    const struct {
        int32_t weight;
        ColorRef color;
        ColorRef blended;
    } blends[] = {{20, kRed, kColorWhite}, {0, kRed, kRed}, {10, 0x000000, 0x7F7F7F}};
    for (const auto& b : blends) {
        RenderSetBlendWeight(b.weight);
        ColorRef c = b.color;
        BlendTowardBackground(&c);
        EXPECT_EQ(c, b.blended) << b.weight;
    }
    RenderSetBlendWeight(0);

    // Hatch colour and drawing mode are chosen together so that the hatch differs from what lies
    // under it. On black, MergeNotPen ORs in the inverse of the yellow pen and gives the blue
    // selection colour. On yellow, NotXorPen with a black pen inverts the image, which is blue
    // again. Grey on the same grey would not show, so there a black pen with MergeNotPen gives
    // white.
    const struct {
        const char* what;
        ColorRef object;
        ColorRef selection;
        ColorRef hatch;
        int32_t rop;
    } hatches[] = {
        {"red under blue", kRed, kBlue, kBlue, kR2MaskPen},
        {"grey under the same grey", 0x808080, 0x808080, kColorBlack, kR2MergeNotPen},
        {"white under black", kColorWhite, kColorBlack, kColorBlack, kR2NotXorPen},
        {"black under white", kColorBlack, kColorWhite, kColorBlack, kR2NotXorPen},
        {"black under blue", kColorBlack, kBlue, kYellow, kR2MergeNotPen},
        {"yellow under blue", kYellow, kBlue, kColorBlack, kR2NotXorPen},
    };
    std::vector<std::string> log;
    Dc dc = DcRecordingMake(&log);
    for (const auto& h : hatches) {
        sketch->prefs.colors[6] = static_cast<int32_t>(h.selection);
        int32_t old = 0;
        const DcBrush brush = RenderSelectionHatch(&dc, h.object, &old);
        EXPECT_EQ(brush.style, kBrushHatched) << h.what;
        EXPECT_EQ(brush.hatch, kHatchDiagCross) << h.what;
        EXPECT_EQ(brush.color, h.hatch) << h.what;
        EXPECT_EQ(dc.state.rop2, h.rop) << h.what;
        // RenderSelectionHatch leaves its drawing mode set in the context and hands the previous
        // one back through old. The caller has to restore it, or the next case would start from a
        // changed context.
        DcSetRop2(&dc, old);
    }
}

TEST_F(DrawTest, SegmentsAreClippedToTheGrownDrawBounds)
{
    std::vector<std::string> log;
    Dc dc = DcRecordingMake(&log);
    GraphicsPort port = PortOn(&dc);
    // Segments are cut to these bounds grown by 2 pixels, 8..52, edges included: x = 7 gives no
    // call and x = 8 a whole line. The diagonal follows y = x - 38, so it enters at (46, 8) and
    // leaves at (52, 14).
    port.drawBounds = {10, 10, 50, 50};
    const SequenceCase cases[] = {
        {"vertical left of the bounds", {}},
        {"vertical on the grown edge", {"Polyline 8,20 8,30"}},
        {"crossing both sides", {"Polyline 8,30 52,30"}},
        {"diagonal cut at top and right", {"Polyline 46,8 52,14"}},
    };
    const IntPoint ends[][2] = {{{7, 20}, {7, 30}}, {{8, 20}, {8, 30}}, {{-100, 30}, {300, 30}}, {{8, -30}, {82, 44}}};
    for (size_t i = 0; i < std::size(cases); ++i) {
        log.clear();
        RenderSegmentClipped(&port, ends[i][0], ends[i][1]);
        EXPECT_EQ(log, cases[i].calls) << cases[i].what;
    }
}

// Returns the number of matches in this log but appends the lines to whatever rectangles already
// holds, so the two agree just for a vector that was empty before.
int32_t CountRectangles(const std::vector<std::string>& log, std::vector<std::string>* rectangles)
{
    int32_t n = 0;
    for (const std::string& line : log) {
        if (line.rfind("Rectangle ", 0) == 0) {
            ++n;
            rectangles->push_back(line);
        }
    }
    return n;
}

TEST_F(DrawTest, CurveFamiliesJoinCutAndMarkTheirSamples)
{
    std::vector<std::string> log;
    Dc dc = DcRecordingMake(&log);
    GraphicsPort port = PortOn(&dc);
    LocusOwner locusOwner(kColorBlack, 1);
    SketchObject& locus = locusOwner.object;
    auto sample = Sample;
    // Out past the top on the same side twice, then back: two polylines.
    ArrayWalk<CurveSample> away{{sample(10, 10, 1), sample(20, 20, 2), sample(30, -50, 2), sample(40, -60, 2),
                                 sample(50, 20, 2), sample(60, 10, 2)}};
    // The piece from (30, -50) to (40, -60) lies wholly above the image and is left out. The
    // pieces that cross the edge are kept with their outside ends uncut, which is why -50 and -60
    // still show up in the calls.
    RenderPointShape(&port, &locus, ArrayWalk<CurveSample>::Walk, &away);
    std::vector<std::string> lines;
    for (const std::string& line : log) {
        if (line.rfind("Polyline", 0) == 0 || line.rfind("MoveTo", 0) == 0 || line.rfind("LineTo", 0) == 0)
            lines.push_back(line);
    }
    EXPECT_EQ(lines, (std::vector<std::string>{"Polyline 10,10 20,20 30,-50", "Polyline 40,-60 50,20 60,10"}));

    // More samples than one run holds: the runs join on a shared point.
    ArrayWalk<CurveSample> longRun;
    // i % 150 keeps x below 150 and i / 7 keeps y at 142 or less, so no sample leaves the image
    // and the curve is split by its length alone.
    for (int16_t i = 0; i < 1000; ++i)
        longRun.items.push_back(sample(static_cast<int16_t>(i % 150), static_cast<int16_t>(i / 7), i == 0 ? 1 : 2));
    log.clear();
    RenderPointShape(&port, &locus, ArrayWalk<CurveSample>::Walk, &longRun);
    size_t points = 0, runs = 0;
    for (const std::string& line : log) {
        if (line.rfind("Polyline", 0) != 0)
            continue;
        ++runs;
        // A point is logged as x,y, so the commas of a line count its points. Three runs share two
        // joins, which makes 1000 + 3 - 1 = 1002 points.
        points += static_cast<size_t>(std::count(line.begin(), line.end(), ','));
    }
    EXPECT_EQ(runs, 3u);
    EXPECT_EQ(points, 1000u + runs - 1);  // every sample once, the joins twice

    // 160 samples, f = 10: the first and every sixteenth after it, ten in all.
    SketchObject images = LooseObject();
    images.objClass = 15;
    images.bounds = {0, 0, 200, 200};
    ArrayWalk<PointShapeInstance> many;
    for (int16_t i = 0; i < 160; ++i)
        many.items.push_back({i, 5, 1});
    log.clear();
    RenderPointShapeSelection(&port, &images, ArrayWalk<PointShapeInstance>::Walk, &many);
    std::vector<std::string> marks;
    EXPECT_EQ(CountRectangles(log, &marks), 10);
    ASSERT_FALSE(marks.empty());
    // The marks are 3 x 3 squares centred on samples 0, 16 and so on up to 144, with right and
    // bottom exclusive: around (144, 5) that is 143 4 146 7.
    EXPECT_EQ(marks.front(), "Rectangle -1 4 2 7");
    EXPECT_EQ(marks.back(), "Rectangle 143 4 146 7");
}

TEST_F(DrawTest, LargePolygonsAreDrawnWhole)
{
    std::vector<std::string> log;
    Dc dc = DcRecordingMake(&log);
    GraphicsPort port = PortOn(&dc);
    std::vector<IntPoint> vertices;
    // A thousand steps of 0.00628 come to 6.28, just short of a full turn. On a radius of 50 many
    // neighbours round to the same pixel, and they are still expected in the call: dropping
    // repeated vertices would fail the count below.
    for (int16_t i = 0; i < 1000; ++i)
        vertices.push_back({static_cast<int16_t>(100 + std::lround(50 * std::cos(i * 0.00628))),
                            static_cast<int16_t>(100 + std::lround(50 * std::sin(i * 0.00628)))});
    RenderPolygonInterior(&port, Polygon(vertices, kCyan));
    ASSERT_FALSE(log.empty());
    // The polygon call comes last in the log, with one comma for each vertex.
    EXPECT_EQ(std::count(log.back().begin(), log.back().end(), ','), 1000);
}

TEST_F(DrawTest, MarqueeIsDashedInTheContrastColour)
{
    std::vector<std::string> log;
    Dc dc = DcRecordingMake(&log);
    GraphicsPort port = PortOn(&dc);
    // Mode 9 combines pen and image by AND, mode 15 by OR. Black wins under AND and white under
    // OR, so the dashes show in the contrast colour whatever they cross.
    const struct {
        ColorRef contrast;
        const char* rop;
    } cases[] = {{kColorBlack, "SetROP2 9"}, {kColorWhite, "SetROP2 15"}};
    for (const auto& c : cases) {
        log.clear();
        port.contrastColor = c.contrast;
        FeedbackMarquee({10, 20, 30, 40}, {0, 0, 0, 0}, &port);
        EXPECT_EQ(log, (std::vector<std::string>{"SelectPen 1 0 " + std::to_string(c.contrast), "SelectBrush 1 0 0",
                                                 "SetBkColor 16777215", c.rop, "Rectangle 10 20 30 40"}));
        EXPECT_TRUE(dc.state == DcDefaultState());
    }
}

// A locus along the row from x = 20 to 80 with the given end markers.
struct MarkedLocus {
    int16_t y;
    int32_t lineStyle;
    int32_t start, end;  // markers
    // Radians on the screen: 0 points right and kPi left. They are given by hand and not worked
    // out from the samples, so they have to suit the row.
    double startDirection, endDirection;
    uint8_t flags;
};

std::vector<CurveSample> RowSamples(int16_t y)
{
    std::vector<CurveSample> samples;
    for (int16_t x = 20; x <= 80; x += 10)
        samples.push_back(Sample(x, y, x == 20 ? 1 : 2));
    return samples;
}

// The samples are taken by value because the owner keeps a pointer to them; the parameter lives
// until the function returns, which covers the drawing. The walk holds a further copy, so the
// curve and its end markers read separate but equal data.
void DrawLocus(GraphicsPort* port, const MarkedLocus& m, std::vector<CurveSample> samples, bool selection)
{
    LocusOwner locus(kBlue, m.lineStyle);
    locus.Use(samples);
    locus.curve.startMarker = m.start;
    locus.curve.endMarker = m.end;
    locus.curve.startDirection = m.startDirection;
    locus.curve.endDirection = m.endDirection;
    locus.object.objFlags = m.flags;
    ArrayWalk<CurveSample> walk{samples};
    (selection ? RenderPointShapeSelection : RenderPointShape)(port, &locus.object, ArrayWalk<CurveSample>::Walk,
                                                               &walk);
}

// The MoveTo and LineTo calls of a log.
std::vector<std::string> LineCalls(const std::vector<std::string>& log)
{
    std::vector<std::string> lines;
    for (const std::string& line : log) {
        if (line.rfind("MoveTo", 0) == 0 || line.rfind("LineTo", 0) == 0)
            lines.push_back(line);
    }
    return lines;
}

TEST_F(DrawTest, LocusEndsGetTheirMarkers)
{
    Dc* dc = QtDcCreate(kWidth, kHeight);
    ASSERT_NE(dc, nullptr);
    DcFillRect(dc, {0, 0, kWidth, kHeight}, DcSolidBrush(kColorWhite));
    GraphicsPort port = PortOn(dc);
    // The rows are 40 pixels apart, which keeps the markers of one locus clear of the checks on
    // the next.
    const MarkedLocus loci[] = {
        {20, 1, kMarkerEnd, kMarkerArrow, 0, 0, 0},       // a square at the start, an arrow pointing right
        {60, 2, kMarkerArrow, kMarkerEnd, kPi, 0, 0},     // thick, the arrow at the start pointing left
        {100, 1, kMarkerEnd, kMarkerArrow, 0, 0, kDrawTrace},  // traced drawing leaves the markers out
    };
    for (const MarkedLocus& m : loci)
        DrawLocus(&port, m, RowSamples(m.y), false);
    QtDcSavePng(dc, "draw_locus_ends.png");

    // A thin end square covers 19..21 around the start at 20, a thick one 78..82 around the end at
    // 80. The arrow's wings pass 8 pixels behind the tip and 4 to the side, so from (80, 20) they
    // are met at (72, 16) and (72, 24). On the trace, blue is mixed half with white, which gives
    // 0xFF7F7F.
    const PixelCase cases[] = {
        {"start square's corner", 19, 19, kBlue},
        {"start square's far corner", 21, 21, kBlue},
        {"beside the square", 22, 22, kColorWhite},
        {"before the start", 18, 20, kColorWhite},
        {"upper wing", 72, 16, kBlue},
        {"lower wing", 72, 24, kBlue},
        {"between the wings", 72, 18, kColorWhite},
        {"left arrow's wing", 28, 56, kBlue},
        {"thick end square", 78, 58, kBlue},
        {"thick end square's far corner", 82, 62, kBlue},
        {"beyond the thick square", 83, 63, kColorWhite},
        {"traced curve, mixed", 50, 100, 0xFF7F7F},
        {"no square on a trace", 19, 99, kColorWhite},
        {"no arrow on a trace", 72, 96, kColorWhite},
    };
    for (const PixelCase& c : cases)
        EXPECT_EQ(QtDcPixel(dc, c.x, c.y), c.expected) << c.what;
    QtDcFree(dc);
}

TEST_F(DrawTest, SelectedLocusPairReachesOverItsEndMarkers)
{
    std::vector<std::string> log;
    Dc dc = DcRecordingMake(&log);
    GraphicsPort port = PortOn(&dc);
    struct Case {
        const char* what;
        int32_t start;
        int32_t end;
        bool gap;  // sample 3 undefined: two runs
        std::vector<std::string> lines;
    };
    // Copies 2 px above and below y = 20; a marked end reaches 2 px further out.
    const Case cases[] = {
        {"no markers", kMarkerNone, kMarkerNone, false, {"MoveTo 20 18", "LineTo 81 18", "MoveTo 20 22", "LineTo 81 22"}},
        {"arrow at the end", kMarkerNone, kMarkerArrow, false,
         {"MoveTo 20 18", "LineTo 83 18", "MoveTo 20 22", "LineTo 83 22"}},
        {"both ends", kMarkerEnd, kMarkerArrow, false, {"MoveTo 18 18", "LineTo 83 18", "MoveTo 18 22", "LineTo 83 22"}},
        // A run cut in two by a gap keeps its inner ends where they are.
        {"cut by a gap", kMarkerArrow, kMarkerArrow, true,
         {"MoveTo 18 18", "LineTo 41 18", "MoveTo 18 22", "LineTo 41 22", "MoveTo 60 18", "LineTo 83 18",
          "MoveTo 60 22", "LineTo 83 22"}},
    };
    // The samples run from x = 20 to 80, and an unmarked line goes on to 81 so that pixel 80 is
    // painted. A marker moves its own end out by 2: the start to 18, the end to 83. With the
    // fourth sample, x = 50, undefined, the runs are 20..40 and 60..80, and their inner ends stay
    // at 41 and 60.
    for (const Case& c : cases) {
        std::vector<CurveSample> samples = RowSamples(20);
        if (c.gap)
            samples[3].state = kSampleUndefined;
        log.clear();
        DrawLocus(&port, {20, 1, c.start, c.end, 0, 0, 0}, samples, true);
        EXPECT_EQ(LineCalls(log), c.lines) << c.what;
    }
}

TEST_F(DrawTest, PrintedGridOfTheDefaultColourIsGreyAndDotted)
{
    std::vector<std::string> log;
    Dc dc = DcRecordingMake(&log, kWidth, kHeight);
    GraphicsPort port = PortOn(&dc);
    // The index is read from the class table, so the test follows the table if the grid's colour
    // moves. gPreferences is global, hence the saved value that is put back at the end.
    const int32_t index = kClassTable[8].colorIndex;
    const int32_t savedDefault = gPreferences.sketch.colors[index];
    gPreferences.sketch.colors[index] = static_cast<int32_t>(kGrey);
    sketch->prefs.colors[index] = static_cast<int32_t>(kGrey);
    struct Case {
        const char* what;
        int32_t printMode;
        int32_t printValue;
        ColorRef color;
        int32_t sketchColor;
        std::string pen;
    };
    // The grey dotted pen needs print mode 1, print value 1 and an object colour equal to the
    // default in both the sketch and the preferences. It is then style 2 in 0x606060, logged as
    // 6316128. The other four rows break at least one of these conditions and get a solid pen in
    // the object's own colour.
    const Case cases[] = {
        {"on paper", 1, 1, kGrey, static_cast<int32_t>(kGrey), "SelectPen 2 0 6316128"},
        {"exported", 1, 0, kGrey, static_cast<int32_t>(kGrey), "SelectPen 0 0 8421504"},
        {"on screen", 0, 0, kGrey, static_cast<int32_t>(kGrey), "SelectPen 0 0 8421504"},
        {"own colour on paper", 1, 1, kGreen, static_cast<int32_t>(kGrey), "SelectPen 0 0 65280"},
        {"sketch default differs", 1, 1, kGrey, static_cast<int32_t>(kGreen), "SelectPen 0 0 8421504"},
    };
    for (const Case& c : cases) {
        sketch->prefs.colors[index] = c.sketchColor;
        SketchObject* grid = Grid(kGridSquare, 100, 100, 20, c.color);
        log.clear();
        {
            PrintModeScope scope;
            gPrintMode = c.printMode;
            gPrintValue = c.printValue;
            RenderCoordSystem(&port, grid);
            gPrintValue = 0;
        }
        // The first pen selected is the one compared. The test against end comes before the
        // iterator is read, since a log without a pen would leave nothing to read.
        const auto pen = std::find_if(log.begin(), log.end(), [](const std::string& l) { return l.rfind("SelectPen", 0) == 0; });
        ASSERT_NE(pen, log.end()) << c.what;
        EXPECT_EQ(*pen, c.pen) << c.what;
        EXPECT_TRUE(dc.state == DcDefaultState()) << c.what;
    }
    gPreferences.sketch.colors[index] = savedDefault;
}

}  // namespace
