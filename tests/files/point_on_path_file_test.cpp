// A point on a path keeps its place on the path through a document file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "core/base/list.h"
#include "core/geometry/path.h"
#include "core/geometry/point.h"
#include "core/model/walk.h"
#include "core_fixture.h"
#include "doc_builder.h"
#include "document_fixture.h"
#include "fake_document_host.h"
#include "fake_platform.h"
#include "fake_shell.h"

namespace {

// PointOn builds the point as a child of the path, with the path parameter as its stored data; its
// coordinates are worked out from the two.
class PointOnPathFileTest : public DocumentFixture {
protected:
    // A point on the path nearest to (x, y).
    static SketchObject* PointOn(SketchObject* path, double x, double y)
    {
        const PathInterface* ops = PathInterfaceOf(path->kind);
        EXPECT_NE(ops, nullptr);
        // The parameter's length depends on the kind of path and is counted in 4-byte words.
        const auto words = static_cast<uint32_t>(ops->paramWords);
        ListHandle params = 0;
        ListHandle parents = 0;
        EXPECT_TRUE(ListNew(words, words, &params));
        EXPECT_TRUE(ListAppend(&parents, path->handle));
        PathParam param{};
        RealPoint nearest{};
        ops->nearestParam(path, {x, y}, &nearest, nullptr, &param);
        // Copies the words this kind uses, but no more than PathParam holds.
        std::memcpy(ListEntries(params), &param, std::min<size_t>(4u * words, sizeof param));
        uint16_t status = 0;
        SketchObject* p = CreateObject(kRowPointOnPath, nullptr, parents, params, true, false, &status);
        EXPECT_NE(p, nullptr);
        // The coordinates come from this step.
        RecomputeObject(p, nullptr, true);
        return p;
    }

};

TEST_F(PointOnPathFileTest, PointsOnACircleAndASegmentAreWrittenAndReadAtTheirPlaces)
{
    // The circle has radius 50, so the point nearest to (100, 0) is (100, 50), straight up from
    // the centre. The point nearest to (50, 320) on the segment is (50, 300).
    BuilderPage(document, [](Sketch*) {
        SketchObject* circle = BuilderMake(kRowCircleCentrePoint, {BuilderPoint(100, 100), BuilderPoint(150, 100)});
        PointOn(circle, 100, 0);
        SketchObject* segment = BuilderMake(kRowSegment, {BuilderPoint(0, 300), BuilderPoint(200, 300)});
        PointOn(segment, 50, 320);
    });
    StatusCode status = kStatusOk;
    const std::vector<uint8_t> bytes = BuilderWrite(document, false, &status);
    ASSERT_EQ(status, kStatusOk);
    ASSERT_EQ(BuilderRead(bytes, &read), kStatusOk);
    Sketch* page = GetPage(read, 0);
    // The refresh takes no page, so the page read back has to be the current one first.
    SketchScope scope(page);
    SkRefreshAllObjects(false);
    std::vector<RealPoint> places;
    for (SketchObject* o = page->firstObject; o; o = o->next)
        if (o->row == kRowPointOnPath) {
            EXPECT_TRUE(o->defined);
            places.push_back({PointData(o)->x, PointData(o)->y});
        }
    // The circle's point was made first and must still come first in the page's list.
    ASSERT_EQ(places.size(), 2u);
    EXPECT_NEAR(places[0].x, 100, 1e-9);
    EXPECT_NEAR(places[0].y, 50, 1e-9);
    EXPECT_NEAR(places[1].x, 50, 1e-9);
    EXPECT_NEAR(places[1].y, 300, 1e-9);
}

}  // namespace
