// What the view paints as a user builds and drags: points, a circle and an arc
// land on the pixels their positions round to, the axes on the rows and
// columns of the origin, the square and polar grids around it, and the marks
// of a marked angle flash about the vertex. Everything is made through the
// toolbox, clicks and drags in the sketch and menu items; each stage leaves
// pictures in the build folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/base/clock.h"
#include "core/base/geom.h"
#include "core/geometry/coord_system.h"
#include "scenario_fixture_a.h"

namespace {

class DrawingScenario : public ConstructScenario {
public:
    QImage Painted() const
    {
        QCoreApplication::processEvents();
        return View(doc)->grab().toImage();
    }
    // The view's client pixel of a sketch pixel.
    QPoint ClientPixel(IntPoint p) const
    {
        const CVRKView* view = View(doc);
        return {p.x - view->m_port.scrollX, p.y - view->m_port.scrollY};
    }
    // The pixel that a sketch position rounds to, as the drawing rounds it.
    QPoint ClientPixel(RealPoint p) const { return ClientPixel(GeomPointToPixel(p)); }
    // The pixels of the area that the test accepts, row by row.
    template <typename Test>
    static std::vector<QPoint> PixelsWhere(const QImage& image, QRect area, Test test)
    {
        std::vector<QPoint> found;
        area &= image.rect();
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (test(image.pixelColor(x, y), QPoint(x, y)))
                    found.emplace_back(x, y);
        return found;
    }
    static QRect Around(QPoint at, int reach) { return {at - QPoint(reach, reach), at + QPoint(reach, reach)}; }
    // Whether a pixel within reach of at is darker than the pale grid.
    static bool InkNear(const QImage& image, QPoint at, int reach)
    {
        return !PixelsWhere(image, Around(at, reach), [](QColor c, QPoint) { return qGray(c.rgb()) < 128; }).empty();
    }
    // Whether a pixel within reach of at differs from the white background.
    static bool PaintNear(const QImage& image, QPoint at, int reach)
    {
        return !PixelsWhere(image, Around(at, reach), [](QColor c, QPoint) { return c != Qt::white; }).empty();
    }
    // The box of the red pixels (a point's dot) within reach of at.
    static QRect RedAround(const QImage& image, QPoint at, int reach)
    {
        QRect box;
        for (QPoint p : PixelsWhere(image, Around(at, reach),
                                    [](QColor c, QPoint) { return c.red() > 120 && c.green() < 80 && c.blue() < 80; }))
            box |= QRect(p, QSize(1, 1));
        return box;
    }
};

TEST_F(DrawingScenario, ShapesAxesGridsAndMarksPaintWhereTheirPixelsRoundTo)
{
    ASSERT_TRUE(RunCommand(CMD_DEFINE_COORD_SYSTEM));
    QApplication::processEvents();
    const std::vector<SketchObject*> systems = ObjectsOfClass(kClassCoordSystem);
    ASSERT_EQ(systems.size(), 1u);
    const CoordSystemClassData grid = *CoordData(systems[0]);
    const RealPoint o = grid.origin;
    ASSERT_GT(grid.xUnit, 10);

    // Three points above and left of the origin, clear of the axes; a circle
    // about A through B with the compass, and the arc from A through C to B.
    const RealPoint a = {o.x - 260, o.y - 120};
    const RealPoint b = {o.x - 120, o.y - 120};
    const RealPoint c = {o.x - 190, o.y - 200};
    const size_t systemPoints = ObjectsOfClass(kClassPoint).size();
    ClickTool(kIdToolPoint);
    for (RealPoint p : {a, b, c})
        ClickAt(p);
    ClickTool(kIdToolCompass);
    DragFrom(a, b);
    ClickTool(kIdArrowGroup);
    ASSERT_EQ(ObjectsOfClass(kClassPoint).size(), systemPoints + 3);
    ASSERT_EQ(ObjectsOfClass(kClassCircle).size(), 1u);
    SelectByClicks({a, c, b});
    ASSERT_TRUE(RunCommand(CMD_ARC_THREE_POINTS));
    ASSERT_EQ(ObjectsOfClass(kClassArc).size(), 1u);
    Shot("drawing_built");

    // The arrow drags C up to as far from A as from B; its dot moves to the
    // pixel its new position rounds to.
    const RealPoint moved = {o.x - 190, o.y - 230};
    DragFrom(c, moved);
    SketchObject* vertex = ObjectsOfClass(kClassPoint).at(systemPoints + 2);
    const RealPoint at = Position(vertex);
    ExpectNearPoint(at, moved);
    QImage image = Painted();
    Shot("drawing_dragged");
    const QRect dot = RedAround(image, ClientPixel(at), 8);
    EXPECT_EQ(dot.center(), ClientPixel(at));
    EXPECT_FALSE(InkNear(image, ClientPixel(c), 2));
    // The circle passes through the point opposite B across A.
    EXPECT_TRUE(InkNear(image, ClientPixel(RealPoint{2 * a.x - b.x, 2 * a.y - b.y}), 1));
    // The axes cross the view through the origin's pixel.
    const QPoint origin = ClientPixel(o);
    for (int along : {-300, -100, 150})
        EXPECT_TRUE(InkNear(image, origin + QPoint(along, 0), 0) && InkNear(image, origin + QPoint(0, along / 2), 0))
            << along;

    // The polar grid draws its circles and rays about the origin: a ray every
    // 15 degrees meets the circle of two units at 45 degrees.
    ASSERT_TRUE(RunCommand(CMD_GRID_POLAR));
    image = Painted();
    Shot("drawing_polar_grid");
    const double reach = 2 * grid.xStep * std::sqrt(0.5);
    EXPECT_TRUE(PaintNear(image, origin + QPoint(static_cast<int>(reach), -static_cast<int>(reach)), 1));

    // Marking the angle A C B flashes marks about the vertex between the
    // frames' waits, which a clock of the test's own lets pass at once,
    // keeping what the view shows at each wait.
    SelectByClicks({a, at, b});
    static std::vector<QImage> shots;
    static CVRKView* shown = nullptr;
    static Tick now = 1000;
    shots.clear();
    shown = View(doc);
    const ClockSource previous = ClockSetSource({.now = [] { return now; },
                                                 .pause =
                                                     [](Tick until) {
                                                         shots.push_back(shown->grab().toImage());
                                                         now = until;
                                                     }});
    const bool marked = RunCommand(CMD_MARK_ANGLE);
    ClockSetSource(previous);
    ASSERT_TRUE(marked);
    const QImage after = Painted();
    // The dashes are black where the sketch is not: two per step, from the
    // distance of the sides' ends down by 24 pixels, on the rays between C's
    // sides; their pen is 4 pixels wide and their ends are truncated to whole
    // pixels.
    const QPoint vertexPixel = ClientPixel(at);
    const QPoint side = ClientPixel(b) - vertexPixel;
    const double radius = std::hypot(side.x(), side.y());
    const auto dashes = [&](const QImage& shot) {
        return PixelsWhere(shot, shot.rect(), [&](QColor colour, QPoint p) {
            return colour.red() < 60 && colour.green() < 60 && colour.blue() < 60 && shot.pixel(p) != after.pixel(p);
        });
    };
    const auto flashed =
        std::find_if(shots.begin(), shots.end(), [&](const QImage& shot) { return !dashes(shot).empty(); });
    ASSERT_NE(flashed, shots.end());
    QDir().mkpath("screens");
    flashed->save("screens/scenario_drawing_angle_mark_frame.png");
    // The first frame's two dashes lie on one ray from the vertex's pixel.
    QPointF outer, inner;
    int outerCount = 0, innerCount = 0;
    for (QPoint p : dashes(*flashed)) {
        const double distance = std::hypot(p.x() - vertexPixel.x(), p.y() - vertexPixel.y());
        EXPECT_GT(distance, radius - 31);
        EXPECT_LT(distance, radius + 7);
        if (distance > radius - 12) {
            outer += p;
            ++outerCount;
        } else {
            inner += p;
            ++innerCount;
        }
    }
    ASSERT_TRUE(outerCount > 0 && innerCount > 0);
    outer /= outerCount;
    inner /= innerCount;
    const QPointF along = outer - inner;
    const QPointF toVertex = QPointF(vertexPixel) - inner;
    const double offRay =
        std::fabs(along.x() * toVertex.y() - along.y() * toVertex.x()) / std::hypot(along.x(), along.y());
    EXPECT_LT(offRay, 2.0);
}

}  // namespace
