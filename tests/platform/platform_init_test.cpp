/*
 * Checks the values the platform layer sets at start-up and the small byte helpers beside it: the
 * decimal separator, the preferences path, interface fonts, drawing metrics, length-prefixed
 * strings and the NaN test. Much of this lives in process-wide globals, so a test that changes one
 * has to put it back or the next test inherits it. The metrics tests leave that to their fixture,
 * while the path and font tests undo their changes in their own last lines. The string and NaN
 * tests work only on local data.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "core/base/file_util.h"
#include "core/base/text.h"
#include "core/files/preferences.h"
#include "core/model/draw.h"
#include "core/model/print_layout.h"
#include "core/model/ui_metrics.h"
#include "platform/qt/platform_init.h"

namespace {

TEST(PlatformInit, DecimalSeparatorFollowsHowOnePointTwoIsFormatted)
{
    // The last three rows are the fallbacks: text too short to hold a separator gives a point, and
    // so does a comma that follows something other than the expected digit.
    const struct {
        const char* formatted;
        char separator;
    } cases[] = {{"1.200000", '.'}, {"1,200000", ','}, {"1", '.'}, {"", '.'}, {"x,2", '.'}};
    for (const auto& c : cases)
        EXPECT_EQ(DecimalSeparatorOf(c.formatted), c.separator) << c.formatted;
}

TEST(PlatformInit, StartsUnderTheCLocaleWithAPoint)
{
    // Starting from a comma makes the check below prove that PlatformInit wrote the point, not
    // that it was already there.
    gDecimalSeparator = ',';
    EXPECT_TRUE(PlatformInit());
    EXPECT_EQ(gDecimalSeparator, '.');  // the tests run with LC_ALL=C
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", 1.5);
    EXPECT_STREQ(text, "1.5");  // the process locale is untouched
    Preferences prefs{};
    StoreScreenResolution(&prefs);
    EXPECT_EQ(prefs.screenResolution, PlatformScreenDpi());
    PlatformTerm();
}

TEST(PlatformInit, PreferencesFileLivesInTheConfigurationFolder)
{
    const std::string folder = PlatformConfigFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.front(), '/');
    PrefChoosePath(nullptr, folder.c_str());
    std::vector<char> path(1024);
    GetPreferencesPath(path);
    EXPECT_EQ(std::string(path.data()), folder + "/Planimond Preferences.dat");
    PrefSetPath(nullptr);
}

TEST(UiFonts, HeightsFollowTheResolution)
{
    // Heights grow in proportion from 10 and 8 at 96 dpi and drop the fraction: 10 * 120 / 96 =
    // 12.5 gives 12. They are negative, the Windows convention for character height rather than
    // cell height.
    EXPECT_EQ(UiFontFor(0, 96).height, -10);
    EXPECT_EQ(UiFontFor(1, 96).height, -8);
    EXPECT_EQ(UiFontFor(0, 120).height, -12);
    EXPECT_EQ(UiFontFor(1, 120).height, -10);
    EXPECT_EQ(UiFontFor(0, 96).weight, 400);
    EXPECT_EQ(UiFontFor(0, 96).pitchAndFamily, 34);
}

TEST(UiFonts, TemporaryFontsAreOneLevelDeep)
{
    const DcFont screen = UiFont(0);
    EXPECT_TRUE(UseTemporaryFonts(600));
    // 10 * 600 / 96 = 62.5, cut to 62.
    EXPECT_EQ(UiFont(0).height, -62);
    EXPECT_EQ(UiFont(1).height, -50);
    // Refused while the 600 dpi set is in use, so the single restore that follows is enough to
    // bring the screen fonts back.
    EXPECT_FALSE(UseTemporaryFonts(300));
    RestoreFonts();
    EXPECT_EQ(UiFont(0), screen);
    RestoreFonts();  // unpaired: nothing to put back
    EXPECT_EQ(UiFont(0), screen);
}

struct UIMetricsTest : ::testing::Test {
    void TearDown() override
    {
        // The print mode and the stored resolution feed SetupUIMetrics, so both are reset before
        // it runs. In the other order the printer's sizes would stay in gUIMetrics.
        gPrintMode = 0;
        gPreferences.screenResolution = 96;
        SetupUIMetrics();
    }
};

TEST_F(UIMetricsTest, ScreenValuesWithTheMeasuredSampleText)
{
    ASSERT_TRUE(SetupUIMetrics());
    EXPECT_EQ(gUIMetrics.pointHalfSize, 3);
    EXPECT_EQ(gUIMetrics.arrowSize, 8);
    EXPECT_EQ(gUIMetrics.tableCellPadX, 6);
    EXPECT_EQ(gUIMetrics.minGridStep, 35.0);
    EXPECT_GT(gUIMetrics.tickNumberWidth, gUIMetrics.tickNumberHeight);  // "-0.123456" is wide
    EXPECT_GE(gUIMetrics.tickNumberHeight, 10);
    EXPECT_LE(gUIMetrics.tickNumberHeight, 16);
}

TEST_F(UIMetricsTest, PointSizeWhilePrintingComesFromTheStoredResolution)
{
    const struct {
        int32_t resolution;
        int32_t pointHalfSize;
    } cases[] = {{600, 19}, {300, 9}, {96, 3}, {10, 1}};
    // The half size is 3 * resolution / 96, rounded, and at least 1: 300 gives 9.375, so 9, while
    // 10 gives 0.31, which is raised to 1.
    gPrintMode = 1;
    for (const auto& c : cases) {
        gPreferences.screenResolution = c.resolution;
        SetupUIMetrics();
        EXPECT_EQ(gUIMetrics.pointHalfSize, c.pointHalfSize) << c.resolution;
    }
}

TEST_F(UIMetricsTest, RescaleAtOneChangesOnlyTheThickLineAndEntry22)
{
    SetupUIMetrics();
    const UIMetrics screen = gUIMetrics;
    MetricsRescale(PlatformScreenDpi(), 1.0);
    UIMetrics expected = screen;
    expected.thickLineWidth = 3;  // floor(4 / 2 + 1.5)
    expected.unused22 = 1;             // 0 on screen, at least 1 when rescaled
    // The comparison covers the whole structure, so another metric that changes at scale one has
    // to be added to the expected copy.
    EXPECT_EQ(std::memcmp(&gUIMetrics, &expected, sizeof expected), 0);
}

TEST_F(UIMetricsTest, RescaleForAPrinter)
{
    SetupUIMetrics();
    const UIMetrics screen = gUIMetrics;
    // Two factors act here: r = 600 / 96 for point, line and text sizes, and the scale 2.0 for
    // margins and spacings, as in 35 * 2 = 70 for the grid step.
    MetricsRescale(600, 2.0);  // r = 6.25
    EXPECT_EQ(gUIMetrics.fractionBar, 2);              // by scale
    EXPECT_EQ(gUIMetrics.pointHalfSize, 19);  // 3 * 6.25 = 18.75
    EXPECT_EQ(gUIMetrics.thickLineWidth, 14); // floor(4 * 6.25 / 2 + 1.5)
    EXPECT_EQ(gUIMetrics.unused22, 1);
    EXPECT_EQ(gUIMetrics.tickNumberWidth, static_cast<int32_t>(std::floor(screen.tickNumberWidth * 6.25 + 0.5)));
    EXPECT_EQ(gUIMetrics.axisMargin, 10);
    EXPECT_EQ(gUIMetrics.minTickSpacing, 7.0);
    EXPECT_EQ(gUIMetrics.minGridStep, 70.0);
    EXPECT_EQ(gUIMetrics.polarCellArea, 2000.0);  // by the square of the scale
    EXPECT_EQ(gUIMetrics.minPolarStep, 30.0);
    // A fresh setup drops the rescaling instead of building on it.
    SetupUIMetrics();
    EXPECT_EQ(gUIMetrics.axisMargin, 5);
}

TEST(ByteServices, PascalStringsWithTheirNulAndEvenSize)
{
    // A length of 0 means the text's own length. The size is two length bytes, the characters and
    // a NUL, rounded up to even: "ab" takes 2 + 2 + 1 = 5, so 6.
    const struct {
        const char* text;
        uint16_t length;
        size_t size;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"abc", 0, 6, {3, 0, 'a', 'b', 'c', 0}},
        {"ab", 0, 6, {2, 0, 'a', 'b', 0}},
        {"", 0, 4, {0, 0, 0}},
        {"a", 3, 6, {3, 0, 'a', 0, 0, 0}},  // as strncpy: zeros after a short text
    };
    for (const auto& c : cases) {
        // The nonzero filler shows that the expected zeros were really written.
        std::vector<uint8_t> out(16, 0xEE);
        EXPECT_EQ(PutPString(out.data(), c.text, c.length), c.size) << c.text;
        EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + static_cast<ptrdiff_t>(c.bytes.size())), c.bytes);
        // Without a buffer the call only reports the size.
        EXPECT_EQ(PutPString(nullptr, c.text, c.length), c.size);
    }
}

TEST(ByteServices, GetPStringCutsToTheCapacity)
{
    const std::vector<uint8_t> stored = {5, 0, 'h', 'e', 'l', 'l', 'o', 0};
    char big[16];
    EXPECT_EQ(GetPString(big, stored), 6u);
    EXPECT_STREQ(big, "hello");
    // Three bytes leave room for two characters and the NUL.
    char small[3];
    EXPECT_EQ(GetPString(small, stored), 6u);  // the field's size, whatever was cut
    EXPECT_STREQ(small, "he");
    EXPECT_EQ(GetPString({}, stored), 6u);
    // A length that runs past the record copies nothing.
    const std::vector<uint8_t> damaged = {200, 0, 'x', 0};
    EXPECT_EQ(GetPString(big, damaged), 0u);
    EXPECT_STREQ(big, "");
    // One byte cannot hold the two-byte length.
    EXPECT_EQ(GetPString(big, std::span<const uint8_t>(stored.data(), 1)), 0u);
}

TEST(ByteServices, NaNTest)
{
    const double cases[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::signaling_NaN()};
    for (double v : cases)
        EXPECT_TRUE(PlatIsNaN(&v));
    // Infinity shares the all-ones exponent of a NaN and differs only in its zero fraction, so a
    // test of the exponent alone would fail here.
    const double others[] = {0.0, -1.5, std::numeric_limits<double>::infinity()};
    for (double v : others)
        EXPECT_FALSE(PlatIsNaN(&v));
}

}  // namespace
