/*
 * Checks how a print scale is worked out from device resolution, screen resolution and a
 * percentage, and how a drawing's rectangle is then split into numbered pages. The tests follow
 * the order the layout needs: settings are initialised, the scale, margin and page size are
 * computed into them, the rectangle is grown by the margin, the grid is counted and centred, and
 * single pages are asked for by number. The scale also lands in globals that outlive a test, so
 * the fixture puts them back. The last test runs the whole path over varied cases and checks
 * coverage instead of fixed coordinates.
 */
#include "core/model/print_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "fake_draw.h"

namespace {

constexpr int32_t kScreen = 96;

// The initialiser has to run before the assignments, because it sets the scale back to 100 and
// would discard the one passed in.
PrintSettings Settings(int32_t resolution, int16_t width, int16_t height, double scale = 100.0)
{
    PrintSettings settings{};
    PrintSettingsInit(&settings);
    settings.resolution = resolution;
    settings.printableWidth = width;
    settings.printableHeight = height;
    settings.scale = scale;
    return settings;
}

class PrintLayoutTest : public ::testing::Test {
protected:
    // Starts each test with no recorded draw calls, which the exact call count in the computed
    // scale test relies on.
    void SetUp() override { FakeDrawReset(); }
    void TearDown() override
    {
        // The layout calls write the mode and scale globals, so without this a later test would
        // start from the values of an earlier one.
        gPrintMode = 0;
        gPrintScale = 1.0;
        gPrintOffset = {0, 0};
    }
};

TEST_F(PrintLayoutTest, InitSetsDefaultsAndKeepsTheRest)
{
    PrintSettings settings{};
    // Every value set here differs from the expected default, so a field the initialiser failed to
    // reset would show. The resolution has to survive.
    settings.resolution = 600;
    settings.scale = 55.0;
    settings.fitToPage = 1;
    settings.noMargin = 1;
    PrintSettingsInit(&settings);
    EXPECT_EQ(settings.scale, 100.0);
    EXPECT_EQ(settings.fitToPage, 0);
    EXPECT_EQ(settings.noMargin, 0);
    EXPECT_EQ(settings.largePlotsOff, 1);
    EXPECT_EQ(settings.resolution, 600);
}

TEST_F(PrintLayoutTest, ComputedScaleIsTheRealRatio)
{
    PrintSettings settings = Settings(600, 4800, 6000);
    PrintLayoutCompute({0, 0, 1000, 700}, kScreen, &settings);
    // 600 / 96 = 6.25 at 100 percent, and the page size is the printable size divided by it: 4800
    // / 6.25 = 768 and 6000 / 6.25 = 960. These values are exact in binary, so comparing doubles
    // for equality is sound.
    EXPECT_EQ(gPrintScale, 6.25);
    EXPECT_EQ(settings.margin, 24);
    EXPECT_EQ(settings.pageWidth, 768);
    EXPECT_EQ(settings.pageHeight, 960);
    ASSERT_EQ(gFakeDrawCalls.size(), 1u);
    EXPECT_EQ(gFakeDrawCalls[0].entry, "MetricsRescale");
    EXPECT_EQ(gFakeDrawCalls[0].value, 600);
    EXPECT_EQ(gFakeDrawCalls[0].scale, 6.25);
}

TEST_F(PrintLayoutTest, PageSetupScaleTruncatesTheRatio)
{
    PrintSettings settings = Settings(600, 4800, 6000);
    PrintLayoutFromPageSetup(kScreen, &settings);
    // The same 6.25 is cut to 6 here, which makes the page larger in screen pixels: 4800 / 6 = 800
    // and 6000 / 6 = 1000.
    EXPECT_EQ(gPrintScale, 6.0);
    EXPECT_EQ(gPrintMode, 1);
    EXPECT_EQ(settings.pageWidth, 800);
    EXPECT_EQ(settings.pageHeight, 1000);
}

TEST_F(PrintLayoutTest, NoMarginGivesMarginZero)
{
    PrintSettings settings = Settings(600, 4800, 6000);
    settings.noMargin = 1;
    PrintLayoutCompute({0, 0, 1000, 700}, kScreen, &settings);
    EXPECT_EQ(settings.margin, 0);
}

TEST_F(PrintLayoutTest, FitToPageTakesTheSmallerScale)
{
    PrintSettings settings = Settings(600, 4800, 6000);
    settings.fitToPage = 1;
    PrintLayoutCompute({0, 0, 500, 400}, kScreen, &settings);
    // Across, the 768 pixel page less two margins of 24 leaves 720, and 720 / 500 = 1.44. Down,
    // 912 / 400 = 2.28. The smaller ratio wins, giving 144 percent and a scale of 6.25 * 1.44 = 9.
    EXPECT_EQ(settings.scale, 144.0);
    EXPECT_EQ(gPrintScale, 9.0);
    int32_t across = 0;
    int32_t down = 0;
    IntRect area;
    PrintLayoutArea({0, 0, 500, 400}, settings, &area);
    PrintLayoutGrid(area, settings, &across, &down);
    // At scale 9 the page is only 533 pixels wide, so the area fits one page only if the margin
    // has shrunk too: 500 + 2 * 24 = 548 would need a second.
    EXPECT_EQ(across, 1);
    EXPECT_EQ(down, 1);
}

TEST_F(PrintLayoutTest, FitToPageOfAnEmptyExtentKeepsTheScale)
{
    PrintSettings settings = Settings(600, 4800, 6000, 80.0);
    settings.fitToPage = 1;
    PrintLayoutCompute(kRectEmpty, kScreen, &settings);
    // An empty rectangle has no size to fit, so the given 80 percent stands and the scale is 6.25
    // * 0.8 = 5.
    EXPECT_EQ(settings.scale, 80.0);
    EXPECT_EQ(gPrintScale, 5.0);
}

TEST_F(PrintLayoutTest, UnusableScalesFallBackToOne)
{
    struct Case {
        int32_t resolution;
        int32_t screen;
        double scale;
    };
    // A zero or negative factor would give a scale that cannot divide the page size. With the
    // fallback of 1 the page width is simply the printable width.
    for (Case c : {Case{0, kScreen, 100.0}, Case{600, 0, 100.0}, Case{600, kScreen, 0.0}, Case{600, kScreen, -5.0}}) {
        PrintSettings settings = Settings(c.resolution, 4800, 6000, c.scale);
        PrintLayoutCompute({0, 0, 1000, 700}, c.screen, &settings);
        EXPECT_EQ(gPrintScale, 1.0) << c.resolution << " " << c.screen << " " << c.scale;
        EXPECT_EQ(settings.pageWidth, 4800);
        PrintLayoutFromPageSetup(c.screen, &settings);
        EXPECT_EQ(gPrintScale, 1.0);
    }
}

TEST_F(PrintLayoutTest, PageSetupOfACoarseDeviceKeepsRatioOne)
{
    PrintSettings settings = Settings(72, 576, 720);
    PrintLayoutFromPageSetup(kScreen, &settings);
    // 72 / 96 = 0.75 would truncate to 0 and leave nothing to divide by, so the ratio stays at 1.
    EXPECT_EQ(gPrintScale, 1.0);
    EXPECT_EQ(settings.pageWidth, 576);
}

TEST_F(PrintLayoutTest, AreaIsThePageRectGrownByTheMargin)
{
    PrintSettings settings{};
    settings.margin = 24;
    IntRect area;
    PrintLayoutArea({0, 0, 1000, 700}, settings, &area);
    EXPECT_EQ(area.left, -24);
    EXPECT_EQ(area.top, -24);
    EXPECT_EQ(area.right, 1024);
    EXPECT_EQ(area.bottom, 724);
    // An empty rectangle must stay empty; growing it by 24 on each side would turn it into a 48
    // pixel square with a page to print.
    PrintLayoutArea(kRectEmpty, settings, &area);
    EXPECT_TRUE(RectIsEmpty(area));
}

TEST_F(PrintLayoutTest, GridIsCentredAndPagesAdvanceByPageLessMargin)
{
    PrintSettings settings = Settings(600, 4800, 6000);
    const IntRect pageRect = {0, 0, 1000, 700};
    PrintLayoutCompute(pageRect, kScreen, &settings);
    IntRect area;
    PrintLayoutArea(pageRect, settings, &area);
    int32_t across = 0;
    int32_t down = 0;
    PrintLayoutGrid(area, settings, &across, &down);
    EXPECT_EQ(across, 2);
    EXPECT_EQ(down, 1);
    // Two pages reach 768 + 744 = 1512 pixels across the 1048 of the area.
    EXPECT_EQ(settings.xOffset, 232);
    EXPECT_EQ(settings.yOffset, 106);
    IntRect page;
    ASSERT_TRUE(PrintLayoutPage(area, settings, 1, &page));
    // The first page starts at the area's corner moved back by the offsets, -24 - 232 = -256, and
    // the second one step of 768 - 24 = 744 further, at 488.
    EXPECT_EQ(page.left, -256);
    EXPECT_EQ(page.top, -130);
    EXPECT_EQ(page.right, 512);
    EXPECT_EQ(page.bottom, 830);
    ASSERT_TRUE(PrintLayoutPage(area, settings, 2, &page));
    EXPECT_EQ(page.left, 488);
    EXPECT_EQ(page.top, -130);
    // Page numbers run from 1 to across * down, so both 0 and 3 are refused.
    EXPECT_FALSE(PrintLayoutPage(area, settings, 3, &page));
    EXPECT_FALSE(PrintLayoutPage(area, settings, 0, &page));
}

TEST_F(PrintLayoutTest, OnePageWideAndOnePixelMore)
{
    PrintSettings settings{};
    settings.pageWidth = 768;
    settings.pageHeight = 960;
    settings.margin = 24;
    int32_t across = 0;
    int32_t down = 0;
    // An area of exactly one page needs no second one, while a single pixel more adds a column and
    // a row.
    PrintLayoutGrid({0, 0, 768, 960}, settings, &across, &down);
    EXPECT_EQ(across, 1);
    EXPECT_EQ(down, 1);
    PrintLayoutGrid({0, 0, 769, 961}, settings, &across, &down);
    EXPECT_EQ(across, 2);
    EXPECT_EQ(down, 2);
}

TEST_F(PrintLayoutTest, EmptyAreaHasNoPages)
{
    PrintSettings settings{};
    settings.pageWidth = 768;
    settings.pageHeight = 960;
    // Nonzero start values show that the grid writes zeros for an empty area instead of leaving
    // the outputs alone.
    int32_t across = 7;
    int32_t down = 7;
    PrintLayoutGrid(kRectEmpty, settings, &across, &down);
    EXPECT_EQ(across, 0);
    EXPECT_EQ(down, 0);
    IntRect page;
    EXPECT_FALSE(PrintLayoutPage(kRectEmpty, settings, 1, &page));
}

struct CoverCase {
    int32_t resolution;
    int16_t width;
    int16_t height;
    double scale;
    int32_t noMargin;
    IntRect pageRect;
};

// The pages [start, start + size) along one axis cover [low, high) without gaps,
// neighbours overlap by one margin, each page meets the range, and the pages
// before the last would not reach its end.
void ExpectAxisCovered(const std::set<int32_t>& starts, int32_t size, int32_t margin, int32_t low, int32_t high)
{
    const std::vector<int32_t> s(starts.begin(), starts.end());
    // Stops this helper before front() and back() are called on an empty vector.
    ASSERT_FALSE(s.empty());
    EXPECT_LE(s.front(), low);
    EXPECT_GE(s.back() + size, high);
    for (size_t i = 0; i < s.size(); i++) {
        EXPECT_LT(s[i], high);
        EXPECT_GT(s[i] + size, low);
        if (i > 0) {
            // Capping the overlap at size - 1 keeps the step at one pixel or more, even for a page
            // no larger than its margin.
            EXPECT_EQ(s[i - 1] + size - s[i], std::min(margin, size - 1)) << "overlap before page " << i;
        }
    }
    if (s.size() > 1) {
        EXPECT_LT(s[s.size() - 2] + size, high);
    }
}

TEST_F(PrintLayoutTest, PagesCoverThePrintedArea)
{
    // The cases include an exact single page, one pixel more with no margin, pages little wider
    // than their margin, and extents beyond the 16-bit range.
    const CoverCase cases[] = {
        {600, 4800, 6000, 100.0, 0, {0, 0, 1000, 700}},
        {300, 2400, 3300, 50.0, 0, {-500, -300, 3000, 2000}},
        {600, 4800, 6000, 100.0, 1, {0, 0, 768, 960}},
        {96, 768, 1056, 100.0, 1, {0, 0, 769, 1057}},
        {1200, 9600, 12000, 400.0, 0, {-20000, -20000, 20000, 20000}},
        {600, 600, 600, 100.0, 0, {13, -7, 1000, 990}},
        {600, 200, 260, 100.0, 0, {0, 0, 300, 300}},
        {600, 4800, 6000, 100.0, 0, {-30000, -30000, 30000, 30000}},
    };
    for (const CoverCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "page rect " << c.pageRect.left << "," << c.pageRect.top << ","
                                        << c.pageRect.right << "," << c.pageRect.bottom << " printable " << c.width
                                        << "x" << c.height);
        PrintSettings settings = Settings(c.resolution, c.width, c.height, c.scale);
        settings.noMargin = c.noMargin;
        PrintLayoutCompute(c.pageRect, kScreen, &settings);
        IntRect area;
        PrintLayoutArea(c.pageRect, settings, &area);
        int32_t across = 0;
        int32_t down = 0;
        PrintLayoutGrid(area, settings, &across, &down);
        // With a zero count the page loop below would check nothing, so the test stops here.
        ASSERT_GT(across, 0);
        ASSERT_GT(down, 0);

        std::set<int32_t> xs;
        std::set<int32_t> ys;
        IntRect first{};
        IntRect previous{};
        for (int32_t n = 1; n <= across * down; n++) {
            IntRect page;
            ASSERT_TRUE(PrintLayoutPage(area, settings, n, &page)) << n;
            EXPECT_EQ(page.right - page.left, settings.pageWidth);
            EXPECT_EQ(page.bottom - page.top, settings.pageHeight);
            if (n == 1) {
                // Pages are numbered row by row. With two across, page 2 stays in the first row,
                // and page 3 starts the next one at the left edge of page 1.
                first = page;
            } else if ((n - 1) % across != 0) {
                EXPECT_EQ(page.top, previous.top) << n;
                EXPECT_GT(page.left, previous.left) << n;
            } else {
                EXPECT_EQ(page.left, first.left) << n;
                EXPECT_GT(page.top, previous.top) << n;
            }
            previous = page;
            xs.insert(page.left);
            ys.insert(page.top);
        }
        // The sets drop repeated edges, so these sizes hold only if the pages line up in exactly
        // that many columns and rows.
        EXPECT_EQ(xs.size(), size_t(across));
        EXPECT_EQ(ys.size(), size_t(down));
        ExpectAxisCovered(xs, settings.pageWidth, settings.margin, area.left, area.right);
        ExpectAxisCovered(ys, settings.pageHeight, settings.margin, area.top, area.bottom);
        IntRect beyond;
        EXPECT_FALSE(PrintLayoutPage(area, settings, across * down + 1, &beyond));
    }
}

}  // namespace
