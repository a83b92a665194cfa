/*
 * Exercises the hit test on small sketches of points, segments and a circle: which object a click
 * finds, which flag bits come with it and which crossing is reported. The fixture's Hit forwards
 * to HitFindObject. A crossing is not returned but kept for HitGetIntersection, which is therefore
 * read straight after the call that found it. Where stacking order matters, the tests take
 * whichever object came out on top and derive the other from it, so they do not depend on the
 * order of creation. The last test needs no sketch and feeds number pairs straight to
 * HitPointNear.
 */
#include "core/interaction/hit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "../geometry/point_fixture.h"
#include "core/base/geom.h"
#include "core/base/text.h"
#include "core/geometry/circle.h"
#include "core/model/object_list.h"
#include "core/model/selection.h"
#include "core/text/labels.h"

namespace {

class HitTest : public PointFixture {
protected:
    SketchObject* Segment(RealPoint a, RealPoint b) { return Make(kRowSegment, {Free(a.x, a.y), Free(b.x, b.y)}); }

    static SketchObject* Hit(IntPoint p, uint8_t* flags, SketchObject** top = nullptr, bool unselectable = false)
    {
        return HitFindObject(p, top, unselectable, flags);
    }
};

TEST_F(HitTest, CrossingSegmentsGiveTheIntersectionOnlyNearTheCrossing)
{
    // The two diagonals of one square, so they cross at exactly (150, 150).
    SketchObject* a = Segment({100, 100}, {200, 200});
    SketchObject* b = Segment({100, 200}, {200, 100});
    // Starting from all bits set shows that the call writes the whole byte; a hit that only added
    // its bits would fail the exact comparison below.
    uint8_t flags = 0xFF;
    SketchObject* hit = Hit({150, 150}, &flags);
    ASSERT_TRUE(hit == a || hit == b);
    EXPECT_EQ(flags, kHitPath | kHitIntersection);
    SketchObject* first = nullptr;
    SketchObject* second = nullptr;
    int32_t row = 0;
    RealPoint at{};
    HitGetIntersection(&first, &second, &row, &at);
    EXPECT_EQ(row, 9);
    // Which segment lies on top is left open, but the crossing must name the hit object first and
    // the other one second.
    EXPECT_EQ(first, hit);
    EXPECT_EQ(second, hit == a ? b : a);
    EXPECT_NEAR(at.x, 150, 1e-9);
    EXPECT_NEAR(at.y, 150, 1e-9);

    // Four pixels off the crossing, still on both segments: the outline only.
    for (IntPoint p : {IntPoint{154, 150}, IntPoint{150, 154}, IntPoint{146, 150}}) {
        // A click at (154, 150) is 4 / sqrt(2), about 2.8 pixels, from either diagonal: close
        // enough for the outline, too far from the crossing.
        EXPECT_NE(Hit(p, &flags), nullptr);
        EXPECT_EQ(flags, kHitPath) << p.x << "," << p.y;
    }
    // Three pixels off is near enough.
    EXPECT_NE(Hit({153, 150}, &flags), nullptr);
    EXPECT_EQ(flags, kHitPath | kHitIntersection);
}

// The walk follows every change of the rings: an object taken out is never
// hit, and one relinked to its ring's head goes under the others.
TEST_F(HitTest, RingChangesShowInTheNextHit)
{
    // The segments share x from 200 to 300, so a click at 250 is on both, 120 is on the first
    // alone and 380 on the second alone.
    SketchObject* a = Segment({100, 100}, {300, 100});
    SketchObject* b = Segment({200, 100}, {400, 100});
    uint8_t flags = 0;
    SketchObject* top = Hit({250, 100}, &flags);
    ASSERT_TRUE(top == a || top == b);
    SketchObject* under = top == a ? b : a;

    ObjRelinkLayer(top);
    EXPECT_EQ(Hit({250, 100}, &flags), under);
    // Sending the second one under as well restores the first order, so the original top is hit
    // again.
    ObjRelinkLayer(under);
    EXPECT_EQ(Hit({250, 100}, &flags), top);

    ObjRemoveFromList(top);
    EXPECT_EQ(Hit({250, 100}, &flags), under);
    const IntPoint topOnly = top == a ? IntPoint{120, 100} : IntPoint{380, 100};
    EXPECT_EQ(Hit(topOnly, &flags), nullptr);
    // The top one goes back before the other is taken out, so the next hit can come only from the
    // reinserted object.
    ObjInsertInList(top, ObjUnlinked());
    ObjRemoveFromList(under);
    EXPECT_EQ(Hit({250, 100}, &flags), top);
    ObjInsertInList(under, ObjUnlinked());
    // Both are listed again, but which of them is now on top is deliberately not asserted.
    EXPECT_NE(Hit({250, 100}, &flags), nullptr);
}

TEST_F(HitTest, StraightAndCircleTakeTheNearerCrossingAndTheFirstSideOnATie)
{
    SketchObject* line = Make(kRowLine, {Free(290, 300), Free(310, 300)});
    // Radius 2 about (300, 300) puts the crossings with the horizontal line at x = 298 and x =
    // 302, both within reach of a click at the centre, so distance has to decide between them.
    SketchObject* circle = Make(kRowCircleCentrePoint, {Free(300, 300), Free(302, 300)});
    ASSERT_TRUE(line->defined && circle->defined);
    CircleParams c{};
    ASSERT_TRUE(GeomCircleParams(circle, &c));
    StraightParams l{};
    int32_t kind = 0;
    ASSERT_TRUE(GeomStraightParams(line, &l, &kind, nullptr));
    RealPoint plus{};
    RealPoint minus{};
    // Which side gives 298 and which 302 is asked of the geometry instead of assumed; side 1
    // belongs to row 11 and side -1 to row 12.
    ASSERT_TRUE(GeomIntersectLineCircle(l, kind, c, 1, &plus));
    ASSERT_TRUE(GeomIntersectLineCircle(l, kind, c, -1, &minus));
    ASSERT_NE(plus.x, minus.x);

    struct Case {
        IntPoint click;
        int32_t row;
        RealPoint expected;
    };
    // One pixel from the centre towards the wanted crossing: a click at 301 is 1 from 302 and 3
    // from 298.
    const IntPoint nearPlus = {static_cast<int16_t>(plus.x > 300 ? 301 : 299), 300};
    const IntPoint nearMinus = {static_cast<int16_t>(minus.x > 300 ? 301 : 299), 300};
    const Case cases[] = {
        {{300, 300}, 11, plus},  // equally far from both: the first side
        {nearPlus, 11, plus},
        {nearMinus, 12, minus},
    };
    for (const Case& k : cases) {
        // The circle as first argument is put second: the straight leads.
        ASSERT_TRUE(HitIntersectPaths(k.click, circle, line)) << k.click.x;
        SketchObject* first = nullptr;
        int32_t row = 0;
        RealPoint at{};
        HitGetIntersection(&first, nullptr, &row, &at);
        EXPECT_EQ(first, line);
        EXPECT_EQ(row, k.row) << k.click.x;
        EXPECT_NEAR(at.x, k.expected.x, 1e-9) << k.click.x;
    }
    // The nearest crossing, at 302, is 18 pixels away, so no intersection is reported although the
    // click is on the line.
    EXPECT_FALSE(HitIntersectPaths({320, 300}, line, circle));
}

TEST_F(HitTest, TopSelectedComesFromTheFirstHitsRingOnly)
{
    // Two points in the same place share a ring, so selecting the lower one separates the first
    // hit from the top selected object.
    SketchObject* p = Free(50, 50);
    SketchObject* q = Free(50, 50);
    uint8_t flags = 0;
    SketchObject* top = nullptr;
    SketchObject* upper = Hit({50, 50}, &flags, &top);
    ASSERT_TRUE(upper == p || upper == q);
    EXPECT_EQ(top, nullptr);  // nothing selected
    SketchObject* lower = upper == p ? q : p;
    Select({lower});
    // The walk starts after the last selected object, so the unselected one
    // is the first hit and the selected one is still reported.
    EXPECT_EQ(Hit({50, 50}, &flags, &top), upper);
    EXPECT_EQ(top, lower);
    // Without asking, the first hit returns at once.
    EXPECT_EQ(Hit({50, 50}, &flags), upper);

    // A selected segment under a point: a lower ring is never searched.
    SketchObject* segment = Segment({0, 100}, {200, 100});
    SketchObject* onIt = Free(100, 100);
    Select({segment});
    // The point is hit first and the selected segment lies in another ring, so top must come back
    // null even though the segment is under the click.
    EXPECT_EQ(Hit({100, 100}, &flags, &top), onIt);
    EXPECT_EQ(top, nullptr);
}

TEST_F(HitTest, HiddenUndefinedProvisionalAndUnselectableObjects)
{
    struct Case {
        const char* what;
        void (*spoil)(SketchObject*);
        bool hitWithUnselectable;
    };
    const Case cases[] = {
        {"hidden by the user", [](SketchObject* o) { o->visibility = kVisHiddenByUser; }, false},
        {"hidden by the program", [](SketchObject* o) { o->visibility = kVisHiddenByProgram; }, false},
        {"undefined", [](SketchObject* o) { o->defined = 0; }, false},
        {"provisional", [](SketchObject* o) { o->provisional = 1; }, false},
        {"strongly dimmed", [](SketchObject* o) { o->objFlags |= 0x04; }, false},
        {"not arrow-selectable", [](SketchObject* o) { o->selectable = 0; }, true},
    };
    for (const Case& c : cases) {
        SketchObject* p = Free(80, 80);
        uint8_t flags = 0xFF;
        // The unspoiled point must be hit first; otherwise a miss after the change would prove
        // nothing. A plain point sets no flag bits, hence 0.
        ASSERT_EQ(Hit({80, 80}, &flags), p) << c.what;
        EXPECT_EQ(flags, 0);
        c.spoil(p);
        EXPECT_EQ(Hit({80, 80}, &flags), nullptr) << c.what;
        EXPECT_EQ(flags, 0) << c.what;
        // Asking for unselectable objects lifts only the arrow-selectable condition; the other
        // five states still prevent a hit.
        EXPECT_EQ(Hit({80, 80}, &flags, nullptr, true) == p, c.hitWithUnselectable) << c.what;
        p->visibility = kVisHiddenByProgram;  // out of the way of the next case
        p->selectable = 1;
    }
}

TEST_F(HitTest, ALabelAloneGivesExactlyTheLabelFlag)
{
    TextLoadStringGlobals();
    SketchObject* p = Free(200, 200);
    LabelSetVisible(p, true, nullptr, false);
    IntRect rect{};
    ASSERT_TRUE(LabelGetRect(p, &rect));
    const IntPoint inLabel = {static_cast<int16_t>((rect.left + rect.right) / 2),
                              static_cast<int16_t>((rect.top + rect.bottom) / 2)};
    // The square around the click must miss the point's own bounds, or the hit could come from the
    // object and not from its label.
    ASSERT_FALSE(RectsOverlap(p->bounds, {static_cast<int16_t>(inLabel.x - 1), static_cast<int16_t>(inLabel.y - 1),
                                          static_cast<int16_t>(inLabel.x + 2), static_cast<int16_t>(inLabel.y + 2)}));
    uint8_t flags = 0;
    EXPECT_EQ(Hit(inLabel, &flags), p);
    EXPECT_EQ(flags, kHitLabel);
    EXPECT_EQ(HitFindLabel(inLabel), p);
    // Without a flags byte only objects count.
    EXPECT_EQ(HitFindObject(inLabel, nullptr, false, nullptr), nullptr);
    ObjSetLabelShown(p, false);
    EXPECT_EQ(Hit(inLabel, &flags), nullptr);
    EXPECT_EQ(flags, 0);
}

TEST(HitPointNearTest, TruncatesAndComparesWithoutOverflow)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        RealPoint real;
        IntPoint point;
        bool near;
    };
    // The difference has to be taken wider than 16 bits: -32768 - 32767 is -65535, which would
    // wrap to 1 and pass as near. The values 1e300 and NaN have no integer counterpart, so they
    // must be rejected before any conversion.
    const Case cases[] = {
        {{103.9, 100}, {100, 100}, true},   // truncates to 103
        {{104.0, 100}, {100, 100}, false},
        {{96.1, 96.1}, {100, 100}, false},  // 96 is 4 away
        {{-3.9, 0}, {0, 0}, true},          // toward zero: -3
        {{30003.5, -30003.5}, {30000, -30000}, true},
        {{-32768, 32767}, {32767, -32768}, false},  // the widest difference
        {{1e300, 0}, {0, 0}, false},
        {{nan, 0}, {0, 0}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HitPointNear(c.real, c.point), c.near) << c.real.x << "," << c.real.y;
}

}  // namespace
