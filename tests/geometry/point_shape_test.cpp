/*
 * Checks the point class's row of the shape table, which handles points as flat records, either
 * 8-byte images or 24-byte locus samples. Filler tests take a filler from Row(), run it on a point
 * of the current sketch and read the record it wrote. Hit and marquee tests need no sketch:
 * OwnerOf builds a bare owner, Instances holds hand-made records and Walk iterates them. The
 * owner's class decides whether the records are read as samples or as images.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/model/classes.h"
#include "core/geometry/point.h"
#include "core/geometry/shape_table.h"
#include "core/model/print_layout.h"
#include "point_fixture.h"
#include "loose_detail.h"

namespace {

template <typename T>
struct Instances {
    std::vector<T> items;
};

// Stops with 0 at the first callback that returns 0; an empty list gives 1. T must match the
// stored items, since data arrives untyped.
template <typename T>
int32_t Walk(void* data, ShapeInstanceFn callback, void* user)
{
    const auto* instances = static_cast<const Instances<T>*>(data);
    for (size_t i = 0; i < instances->items.size(); ++i)
        if (!callback(user, &instances->items[i], static_cast<int32_t>(i)))
            return 0;
    return 1;
}

CurveSample Sample(int16_t x, int16_t y, int32_t state)
{
    CurveSample s{};
    s.x = x;
    s.y = y;
    s.state = state;
    return s;
}

// A record with a zeroed class part behind it, as the store lays records out.
struct Owner {
    SketchObject object;
    alignas(8) uint8_t part[256];
};

Owner OwnerOf(int32_t objClass)
{
    Owner owner{};
    owner.object.detail = LooseDetail();
    owner.object.objClass = static_cast<int8_t>(objClass);
    return owner;
}

const ShapeRow& Row()
{
    return kShapeTable[kClassTable[kClassPoint].shape];
}

class PointShapeTest : public PointFixture {};

TEST_F(PointShapeTest, LayoutAndImageFiller)
{
    int32_t small = -1;
    int32_t size = 0;
    Row().layout(nullptr, false, &small, &size);
    EXPECT_EQ(small, 0);
    EXPECT_EQ(size, 8);
    Row().layout(nullptr, true, &small, &size);
    EXPECT_EQ(size, 24);

    int32_t extra = -1;
    ShapeFiller fill = Row().filler(nullptr, false, &extra);
    SketchObject* p = Free(10.5, -3.2);
    PointShapeInstance out[2] = {};
    // A filler returns the address just past the record it wrote. 10.5 rounds to 11 and -3.2 to
    // -3.
    EXPECT_EQ(fill(p, &out[0], nullptr), &out[1]);
    EXPECT_EQ(out[0].x, 11);
    EXPECT_EQ(out[0].y, -3);
    EXPECT_EQ(out[0].defined, 1);
    p->defined = 0;
    fill(p, &out[1], nullptr);
    EXPECT_EQ(out[1].defined, 0);
}

TEST_F(PointShapeTest, LocusFillerDropsSamplesOutOfPixelRange)
{
    int32_t extra = 0;
    ShapeFiller fill = Row().filler(nullptr, true, &extra);
    struct Case {
        RealPoint at;
        int32_t defined;
        int32_t state;
    };
    // The limit applies to the rounded pixel: 29999.4 gives 29999 and stays, while 29999.6 gives
    // 30000 and is dropped.
    const Case cases[] = {
        {{4.4, 5.6}, 1, kSampleDefined},
        {{29999.4, 0}, 1, kSampleDefined},
        {{29999.6, 0}, 1, kSampleUndefined},
        {{0, -30000.2}, 1, kSampleUndefined},
        {{1, 1}, 0, kSampleUndefined},
    };
    for (const Case& c : cases) {
        SketchObject* p = Free(c.at.x, c.at.y);
        p->defined = static_cast<uint8_t>(c.defined);
        CurveSample s{};
        const double t = 0.75;
        EXPECT_EQ(fill(p, &s, &t), &s + 1);
        EXPECT_EQ(s.t, 0.75);
        EXPECT_EQ(s.state, c.state) << c.at.x << " " << c.at.y;
        if (c.state == kSampleDefined) {
            EXPECT_EQ(s.x, GeomToPixel(c.at.x));
            EXPECT_EQ(s.y, GeomToPixel(c.at.y));
        }
    }
}

TEST_F(PointShapeTest, FillersScaleWhilePrinting)
{
    SketchObject* p = Free(10, 20);
    // The offset is added before scaling: (10 + 5) * 2 and (20 - 5) * 2 both give 30. The image
    // filler runs first, since the locus filler overwrites the position both read.
    gPrintMode = 1;
    gPrintScale = 2;
    gPrintOffset = {5, -5};
    int32_t extra = 0;
    PointShapeInstance image{};
    Row().filler(nullptr, false, &extra)(p, &image, nullptr);
    EXPECT_EQ(image.x, 30);
    EXPECT_EQ(image.y, 30);
    EXPECT_EQ(PointPosition(p).x, 10);  // the image form leaves the point alone
    CurveSample sample{};
    const double t = 0;
    Row().filler(nullptr, true, &extra)(p, &sample, &t);
    // These are globals, so they go back before anything else can draw with them.
    gPrintMode = 0;
    gPrintScale = 1;
    gPrintOffset = {0, 0};
    EXPECT_EQ(sample.x, 30);
    EXPECT_EQ(sample.y, 30);
    EXPECT_EQ(PointPosition(p).x, 30);  // the locus form moves it in place
}

TEST(PointShapeHit, ConnectedLocusIsHitAtChainStartsAndAlongJoinedSegments)
{
    Owner locus = OwnerOf(kClassCurve);
    // State 1 starts a chain, 2 joins a sample to the one before and 0 breaks the chain. The last
    // sample thus opens its own chain, and {61, 38} falls in its box around (60, 40).
    Instances<CurveSample> samples{{Sample(0, 0, 1), Sample(0, 0, 2), Sample(20, 0, 2), Sample(40, 0, 0),
                                    Sample(60, 0, 2), Sample(60, 40, 1)}};
    struct Case {
        IntPoint probe;
        bool hit;
    };
    const Case cases[] = {
        {{3, 3}, true},     // box of the chain's first sample
        {{-4, 0}, false},   // outside it; the coincident pair makes no segment
        {{10, 2}, true},    // near the joined segment, within its box grown by 2
        {{10, 3}, false},
        {{50, 0}, false},   // the chain breaks at the undefined sample
        {{60, 3}, false},   // a joined sample after a break starts nothing
        {{62, 20}, false},  // state 1 is never joined to its predecessor
        {{61, 38}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Row().hitTest(c.probe, &locus.object, Walk<CurveSample>, &samples), c.hit ? 1 : 0)
            << c.probe.x << " " << c.probe.y;
}

TEST(PointShapeHit, ImagesAreHitInTheirBoxesEdgesIncluded)
{
    Owner images = OwnerOf(kClassIteratedImage);
    Instances<PointShapeInstance> items{{{10, 10, 1}, {100, 100, 0}}};
    // The box runs from 3 pixels before the position to 4 after it: around 10, 7 and 14 hit while
    // 6 and 15 miss. An undefined image is missed even at its centre.
    const std::pair<IntPoint, bool> cases[] = {
        {{7, 7}, true}, {{14, 14}, true}, {{15, 10}, false}, {{6, 10}, false}, {{100, 100}, false},
    };
    for (const auto& [probe, hit] : cases)
        EXPECT_EQ(Row().hitTest(probe, &images.object, Walk<PointShapeInstance>, &items), hit ? 1 : 0)
            << probe.x << " " << probe.y;
}

TEST(PointShapeHit, MarqueeTakesJoinedSegmentsOrContainedImages)
{
    Owner locus = OwnerOf(kClassCurve);
    Instances<CurveSample> lone{{Sample(0, 0, 1)}};
    Instances<CurveSample> joined{{Sample(0, 0, 1), Sample(20, 0, 2)}};
    // A lone first sample is not taken even when the marquee surrounds it. The joined pair is
    // taken by a marquee that only crosses the segment and holds neither sample.
    const IntRect aroundStart = {-2, -2, 2, 2};
    const IntRect acrossSegment = {5, -5, 10, 5};
    EXPECT_EQ(Row().marqueeTest(&aroundStart, &locus.object, Walk<CurveSample>, &lone), 0);
    EXPECT_EQ(Row().marqueeTest(&acrossSegment, &locus.object, Walk<CurveSample>, &joined), 1);

    Owner images = OwnerOf(kClassIteratedImage);
    Instances<PointShapeInstance> items{{{10, 10, 1}, {50, 50, 0}}};
    const IntRect onImage = {10, 10, 12, 12};
    const IntRect onUndefined = {45, 45, 55, 55};
    EXPECT_EQ(Row().marqueeTest(&onImage, &images.object, Walk<PointShapeInstance>, &items), 1);
    EXPECT_EQ(Row().marqueeTest(&onUndefined, &images.object, Walk<PointShapeInstance>, &items), 0);
}

}  // namespace
