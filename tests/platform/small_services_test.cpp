// The small platform services: the speed range texts of the motion controller, bounded text copies, the
// calculator's popup items and the file and print commands handed to the frame.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/base/text.h"
#include "core/model/draw.h"
#include "core/model/print_layout.h"
#include "platform/qt/graphics_port.h"
#include "platform/qt/qt_dc.h"
#include "core/interaction/command_host.h"
#include "core/values/calculator.h"
#include "platform/qt/menus.h"
#include "platform/qt/small_services.h"

namespace {

// Calls each service directly and compares what it returns or leaves behind with literal values.
// Several services work through globals: the decimal separator, the print scale, the page context
// and the command handler. Tests that change one put it back or clear it, because tests sharing a
// process would otherwise see the leftover value.
TEST(FormatFixedTest, DecimalsFollowTheSizeOfEachValue)
{
    // The decimals depend on each end's own size: 0.005 gets four, 0.05 three, 0.5 two and 12 one,
    // while the negative -2 gets four. Equal ends print once, 3 and 3.00005 count as equal, and 0
    // to 0 gives an empty text.
    const struct {
        double low, high;
        const char* text;
    } cases[] = {
        {0.25, 0.25, "0.25"}, {0, 0, ""},           {1, 2, "1.0...2.0"}, {0.005, 0.005, "0.0050"},
        {0.05, 0.05, "0.050"}, {-2, -2, "-2.0000"}, {3, 3.00005, "3.0"}, {0.5, 12, "0.50...12.0"},
    };
    for (const auto& c : cases) {
        const double range[2] = {c.low, c.high};
        EXPECT_STREQ(FormatFixed(range), c.text) << c.low << " " << c.high;
    }
    const double huge[2] = {-1e308, 1e308};
    // The widest values come whole: "-1" and 308 digits with 4 decimals, "...", 309 digits with 1.
    EXPECT_EQ(std::string(FormatFixed(huge)).size(), 315u + 3 + 311);
    const char saved = gDecimalSeparator;
    // Only the decimal points turn into commas; the three dots between the ends stay.
    gDecimalSeparator = ',';
    const double range[2] = {0.25, 1.5};
    EXPECT_STREQ(FormatFixed(range), "0,25...1,5");
    gDecimalSeparator = saved;
}

TEST(CopyText255Test, CopiesAreBoundedByTheBufferAnd255Characters)
{
    // Longer than both the 255 limit and the 300-byte buffer below, so that case shows the limit
    // acting before the capacity does.
    const std::string longText(400, 'a');
    const struct {
        size_t capacity;
        const char* source;
        size_t copied;
    } cases[] = {
        {256, "Tool #1", 7}, {4, "Tool #1", 3}, {1, "Tool", 0}, {300, longText.c_str(), 255}, {256, "", 0},
    };
    for (const auto& c : cases) {
        // The x filling shows that the terminator was written by the call. One byte is kept for
        // it: capacity 4 copies 3 characters, capacity 1 none.
        std::vector<char> buffer(c.capacity, 'x');
        EXPECT_EQ(CopyText255(buffer, c.source), c.copied);
        EXPECT_EQ(buffer[c.copied], 0);
        EXPECT_EQ(std::string(buffer.data()), std::string(c.source).substr(0, c.copied));
    }
    EXPECT_EQ(CopyText255({}, "x"), 0u);
}

TEST(CalculatorMenuTest, ItemsCarryTheirIdsAndCheckMarks)
{
    QMenu menu;
    AppendMenuItem(&menu, 1280, kMenuItemPlain);
    AppendMenuItem(&menu, 0, kMenuItemSeparator);
    AppendMenuItem(&menu, 1281, kMenuItemChecked);
    ASSERT_EQ(menu.actions().size(), 3);
    EXPECT_EQ(menu.actions()[0]->data().toInt(), 1280);
    EXPECT_FALSE(menu.actions()[0]->isChecked());
    EXPECT_TRUE(menu.actions()[1]->isSeparator());
    EXPECT_EQ(menu.actions()[2]->data().toInt(), 1281);
    EXPECT_TRUE(menu.actions()[2]->isChecked());
}

// The handler lambda below captures nothing, so it records the ids here.
std::vector<uint32_t> gForwarded;

TEST(FrameCommandTest, ForwardedCommandsReachTheFramesHandler)
{
    gForwarded.clear();
    MenuSetIdHandler([](uint32_t id) { gForwarded.push_back(id); });
    for (int32_t command : {kFrameCommandNew, kFrameCommandSave, kFrameCommandPrint})
        EXPECT_EQ(HostForwardFrameCommand(command), kStatusOk);
    MenuSetIdHandler(nullptr);
    EXPECT_EQ(gForwarded, (std::vector<uint32_t>{57600, 57603, 57607}));
    // Without a handler the command goes nowhere.
    EXPECT_EQ(HostForwardFrameCommand(kFrameCommandOpen), kStatusOk);
}

TEST(PageDrawingTest, ThePageIsTheScaledPageSizeClippedAndRounded)
{
    Dc* dc = QtDcCreate(400, 300);
    ASSERT_NE(dc, nullptr);
    GraphicsPort port{};
    port.dc = dc;
    PrintSettings settings{};
    // 101 by 33 at 0.5 is 50.5 by 16.5, hence 51 by 17. In the last case the width 1000 * 1000 is
    // cut while the height 20 * 1000 stays whole.
    const struct {
        int16_t width, height;
        double scale;
        DcRect page;
    } cases[] = {
        {100, 50, 1.5, {0, 0, 150, 75}},
        {101, 33, 0.5, {0, 0, 51, 17}},       // halves round up
        {1000, 20, 1000, {0, 0, 30000, 20000}},  // kept to 30000
    };
    const double savedScale = gPrintScale;
    for (const auto& c : cases) {
        settings.pageWidth = c.width;
        settings.pageHeight = c.height;
        gPrintScale = c.scale;
        BeginPageDrawing(&port, settings);
        EXPECT_EQ(gPageDC, dc);
        EXPECT_EQ(port.pageRect, c.page);
        EXPECT_EQ(port.drawBounds, c.page);
        EXPECT_TRUE(dc->state.clipped);
        EndPageDrawing(1);
        EXPECT_EQ(gPageDC, nullptr);
        // A clip left over from this page would cut a larger one after it, since page drawing only
        // narrows an existing clip.
        DcSetClipRect(dc, nullptr);
    }
    gPrintScale = savedScale;
    // A clip already set is narrowed, never widened.
    const DcRect narrow = {10, 10, 60, 40};
    DcSetClipRect(dc, &narrow);
    settings.pageWidth = 100;
    settings.pageHeight = 100;
    BeginPageDrawing(&port, settings);
    // The state keeps the clip in device units, so it is converted back before the comparison.
    EXPECT_EQ(DcDPtoLPRect(dc, dc->state.clip), narrow);
    EndPageDrawing(1);
    QtDcFree(dc);
}

}  // namespace
