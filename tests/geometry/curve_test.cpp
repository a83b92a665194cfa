/*
 * Checks function plots through their whole life: creation from a function and a coordinate
 * system, sampling, stored records, use as a path, hit testing, and dragging a domain end with
 * undo. Creating a plot sets its domain and sample count, and RecomputeObject then fills the
 * samples, so a test recomputes before it reads positions. Plots made through the fixture in one
 * test share one coordinate system, with its origin at pixel (200, 200) and 20 px per unit, which
 * is where the expected pixels come from. Allocation-failure tests repeat an action, so their
 * check step has to bring the plot back to its starting state.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "core/base/memory.h"
#include "core/base/record_transfer.h"
#include "core/model/classes.h"
#include "core/geometry/curves.h"
#include "core/geometry/function_plot.h"
#include "core/model/selection.h"
#include "core/text/text_style.h"
#include "core/model/undo.h"
#include "core/text/labels.h"
#include "curve_fixture.h"
#include "fail_heap.h"
#include "core/model/constructions.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Builds the stored form field by field: the domain at bytes 0 and 8, the count at 16, then three
// 16-bit fields at 20, 22 and 24. Bytes after the flag stay zero. The count comes before the mode
// here, whereas CurveCreationRecord has the mode first, so the two layouts can't be copied onto
// each other.
std::vector<uint8_t> StoredRecord(double tMin, double tMax, int32_t count, uint16_t mode, uint16_t endKind,
                                  uint16_t filled)
{
    std::vector<uint8_t> bytes(kCurveRecordSize, 0);
    std::memcpy(&bytes[0], &tMin, 8);
    std::memcpy(&bytes[8], &tMax, 8);
    std::memcpy(&bytes[16], &count, 4);
    std::memcpy(&bytes[20], &mode, 2);
    std::memcpy(&bytes[22], &endKind, 2);
    std::memcpy(&bytes[24], &filled, 2);
    return bytes;
}

// Runs one move of a curve record between two sides. The direction follows from the arguments:
// stored to object reads a record, object to stored writes one.
StatusCode Transfer(TransferSide from, TransferSide to)
{
    TransferContext context{.operation = kTransferMove, .advance = false, .source = from, .destination = to,
                            .codes = nullptr};
    return CurveRecordIO(&context);
}

class CurveTest : public CurveFixture {};

TEST_F(CurveTest, EquationTextNamesTheAxesOrTheVariable)
{
    struct Case {
        int32_t mode;
        const char* text;
    };
    constexpr Case kCases[] = {
        {kCurveYofX, "y=f(x)"},
        {kCurveXofY, "x=f(y)"},
        {kCurveRofTheta, "r=f(theta)"},
        {kCurveThetaOfR, "theta=f(r)"},
    };
    for (const Case& c : kCases) {
        // The body is the constant 2, yet the expected text is f(x) or f(y): the equation is put
        // together from labels and the mode, not from the compiled expression.
        SketchObject* f = Function("2", c.mode);
        LabelSetUserText(f, "f", false);
        SketchObject* plot = Plot(f);
        // Labelling has to follow Plot, because the first Plot call of a test creates the system
        // whose parents are the two axes.
        LabelSetUserText(ObjParent(system, 0), "x", false);
        LabelSetUserText(ObjParent(system, 1), "y", false);
        char text[64];
        EXPECT_EQ(CurvePlotEquationText(text, 64, plot), static_cast<int32_t>(std::strlen(c.text)));
        EXPECT_STREQ(text, c.text);
    }
    // The system is shared with the plots above, so renaming its axes shows that the text is built
    // from the labels as they are at the call. In x = f(y) mode the first axis is the result and
    // the second the variable, hence u=g(v).
    LabelSetUserText(ObjParent(system, 0), "u", false);
    LabelSetUserText(ObjParent(system, 1), "v", false);
    SketchObject* g = Function("x", kCurveXofY);
    LabelSetUserText(g, "g", false);
    char text[64];
    CurvePlotEquationText(text, 64, Plot(g));
    EXPECT_STREQ(text, "u=g(v)");
    // Five bytes hold four characters and the terminator, so u=g(v) is cut to u=g( and the return
    // value is the length written, not the length needed.
    char small[5];
    EXPECT_EQ(CurvePlotEquationText(small, 5, Plot(g)), 4);
    EXPECT_STREQ(small, "u=g(");
}

TEST_F(CurveTest, SampleCountsAreClampedAndScaled)
{
    SketchObject* plot = Plot(Function("x"));
    RecomputeObject(plot, nullptr, true);
    struct Case {
        int32_t start;
        int32_t asked;
        bool scale;  // else set
        bool more;
        int32_t count;
    };
    // From 500, scaling up gives 665 (a factor of 1.33) and scaling down gives 375 (0.75). From
    // 10, three quarters is 7.5, cut to 7 and raised to 10; from 9000, the larger factor passes
    // 10000 and is held there.
    const Case cases[] = {
        {500, 5, false, false, 10},
        {500, 20000, false, false, 10000},
        {500, 10, false, false, 10},
        {500, 777, false, false, 777},
        {500, 0, true, true, 665},
        {500, 0, true, false, 375},
        {10, 0, true, false, 10},  // 7 is raised to the least count
        {9000, 0, true, true, 10000},
    };
    for (const Case& c : cases) {
        // Each case first sets its own starting count, so the result doesn't depend on the case
        // before. Setting the count a plot already has also returns 1, as in the first round.
        ASSERT_EQ(CurveSetSampleCount(plot, c.start), 1);
        const int32_t done = c.scale ? CurveScaleSampleCount(plot, c.more) : CurveSetSampleCount(plot, c.asked);
        EXPECT_EQ(done, 1);
        EXPECT_EQ(CurveData(plot)->count, c.count) << c.start << " " << c.asked;
        EXPECT_EQ(CurveSampleCount(plot), c.count);
        // The new samples are computed: the last one is at t-max.
        EXPECT_DOUBLE_EQ(CurvePointSample(plot, c.count - 1)->t, 10);
    }
}

TEST_F(CurveTest, ResampleKeepsTheCountWhenMemoryRunsOut)
{
    SketchObject* plot = Plot(Function("x"));
    RecomputeObject(plot, nullptr, true);
    // The count and the sample block must change together: after a failed allocation the plot
    // still has 500 samples with the last at t = 10, otherwise it has 2000.
    RunWithAllocFailures([&] { CurveSetSampleCount(plot, 2000); },
                         [&](bool fired) {
                             const int32_t count = CurveData(plot)->count;
                             EXPECT_EQ(count, fired ? 500 : 2000);
                             EXPECT_EQ(CurvePointSample(plot, count - 1)->t, 10);
                             // Goes back to 500 so that the next round has to grow the block again
                             // and meets the same starting count.
                             CurveSetSampleCount(plot, 500);
                         });
}

TEST_F(CurveTest, PlotWithoutViewGetsDefaultDomainThenTenEachSide)
{
    gFakePlatform.hasView = false;
    SketchObject* f = Function("x ^ 2");
    SketchObject* plot = Plot(f);
    const CurveClassData* c = CurveData(plot);
    // Before its first recompute the new plot holds a reversed domain, 10 to -10; the recompute
    // below turns it into -10 to 10. Code that reads the domain of a fresh plot must expect tMin
    // above tMax.
    EXPECT_EQ(c->tMin, 10);
    EXPECT_EQ(c->tMax, -10);
    EXPECT_EQ(c->endKind, kPathNoEnd);
    EXPECT_EQ(c->count, 500);
    EXPECT_EQ(c->tracedClass, kClassPoint);
    EXPECT_EQ(plot->color, sketch->prefs.colors[4]);
    RecomputeObject(plot, nullptr, true);
    EXPECT_EQ(c->tMin, -10);
    EXPECT_EQ(c->tMax, 10);
    EXPECT_EQ(Variable(f), 10);  // the variable is left at t-max
    EXPECT_TRUE(plot->defined);

    // A polar plot gets its full turn, 0 to 2 pi, at creation, with no recompute needed.
    SketchObject* polar = Plot(Function("2", kCurveRofTheta));
    EXPECT_EQ(CurveData(polar)->tMin, 0);
    EXPECT_EQ(CurveData(polar)->tMax, 6.283185307179586);
}

TEST_F(CurveTest, DefaultDomainFollowsTheWindow)
{
    gFakePlatform.hasView = true;
    gFakePlatform.viewRect = {.left = 0, .top = 40, .right = 400, .bottom = 300};
    struct Case {
        int32_t mode;
        double tMin;
        double tMax;
    };
    // The domain comes from the window edges in units of the system. For x = f(y) it runs from the
    // top edge to the bottom one, and as y grows upwards tMin (8) is larger than tMax (-5).
    const Case cases[] = {
        {kCurveYofX, -10, 10},   // (0 - 200) / 20 .. (400 - 200) / 20
        {kCurveXofY, 8, -5},     // (200 - 40) / 20 .. (200 - 300) / 20
        {kCurveThetaOfR, 0, 10},
    };
    for (const Case& c : cases) {
        SketchObject* plot = Plot(Function("x", c.mode));
        EXPECT_EQ(CurveData(plot)->tMin, c.tMin) << c.mode;
        EXPECT_EQ(CurveData(plot)->tMax, c.tMax) << c.mode;
        EXPECT_EQ(CurveData(plot)->mode, c.mode);
    }
    gFakePlatform.hasView = false;
}

TEST_F(CurveTest, PlotSamplesSitOnTheGraphAndJoin)
{
    SketchObject* plot = Plot(Function("x / 2"));
    RecomputeObject(plot, nullptr, true);
    const std::vector<CurveSample> samples = Samples(plot);
    ASSERT_EQ(samples.size(), 500u);
    for (size_t i = 0; i < samples.size(); ++i) {
        // 500 samples make 499 even steps over 20 units. The first is at pixel (0, 300) and the
        // last at (400, 100), since y = x / 2 rises 10 px for each 20 px across.
        const double x = -10 + 20.0 * static_cast<double>(i) / 499;
        EXPECT_NEAR(samples[i].t, x, 1e-9);
        EXPECT_EQ(samples[i].x, GeomToPixel(200 + 20 * x));
        EXPECT_EQ(samples[i].y, GeomToPixel(200 - 10 * x));
        // The first sample has nothing before it to join, so it is defined but not joined; each
        // later one continues the run.
        EXPECT_EQ(samples[i].state, i == 0 ? kSampleDefined : kSampleJoined) << i;
    }
    // Both ends are arrows (end kind 3) pointing outwards.
    const CurveClassData* c = CurveData(plot);
    EXPECT_EQ(c->startMarker, kMarkerArrow);
    EXPECT_EQ(c->endMarker, kMarkerArrow);
    // The graph goes 20 px right and 10 px up per unit, so the cosine is 20 / sqrt(500) = 2 /
    // sqrt(5). The start arrow points the other way, which flips the sign.
    EXPECT_NEAR(std::cos(c->endDirection), 2 / std::sqrt(5.0), 1e-6);
    EXPECT_NEAR(std::cos(c->startDirection), -2 / std::sqrt(5.0), 1e-6);
    // Bounds: the samples, one past right and bottom, grown by 5, plus the end arrow.
    EXPECT_EQ(plot->bounds.left, 0 - 5);
    EXPECT_EQ(plot->bounds.top, 100 - 5);
    // The last sample at 400 gives 401 one past the edge, 406 after growing by 5, and 414 with the
    // 8 px the arrow reaches beyond the sample. The top has no such addition: 100 - 5 = 95.
    EXPECT_EQ(plot->bounds.right, 400 + 8 + 1 + 5);
    EXPECT_TRUE(SameRect(plot->bounds, CurveData(plot)->outerBox));
}

TEST_F(CurveTest, PoleIsRefinedAndNotJoinedAcross)
{
    SketchObject* plot = Plot(Function("1 / x"));
    // Sample i lies at -10 + 20 * i / 99, so t = 0 would need i = 49.5. The even spacing puts
    // samples 49 and 50 at about -0.101 and 0.101, one on each side of the pole.
    CurveSetSampleCount(plot, 100);  // even: no sample at x = 0
    RecomputeObject(plot, nullptr, true);
    const std::vector<CurveSample> s = Samples(plot);
    size_t right = 0;
    while (right < s.size() && s[right].t < 0)
        ++right;
    // The checks below index the neighbours on both sides of the pole, so the search must have
    // stopped inside the samples.
    ASSERT_TRUE(right > 0 && right < s.size());
    EXPECT_EQ(s[right].state, kSampleDefined);  // starts a new run
    EXPECT_EQ(s[right + 1].state, kSampleJoined);
    EXPECT_EQ(s[right - 1].state, kSampleJoined);
    // The samples next to the pole have gone far out: 100 px or more from their neighbours.
    EXPECT_GE(std::abs(s[right - 1].y - s[right - 2].y), 100);
    EXPECT_GE(std::abs(s[right].y - s[right + 1].y), 100);
}

TEST_F(CurveTest, FirstDefinedSampleIsMovedToTheDomainEdge)
{
    // Evenly spaced, the first sample with x at or above 0 is number 250, at t = 0.02, where the
    // graph is already 2.8 px above the axis. The plot has to move that sample back towards the
    // edge of the domain, or the curve would start visibly short of the origin.
    SketchObject* plot = Plot(Function("sqrt( x )"));
    RecomputeObject(plot, nullptr, true);
    const std::vector<CurveSample> s = Samples(plot);
    size_t first = 0;
    while (first < s.size() && s[first].state == kSampleUndefined)
        ++first;
    ASSERT_GT(first, 200u);
    EXPECT_GE(s[first].t, 0);
    // The height in pixels at the moved sample: it must lie within about a hundredth of a pixel of
    // the true edge, which means t below roughly 3e-7.
    EXPECT_LT(20 * std::sqrt(s[first].t), 0.011);
    EXPECT_EQ(s[first].x, 200);
    EXPECT_EQ(s[first].y, 200);
    EXPECT_EQ(s[first].state, kSampleDefined);
    EXPECT_EQ(CurveData(plot)->startMarker, kMarkerNone);  // the first sample is undefined
    EXPECT_EQ(CurveData(plot)->endMarker, kMarkerArrow);
}

TEST_F(CurveTest, SamplesOutsideTheSixteenBitRangeAreUndefined)
{
    struct Case {
        RealPoint at;
        int32_t state;
        int16_t x;
        int16_t y;
    };
    // Two limits apply. A position inside the 16-bit range but beyond 30000 is pulled in to 30000
    // and stays defined, while one at 32767 or further, infinite or NaN makes the sample
    // undefined. The zeros given for undefined cases are fillers and aren't compared.
    const Case cases[] = {
        {{31000, 5}, kSampleDefined, 30000, 5},
        {{-31000.4, -0.5}, kSampleDefined, -30000, 0},
        {{32766.9, 0}, kSampleDefined, 30000, 0},
        {{32767, 0}, kSampleUndefined, 0, 0},
        {{0, -32768.5}, kSampleUndefined, 0, 0},
        {{kNaN, 0}, kSampleUndefined, 0, 0},
        {{0, kInf}, kSampleUndefined, 0, 0},
        {{-kInf, kNaN}, kSampleUndefined, 0, 0},
    };
    for (const Case& c : cases) {
        CurveSample s{};
        IntRect bounds = kRectEmpty;
        CurveSetSamplePixel(&s, c.at, &bounds);
        EXPECT_EQ(s.state, c.state) << c.at.x << ", " << c.at.y;
        if (c.state == kSampleUndefined) {
            // An undefined sample must not widen the bounds, or one stray value would stretch the
            // box of the whole curve.
            EXPECT_TRUE(RectIsEmpty(bounds));
            continue;
        }
        EXPECT_EQ(s.x, c.x);
        EXPECT_EQ(s.y, c.y);
    }
    // Through a plot: 1550 units up on a y unit of -20 is y = 31000.
    SketchObject* cs = CoordSystem({0, 0}, 20, -20);
    SketchObject* high = CreateFromRow(kRowFunctionPlot, Handles({Function("x * 0 + 1550"), cs}));
    // 1700 units at 20 px each is y = 34000, past the 16-bit range for every x, so the plot has no
    // defined sample and is itself undefined.
    SketchObject* higher = CreateFromRow(kRowFunctionPlot, Handles({Function("x * 0 + 1700"), cs}));
    RecomputeObject(high, nullptr, true);
    RecomputeObject(higher, nullptr, true);
    EXPECT_EQ(CurvePointSample(high, 7)->y, 30000);
    EXPECT_EQ(CurvePointSample(high, 7)->state, kSampleJoined);
    EXPECT_FALSE(higher->defined);
}

TEST_F(CurveTest, TurnSharpIsExactOnLargeSteps)
{
    struct Case {
        int64_t a, b, c, d;
        int32_t sharp;
    };
    // The arguments are two steps, (a, b) and then (c, d). The limit angle lies between 45
    // degrees, which passes, and atan(1.7), about 59.5 degrees, which is sharp. With steps of
    // 60000 the products reach 3.6e9, more than a signed 32-bit integer holds, hence the 64-bit
    // arguments.
    const Case cases[] = {
        {10, 0, 10, 0, 0},
        {10, 0, 101, 0, 1},        // more than ten times the step
        {0, 0, 1, 1, 1},           // no previous step
        {10, 0, -10, 0, 1},        // backwards
        {10, 0, 10, 10, 0},        // 45 degrees
        {10, 0, 10, 17, 1},        // about 60 degrees
        {30000, 30000, 30000, 30000, 0},
        {60000, -60000, 60000, -59000, 0},  // products pass 32 bits
        {60000, 60000, -60000, 60000, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CurveTurnSharp(c.a, c.b, c.c, c.d), c.sharp) << c.a << " " << c.b << " " << c.c << " " << c.d;
}

TEST_F(CurveTest, RecordsReadBackByteExact)
{
    SketchObject* plot = Plot(Function("x"));
    const std::vector<std::vector<uint8_t>> records = {
        StoredRecord(-3.5, 7.25, 300, kCurveYofX, kPathNoEnd, 0),
        StoredRecord(0, 6.283185307179586, 10000, kCurveRofTheta, kPathClosed, 1),
        StoredRecord(0, 1, 10, kCurveLocus, kPathOneEnd, 0),
        StoredRecord(-1e300, 2, 64, kCurveThetaOfR, kPathTwoEnds, 1),
    };
    for (std::vector<uint8_t> bytes : records) {
        ASSERT_EQ(Transfer(StoredSide(bytes), ObjectSide(plot)), kStatusOk);
        EXPECT_EQ(CurveSampleCount(plot), CurveData(plot)->count);
        // Filled with 0xEE so that a byte the writer skips shows up in the comparison, the zero
        // bytes after the last field included.
        std::vector<uint8_t> back(kCurveRecordSize, 0xEE);
        ASSERT_EQ(Transfer(ObjectSide(plot), StoredSide(back)), kStatusOk);
        EXPECT_EQ(back, bytes);
        // A native image holds the memory order: the creation record.
        std::vector<uint8_t> image(kCurveRecordSize);
        ASSERT_EQ(Transfer(StoredSide(bytes), BytesSide(kTransferImage, image)), kStatusOk);
        CurveCreationRecord r;
        // Copying out of the image checks the field order of the creation record: a transfer that
        // kept the stored order would swap the places of mode and count.
        std::memcpy(&r, image.data(), sizeof r);
        EXPECT_EQ(r.count, CurveData(plot)->count);
        EXPECT_EQ(r.mode, CurveData(plot)->mode);
        EXPECT_EQ(r.endKind, CurveData(plot)->endKind);
    }
    // The filled flag is read as 0 or 1; mode 5 of the older format as 4.
    std::vector<uint8_t> filled = StoredRecord(0, 1, 20, kCurveLocus, kPathTwoEnds, 7);
    ASSERT_EQ(Transfer(StoredSide(filled), ObjectSide(plot)), kStatusOk);
    EXPECT_EQ(CurveData(plot)->filled, 1);
    std::vector<uint8_t> older = StoredRecord(0, 1, 20, kCurveLocus + 1, kPathTwoEnds, 0);
    TransferSide olderSide = StoredSide(older);
    // Option 1 on the source side marks the older format. The same mode value 5 is refused without
    // it, as the damaged records show.
    olderSide.option = 1;
    ASSERT_EQ(Transfer(olderSide, ObjectSide(plot)), kStatusOk);
    EXPECT_EQ(CurveData(plot)->mode, kCurveLocus);
}

TEST_F(CurveTest, DamagedRecordsAreRefusedAndChangeNothing)
{
    SketchObject* plot = Plot(Function("x"));
    std::vector<uint8_t> good = StoredRecord(-2, 2, 40, kCurveYofX, kPathNoEnd, 0);
    // Gives the plot a known, valid content first, so that a refused record has something to
    // disturb.
    ASSERT_EQ(Transfer(StoredSide(good), ObjectSide(plot)), kStatusOk);
    struct Case {
        std::vector<uint8_t> bytes;
        StatusCode status;
    };
    std::vector<uint8_t> shortRecord = good;
    shortRecord.resize(31);
    std::vector<uint8_t> longRecord = good;
    longRecord.push_back(0);
    longRecord.push_back(0);
    const Case cases[] = {
        {shortRecord, kStatusMalformed},
        {{}, kStatusMalformed},
        {StoredRecord(0, 1, 40, 5, kPathNoEnd, 0), kStatusMalformed},  // mode 5 only in the older format
        {StoredRecord(0, 1, 40, 0xFFFF, kPathNoEnd, 0), kStatusMalformed},
        {StoredRecord(0, 1, 40, kCurveYofX, 4, 0), kStatusMalformed},
        {StoredRecord(0, 1, 0, kCurveYofX, kPathNoEnd, 0), kStatusMalformed},
        {StoredRecord(0, 1, -5, kCurveYofX, kPathNoEnd, 0), kStatusMalformed},
        {longRecord, kStatusLong},
    };
    for (Case c : cases) {
        // Copied before each transfer, so that the comparison covers the whole class data: a
        // record refused at a late field must not have stored the earlier ones.
        const CurveClassData before = *CurveData(plot);
        const StatusCode status = Transfer(StoredSide(c.bytes), ObjectSide(plot));
        EXPECT_EQ(status, c.status) << c.bytes.size();
        if (StatusIsFailure(status)) {
            EXPECT_EQ(std::memcmp(&before, CurveData(plot), sizeof before), 0);
        }
    }
    // Sample counts out of 10..maximum are brought into it.
    std::vector<uint8_t> few = StoredRecord(0, 1, 3, kCurveYofX, kPathNoEnd, 0);
    std::vector<uint8_t> many = StoredRecord(0, 1, 1 << 30, kCurveYofX, kPathNoEnd, 0);
    ASSERT_EQ(Transfer(StoredSide(few), ObjectSide(plot)), kStatusOk);
    EXPECT_EQ(CurveData(plot)->count, 10);
    ASSERT_EQ(Transfer(StoredSide(many), ObjectSide(plot)), kStatusOk);
    EXPECT_EQ(CurveData(plot)->count, 10000);
    // Reading a record makes room for the samples but doesn't compute them; they stay undefined
    // until the plot is recomputed.
    EXPECT_EQ(CurvePointSample(plot, 9999)->state, kSampleUndefined);
}

TEST_F(CurveTest, ReadingACountUnderAllocationFailures)
{
    SketchObject* plot = Plot(Function("x"));
    std::vector<uint8_t> bytes = StoredRecord(-1, 1, 4000, kCurveYofX, kPathNoEnd, 0);
    RunWithAllocFailures(
        [&] {
            const StatusCode status = Transfer(StoredSide(bytes), ObjectSide(plot));
            EXPECT_TRUE(status == kStatusOk || status == kStatusNoMemory);
        },
        [&](bool) {
            const int32_t count = CurveData(plot)->count;
            // Either the old count or the new one is acceptable, but it has to match the block
            // that is really there.
            EXPECT_TRUE(count == 500 || count == 4000);
            // Reads a byte near the end of the last sample, so a count larger than its block shows
            // up under a memory checker. The volatile keeps the unused read from being dropped.
            volatile uint8_t last = *(static_cast<uint8_t*>(CurveSampleAt(plot, count - 1)) + 23);
            (void)last;
            CurveSetSampleCount(plot, 500);
        });
}

TEST_F(CurveTest, CreationUnderAllocationFailures)
{
    // The parents are made outside the failing action, so the failures fall on creating,
    // recomputing and deleting the plot.
    SketchObject* f = Function("x");
    SketchObject* cs = CoordSystem({200, 200}, 20, 20);
    CurveCreationRecord record = {.tMin = -1, .tMax = 1, .mode = 0, .count = 50, .endKind = 1, .filled = 0};
    RunWithAllocFailures(
        [&] {
            SketchObject* plot = CreateFromRow(kRowFunctionPlot, Handles({f, cs}), &record);
            // A failed creation may give null, but a plot that does come back must carry the full
            // content of the record. It is deleted in the same round, so that plots don't pile up
            // on the parents.
            if (plot) {
                EXPECT_EQ(CurveData(plot)->count, 50);
                EXPECT_EQ(CurveData(plot)->tMin, -1);
                RecomputeObject(plot, nullptr, true);
                DeleteObject(plot, true, true);
            }
        },
        [&](bool) {});
}

TEST_F(CurveTest, PlotIsAPath)
{
    SketchObject* plot = Plot(Function("x / 2"));
    RecomputeObject(plot, nullptr, true);
    const PathInterface* row = PathInterfaceOf(plot->kind);
    ASSERT_EQ(row, &kPathTable[kPathCurve]);
    EXPECT_EQ(row->endKind(plot), kPathTwoEnds);  // although its end kind is 3
    struct Case {
        double s;
        RealPoint at;
    };
    // The path parameter s runs 0 to 1 over the domain, so t = -10 + 20 * s. For s = 0.75, t is 5
    // and y is 2.5, which is pixel (300, 150).
    const Case cases[] = {{0, {0, 300}}, {0.5, {200, 200}}, {0.75, {300, 150}}, {1, {400, 100}}};
    for (const Case& c : cases) {
        RealPoint p;
        int32_t defined = 0;
        row->pointAt(plot, c.s, &p, &defined);
        EXPECT_TRUE(defined);
        EXPECT_NEAR(p.x, c.at.x, 1e-9);
        EXPECT_NEAR(p.y, c.at.y, 1e-9);
        RealPoint nearest;
        double t = -1;
        PathParam param{};
        // The offset (2, 4) is at right angles to the graph's direction (2, -1), so the nearest
        // point is the one just evaluated and the same s must come back.
        row->nearestParam(plot, {c.at.x + 2, c.at.y + 4}, &nearest, &t, &param);
        EXPECT_NEAR(t, c.s, 0.005) << c.s;  // samples are whole pixels
        EXPECT_EQ(param.t, t);
    }
    // Length over whole-pixel samples: 20 units across and 10 up.
    CurveSetSampleCount(plot, 21);
    const double whole[2] = {0, 1};
    EXPECT_NEAR(row->intervalLength(plot, whole), std::hypot(400.0, 200.0), 1.0);
    const double half[2] = {0.5, 1};
    EXPECT_NEAR(row->intervalLength(plot, half), std::hypot(200.0, 100.0), 1.0);
    double interval[2];
    double length = 0;
    int32_t forward = 0;
    // Going from 1 to 0.5 is backwards, which the flag reports; the length itself stays positive,
    // about 223.6 px.
    row->distance(plot, 1, 0.5, interval, &length, &forward);
    EXPECT_FALSE(forward);
    EXPECT_NEAR(length, std::hypot(200.0, 100.0), 1.0);
    // Sampling hands out the positions at even steps of s.
    std::vector<RealPoint> sampled;
    row->sample(plot, 5, whole,
                [](void* user, double, RealPoint p, int32_t) {
                    static_cast<std::vector<RealPoint>*>(user)->push_back(p);
                },
                &sampled);
    ASSERT_EQ(sampled.size(), 5u);
    EXPECT_NEAR(sampled[1].x, 100, 1e-9);
    EXPECT_NEAR(sampled[4].y, 100, 1e-9);
}

TEST_F(CurveTest, DomainEndsAreFoundAtTheirArrows)
{
    SketchObject* plot = Plot(Function("x / 2"));
    RecomputeObject(plot, nullptr, true);
    struct Case {
        IntPoint at;
        int32_t end;
    };
    // The ends are the samples (0, 300) and (400, 100).
    const Case cases[] = {{{0, 300}, 1}, {{4, 296}, 1}, {{5, 300}, 0}, {{396, 104}, 2}, {{400, 95}, 0},
                          {{200, 200}, 0}};
    for (const Case& c : cases) {
        CurveSample* found = nullptr;
        EXPECT_EQ(PlotDomainHitEnd(plot, c.at, &found), c.end) << c.at.x << ", " << c.at.y;
        if (c.end) {
            EXPECT_EQ(found, CurvePointSample(plot, c.end == 1 ? 0 : 499));
        }
    }
    // A start without an arrow is no domain end.
    CurveData(plot)->startMarker = kMarkerEnd;
    EXPECT_EQ(PlotDomainHitEnd(plot, {0, 300}, nullptr), 0);
}

TEST_F(CurveTest, HitAndMarqueeFollowTheSegments)
{
    SketchObject* plot = Plot(Function("x / 2"));
    RecomputeObject(plot, nullptr, true);
    struct Case {
        IntPoint at;
        int32_t hit;
    };
    // (301, 152) is about 2.2 px from the line and hits; (300, 160) is about 8.9 px away and
    // misses. (450, 75) lies exactly on the line extended, but beyond the last sample at (400,
    // 100), so it misses too.
    const Case cases[] = {{{300, 150}, 1}, {{301, 152}, 1}, {{300, 160}, 0}, {{200, 200}, 1}, {{450, 75}, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(CurveHit(plot, c.at), c.hit) << c.at.x << ", " << c.at.y;
    IntRect crossing = {.left = 290, .top = 140, .right = 310, .bottom = 160};
    IntRect aside = {.left = 290, .top = 190, .right = 310, .bottom = 210};
    EXPECT_EQ(CurveMarquee(plot, &crossing), 1);
    EXPECT_EQ(CurveMarquee(plot, &aside), 0);
    // Drawn as separate points, only the sample boxes count.
    CurveData(plot)->filled = 1;
    EXPECT_TRUE(CurveDrawsAsPoints(plot));
    EXPECT_EQ(CurveHit(plot, {300, 150}), 1);
    EXPECT_EQ(CurveHit(plot, {200, 208}), 0);
}

}  // namespace

TEST_F(CurveTest, ColouringAPlotWithRememberedColoursUpdatesEntryFour)
{
    SketchObject* plot = Plot(Function("x"));
    ASSERT_NE(plot, nullptr);
    SelAdd(plot);
    sketch->prefs.autoUpdateColors = 1;
    // Entry 5 is kept to show that colouring a plot changes entry 4, the one new plots take their
    // colour from, and leaves its neighbour alone.
    const int32_t curves = sketch->prefs.colors[5];
    SelSetColor(0x000000FF, false);
    EXPECT_EQ(plot->color, 0x000000FF);
    EXPECT_EQ(sketch->prefs.colors[4], 0x000000FF);
    EXPECT_EQ(sketch->prefs.colors[5], curves);
    sketch->prefs.autoUpdateColors = 0;
    // With the setting off the colour is still applied but no longer remembered, so entry 4 keeps
    // the value from the first call.
    SelSetColor(0x0000FF00, false);
    EXPECT_EQ(sketch->prefs.colors[4], 0x000000FF);
}

namespace {

// ---- Domain drag and its undo item

class PlotDomainTest : public CurveFixture {
public:

    void SetUp() override
    {
        CurveFixture::SetUp();
        // The drags and replays in this suite go through the undo list, so the plot items are
        // installed before a test body starts.
        PlotInstallUndoItems();
    }

    void TearDown() override
    {
        // An ASSERT leaves a test body early, possibly in the middle of a drag. Ending the drag
        // before the base class tears down keeps it from outliving its plot; with no drag running
        // the call does nothing.
        PlotDomainDragEnd();
        CurveFixture::TearDown();
    }

    // y = x/2 on [-10, 10]: the ends are the samples (0, 300) and (400, 100),
    // and t grows by 1 every sqrt(500) px along the graph.
    SketchObject* HalfPlot(int32_t endKind = kPathNoEnd)
    {
        SketchObject* plot = Plot(Function("x / 2"));
        // Set before the recompute, so that the samples and markers are worked out with the end
        // kind the test asks for.
        CurveData(plot)->endKind = endKind;
        RecomputeObject(plot, nullptr, true);
        return plot;
    }

    static void ExpectDomain(const SketchObject* plot, double tMin, double tMax)
    {
        EXPECT_NEAR(CurveData(plot)->tMin, tMin, 1e-9);
        EXPECT_NEAR(CurveData(plot)->tMax, tMax, 1e-9);
    }
};

TEST_F(PlotDomainTest, DraggingAnEndMovesItAlongTheGraph)
{
    struct Case {
        IntPoint grab;
        IntPoint to;
        int32_t endKind;
        double tMin;
        double tMax;
    };
    // The change in t is the pixel distance from the end's sample to the pointer, divided by
    // sqrt(500), with the sign of the movement along the graph. From (400, 100) to (420, 90) is
    // 22.36 px, so t grows by 1. The third case grabs at (401, 99) but expects 20 px, the distance
    // from (400, 100), so the grab point itself doesn't count. In the sixth, 559 px is 25 units,
    // taking the start from -10 to 15, past the end at 10.
    const Case cases[] = {
        {{400, 100}, {420, 90}, kPathNoEnd, -10, 11},    // outwards along the graph
        {{400, 100}, {380, 110}, kPathNoEnd, -10, 9},    // inwards
        {{401, 99}, {400, 80}, kPathNoEnd, -10, 10 + 20 / std::sqrt(500.0)},  // across: by distance, sign along
        {{0, 300}, {20, 290}, kPathNoEnd, -9, 10},       // the start grows with t
        {{0, 300}, {-40, 320}, kPathNoEnd, -12, 10},
        {{0, 300}, {500, 50}, kPathNoEnd, 10, 15},       // past the end: the ends exchange
        {{0, 300}, {500, 50}, kPathOneEnd, 10, 10},      // one-ended: the start stops at the end
        {{400, 100}, {0, 300}, kPathOneEnd, -10, -10},
    };
    for (const Case& c : cases) {
        SketchObject* plot = HalfPlot(c.endKind);
        ASSERT_EQ(PlotDomainDragBegin(plot, c.grab), 1) << c.to.x << ", " << c.to.y;
        PlotDomainDragMove({static_cast<int16_t>(c.to.x + 3), c.to.y});  // each move starts from the saved domain
        PlotDomainDragMove(c.to);
        PlotDomainDragEnd();
        ExpectDomain(plot, c.tMin, c.tMax);
    }
}

TEST_F(PlotDomainTest, DragRecomputesThePlotAndItsDependents)
{
    SketchObject* plot = HalfPlot();
    // The point sits at s = 1, the end of the path, so it has to travel with the end when the
    // domain grows.
    SketchObject* onEnd = Make(kRowPointOnPath, {plot}, Reals({1}));
    ASSERT_NEAR(PointPosition(onEnd).x, 400, 1e-9);
    ASSERT_EQ(PlotDomainDragBegin(plot, {400, 100}), 1);
    PlotDomainDragMove({420, 90});
    const CurveSample last = *CurvePointSample(plot, CurveData(plot)->count - 1);
    EXPECT_EQ(last.x, 420);
    EXPECT_EQ(last.y, 90);
    EXPECT_NEAR(PointPosition(onEnd).x, 420, 1e-9);
    EXPECT_NEAR(PointPosition(onEnd).y, 90, 1e-9);
    // A move with no displacement is ignored; it doesn't restore the saved domain. The result of
    // the move before it stays, which is why the final domain still ends at 11.
    PlotDomainDragMove({400, 100});  // back where it started: nothing moves
    EXPECT_NEAR(PointPosition(onEnd).x, 420, 1e-9);
    PlotDomainDragEnd();
    PlotDomainDragMove({380, 110});  // no drag any more
    ExpectDomain(plot, -10, 11);
}

TEST_F(PlotDomainTest, DragIsOneUndoStep)
{
    SketchObject* plot = HalfPlot();
    SketchObject* onEnd = Make(kRowPointOnPath, {plot}, Reals({1}));
    ASSERT_EQ(PlotDomainDragBegin(plot, {0, 300}), 1);
    PlotDomainDragMove({20, 290});
    PlotDomainDragMove({40, 280});
    PlotDomainDragEnd();
    // The second move ends at (40, 280), 44.7 px from the start, which is 2 units: -10 becomes -8.
    ExpectDomain(plot, -8, 10);
    // Two rounds, because undo and redo swap the domain with the one in the item: a swap that lost
    // a value would show in the second round.
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(UndoReplay(true), kStatusOk);
        ExpectDomain(plot, -10, 10);
        EXPECT_EQ(CurvePointSample(plot, 0)->x, 0);
        EXPECT_NEAR(PointPosition(onEnd).x, 400, 1e-9);
        ASSERT_EQ(UndoReplay(false), kStatusOk);
        ExpectDomain(plot, -8, 10);
        EXPECT_EQ(CurvePointSample(plot, 0)->x, 40);
    }
    // The loop ends on a redo, so nothing is left to redo and the replay reports an error.
    EXPECT_EQ(UndoReplay(false), kStatusInternal);
}

TEST_F(PlotDomainTest, NoDragAwayFromTheArrows)
{
    SketchObject* plot = HalfPlot();
    EXPECT_EQ(PlotDomainDragBegin(plot, {200, 200}), 0);
    CurveData(plot)->endMarker = kMarkerEnd;
    EXPECT_EQ(PlotDomainDragBegin(plot, {400, 100}), 0);
    // After a refused start there is no drag, so this move must change neither the domain nor the
    // undo list.
    PlotDomainDragMove({420, 90});
    ExpectDomain(plot, -10, 10);
    EXPECT_EQ(sketch->undoNewest, nullptr);
}

TEST_F(PlotDomainTest, DragBeginUnderAllocationFailures)
{
    SketchObject* plot = HalfPlot();
    RunWithAllocFailures(
        [&] {
            if (PlotDomainDragBegin(plot, {400, 100}))
                PlotDomainDragMove({420, 90});
            PlotDomainDragEnd();
        },
        [&](bool) {
            // The undo record tells which way the round went: with one, the domain was moved to 11
            // and can be taken back; without one, the plot must be untouched. A moved domain with
            // no record would fail the check below.
            if (sketch->undoNewest) {
                ExpectDomain(plot, -10, 11);
                ASSERT_EQ(UndoReplay(true), kStatusOk);
                // Drops the redo record left by the undo, so that the next round starts from an
                // empty list.
                UndoDiscardRedo(sketch, nullptr);
            }
            ExpectDomain(plot, -10, 10);
            EXPECT_EQ(sketch->undoNewest, nullptr);
        });
}

TEST_F(PlotDomainTest, CollectedDomainsAreTheDefaultsForTheNewMode)
{
    gFakePlatform.hasView = false;
    SketchObject* f = Function("x / 2");
    SketchObject* plots[] = {Plot(f), Plot(f)};
    for (SketchObject* plot : plots)
        RecomputeObject(plot, nullptr, true);
    Make(kRowPointOnPath, {plots[0]}, Reals({0.5}));  // a child of a plot, not of the function
    EXPECT_EQ(PlotCollectDomains(Function("x"), nullptr, nullptr, kCurveYofX), 0);
    uint32_t bytes = 0;
    // The first pass has no cursor and just counts the plots and the bytes they need; the second
    // writes the items into a record of that size. Both passes must agree on the count, or the
    // record would be too small or left partly unfilled.
    ASSERT_EQ(PlotCollectDomains(f, &bytes, nullptr, kCurveRofTheta), 2);
    EXPECT_EQ(bytes, 2 * sizeof(PlotDomainUndoData));

    uint32_t* cursor = nullptr;
    UndoRecord* record =
        UndoBegin({.verb = kUndoVerbOwnName, .name = kUndoNameNone, .hidden = 0, .text = nullptr}, 2, bytes, &cursor);
    ASSERT_NE(record, nullptr);
    ASSERT_EQ(PlotCollectDomains(f, nullptr, &cursor, kCurveRofTheta), 2);
    for (SketchObject* plot : plots) {
        ExpectDomain(plot, -10, 10);  // the plots keep theirs until the step is done
        EXPECT_EQ(CurveData(plot)->mode, kCurveYofX);
    }
    // The cursor has to stop exactly on the end word, which shows that the items filled the space
    // reserved for them.
    EXPECT_EQ(*cursor, kUndoEndWord);
    // Committing with true carries out the step: the collected polar domains, 0 to 2 pi, go into
    // the plots and the old ones into the record, ready for the undo below.
    ASSERT_EQ(UndoCommit(record, true), kStatusOk);
    for (SketchObject* plot : plots)
        ExpectDomain(plot, 0, 6.283185307179586);
    ASSERT_EQ(UndoReplay(true), kStatusOk);
    for (SketchObject* plot : plots)
        ExpectDomain(plot, -10, 10);
}

TEST_F(PlotDomainTest, DamagedItemsAreRefused)
{
    SketchObject* plot = HalfPlot();
    // The domain 1 to 2 differs from the plot's own, so an item wrongly accepted would show in the
    // last check.
    PlotDomainUndoData data = {.curve = plot->handle, .zero = 0, .tMin = 1, .tMax = 2};
    const UndoItem shortItem = {.type = kUndoItemPlotDomain, .length = 20, .data = reinterpret_cast<uint32_t*>(&data)};
    EXPECT_NE(PlotDomainUndoSwap(shortItem), kStatusOk);
    // The length is right this time and the handle belongs to a real object, but that object is a
    // coordinate system: the swap must check the kind of object before it writes a domain into it.
    data.curve = system->handle;
    const UndoItem notACurve = {.type = kUndoItemPlotDomain, .length = 24, .data = reinterpret_cast<uint32_t*>(&data)};
    EXPECT_NE(PlotDomainUndoSwap(notACurve), kStatusOk);
    ExpectDomain(plot, -10, 10);
}

}  // namespace
