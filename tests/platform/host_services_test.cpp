// The host services on the offscreen platform: the idle step's guards and
// what it runs, command slots, the navigation-key table and the anchored
// layout of resizable dialogs.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "core/base/idle.h"
#include "core/interaction/commands.h"
#include "core/interaction/motion.h"
#include "core/model/sketch.h"
#include "platform/qt/graphics_port.h"
#include "platform/qt/host_idle.h"
#include "platform/qt/host_registry.h"
#include "platform/qt/host_services.h"
#include "sketch_fixture.h"

namespace {

int gTaskRuns = 0;
int gRefreshes = 0;
Sketch* gSketchSeenByTask = nullptr;

int32_t CountingTask(IdleTask*, int32_t)
{
    ++gTaskRuns;
    gSketchSeenByTask = gCurrentSketch;
    return 1;
}

// The views' flush in the registry counts its runs; the front sketch stands
// for its own document.
int32_t CountingRefresh(void* doc, int32_t clear)
{
    ++gRefreshes;
    if (clear)
        RectSetEmpty(&static_cast<Sketch*>(doc)->dirty);
    return 1;
}

// A front sketch whose views count their flushes, the menus built and
// an idle task that counts its runs; a second sketch is current.
class HostIdleStepTest : public SketchFixture {
public:
    void SetUp() override
    {
        SketchFixture::SetUp();
        front = SkCreate(0, nullptr);
        ASSERT_NE(front, nullptr);
        front->viewOwner = front;
        savedRefresh = gHostShell.refreshViews;
        gHostShell.refreshViews = CountingRefresh;
        RectSetEmpty(&front->dirty);
        oldFront = gFrontSketch;
        gFrontSketch = front;
        gHostMenusReady = true;
        gTaskRuns = gRefreshes = 0;
        gSketchSeenByTask = nullptr;
        IdleAdd(&task, CountingTask, 1);
    }
    void TearDown() override
    {
        IdleRemove(&task);
        gHostShell.refreshViews = savedRefresh;
        gHostMenusReady = false;
        gModalAlert = 0;
        gFrontSketch = oldFront;
        SkFree(front);
        SketchFixture::TearDown();
    }
    void MakeDirty()
    {
        front->dirty = {10, 10, 50, 50};
    }

    int32_t (*savedRefresh)(void* doc, int32_t clear) = nullptr;
    IdleTask task{};
    Sketch* front = nullptr;
    Sketch* oldFront = nullptr;
};

TEST_F(HostIdleStepTest, RunsTheIdleTasksUnderTheFrontSketchAndFlushes)
{
    MakeDirty();
    EXPECT_TRUE(HostIdleStep(0));
    EXPECT_EQ(gTaskRuns, 1);
    EXPECT_EQ(gSketchSeenByTask, front);
    EXPECT_EQ(gRefreshes, 1);
    EXPECT_TRUE(RectIsEmpty(front->dirty));
    EXPECT_EQ(gCurrentSketch, sketch);  // the previous current sketch is back
    EXPECT_EQ(gIdleStepBusy, 0);
}

TEST_F(HostIdleStepTest, CalledWithinItselfAnswersMoreAndDoesNothing)
{
    MakeDirty();
    gIdleStepBusy = 1;
    EXPECT_TRUE(HostIdleStep(0));
    gIdleStepBusy = 0;
    EXPECT_EQ(gTaskRuns, 0);
    EXPECT_EQ(gRefreshes, 0);
    EXPECT_FALSE(RectIsEmpty(front->dirty));
    EXPECT_EQ(gCurrentSketch, sketch);
}

// An idle task that steps the host from inside the pass, as a box shown by a
// task does through the idle driver's timer.
int gInnerAnswers = 0;
int32_t ReenteringTask(IdleTask*, int32_t)
{
    gInnerAnswers += HostIdleStep(0) ? 1 : 0;
    return 0;
}

TEST_F(HostIdleStepTest, AStepFromInsideAnIdleTaskReturnsAtOnce)
{
    IdleTask reentering{};
    IdleAdd(&reentering, ReenteringTask, 0);
    gInnerAnswers = 0;
    HostIdleStep(0);
    EXPECT_EQ(gInnerAnswers, 1);
    EXPECT_FALSE(reentering.active);
    EXPECT_EQ(gIdleStepBusy, 0);
}

TEST_F(HostIdleStepTest, WithAModalAlertItFlushesButRunsNoIdleTask)
{
    MakeDirty();
    gModalAlert = 1;
    EXPECT_FALSE(HostIdleStep(0));
    EXPECT_EQ(gTaskRuns, 0);
    EXPECT_EQ(gRefreshes, 1);
    EXPECT_TRUE(RectIsEmpty(front->dirty));
    EXPECT_FALSE(HostCoreHasWork());  // the driver does not spin behind the box
}

TEST_F(HostIdleStepTest, BeforeTheMenusAreBuiltNothingRuns)
{
    MakeDirty();
    gHostMenusReady = false;
    EXPECT_FALSE(HostIdleStep(0));
    EXPECT_EQ(gTaskRuns, 0);
    EXPECT_EQ(gRefreshes, 0);
    EXPECT_FALSE(HostCoreHasWork());
}

TEST_F(HostIdleStepTest, WithoutAFrontSketchNothingRuns)
{
    gFrontSketch = nullptr;
    EXPECT_FALSE(HostIdleStep(0));
    EXPECT_EQ(gTaskRuns, 0);
    EXPECT_FALSE(HostCoreHasWork());
}

TEST_F(HostIdleStepTest, WorkIsTasksOrAPendingFlush)
{
    EXPECT_TRUE(HostCoreHasWork());
    IdleRemove(&task);
    if (gIdleTasks)
        GTEST_SKIP() << "another idle task is registered";
    EXPECT_FALSE(HostCoreHasWork());
    MakeDirty();
    EXPECT_TRUE(HostCoreHasWork());
    EXPECT_FALSE(HostIdleStep(0));
    EXPECT_FALSE(HostCoreHasWork());
}

TEST_F(HostIdleStepTest, ADisabledSlotChangesNeitherTheCurrentSketchNorTheModes)
{
    // Undo is disabled: nothing has been done in the front sketch.
    uint16_t record = 0;
    ASSERT_EQ(CmdRegister(CmdItem{.ownerTag = 2, .menu = 1, .itemId = 0x9000}, CMD_UNDO, &record), kStatusOk);
    gModeFlags = kModeCustomTool;
    HostRunCommandSlot(0x10000u + record);  // the window id plus 0x7000
    EXPECT_EQ(gCurrentSketch, sketch);
    EXPECT_EQ(gModeFlags, static_cast<uint32_t>(kModeCustomTool));
    int32_t text = 0;
    int32_t state = 0;
    int32_t enabled = 1;
    uint32_t argument = 0;
    ASSERT_TRUE(CmdRecordState(record, &text, &state, &enabled, &argument));
    EXPECT_EQ(enabled, 0);
    gModeFlags = 0;
    CmdUnregister(record);
}

TEST_F(HostIdleStepTest, ASlotWithoutARecordDoesNothing)
{
    gModeFlags = kModeCustomTool;
    HostRunCommandSlot(0);
    EXPECT_EQ(gCurrentSketch, sketch);
    EXPECT_EQ(gModeFlags, static_cast<uint32_t>(kModeCustomTool));
    gModeFlags = 0;
}

struct NavigationCase {
    int32_t key;
    bool ctrl;
    bool alt;
    int32_t code;
};

TEST(NavigationKeys, TheTableGivesTheCoreCodes)
{
    static constexpr NavigationCase kCases[] = {
        {kVkBack, false, false, 6},   {kVkReturn, false, false, 8}, {kVkEscape, false, false, 1},
        {kVkEnd, false, false, 11},   {kVkHome, false, false, 10},  {kVkLeft, false, false, 2},
        {kVkUp, false, false, 4},     {kVkRight, false, false, 3},  {kVkDown, false, false, 5},
        {kVkDelete, false, false, 7},
        {kVkLeft, false, true, 12},   {kVkUp, false, true, 14},     {kVkRight, false, true, 13},
        {kVkDown, false, true, 15},
        {kVkHome, false, true, 0},    // Alt with a key that is not an arrow
        {kVkDelete, false, true, 0},
        {kVkLeft, true, false, 0},    // any key with Ctrl
        {kVkEscape, true, true, 0},
        {65, false, false, 0},        // not a navigation key
        {9, false, false, 0},
    };
    for (const NavigationCase& c : kCases)
        EXPECT_EQ(NavigationKeyCode(c.key, c.ctrl, c.alt), c.code) << "key " << c.key << " ctrl " << c.ctrl << " alt " << c.alt;
}

// Lays out the rectangles after a change from 200 x 100 to width x height.
std::vector<LayoutRect> Layout(const std::vector<LayoutAnchor>& anchors, std::vector<LayoutRect> rects, int32_t width,
                               int32_t height)
{
    std::vector<LayoutAnchor> table = anchors;
    table.push_back({.id = 0, .flags = 0, .minHeight = 0});
    std::vector<LayoutRect*> present;
    for (LayoutRect& r : rects)
        present.push_back(&r);
    LayoutSize last{.width = 200, .height = 100};
    LayoutAnchoredRects(table.data(), present, &last, width, height);
    EXPECT_EQ(last.width, width);
    EXPECT_EQ(last.height, height);
    return rects;
}

bool Same(const LayoutRect& a, const LayoutRect& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

struct HorizontalCase {
    uint16_t flags;
    int32_t width;
    LayoutRect expected;
};

TEST(DialogLayout, HorizontalAnchorsFollowTheWidth)
{
    const LayoutRect start{.left = 10, .top = 10, .right = 50, .bottom = 30};
    static constexpr HorizontalCase kCases[] = {
        {kAnchorStretchWidth, 230, {10, 10, 80, 30}},
        {kAnchorMoveRight, 230, {40, 10, 80, 30}},
        {kAnchorStretchWidth | kAnchorMoveRight, 230, {10, 10, 80, 30}},  // stretching wins
        {kAnchorCentreX, 230, {25, 10, 65, 30}},
        {kAnchorCentreX, 211, {15, 10, 55, 30}},   // odd growth to an odd width: no rounding
        {kAnchorCentreX, 201, {10, 10, 50, 30}},   // +1 to an odd width
        {kAnchorCentreX, 199, {9, 10, 49, 30}},    // -1 to an odd width: rounded down
        {kAnchorCentreX, 188, {4, 10, 44, 30}},
        {0, 300, {10, 10, 50, 30}},
    };
    for (const HorizontalCase& c : kCases) {
        const LayoutRect r = Layout({{.id = 1, .flags = c.flags, .minHeight = 0}}, {start}, c.width, 100)[0];
        EXPECT_TRUE(Same(r, c.expected)) << "flags " << c.flags << " width " << c.width << ": " << r.left << ","
                                         << r.top << "," << r.right << "," << r.bottom;
    }
}

TEST(DialogLayout, AOnePixelGrowthWithoutAMinimumGoesToTheUpperGroup)
{
    // The group of the last stretching grouped entry takes the change.
    const std::vector<LayoutAnchor> anchors = {
        {.id = 2, .flags = kAnchorStretchHeight | kAnchorLowerGroup, .minHeight = 0},
        {.id = 1, .flags = kAnchorStretchHeight | kAnchorUpperGroup, .minHeight = 30},
    };
    const auto r = Layout(anchors, {{0, 50, 100, 90}, {0, 0, 100, 40}}, 200, 101);
    EXPECT_TRUE(Same(r[1], {0, 0, 100, 41}));
    EXPECT_TRUE(Same(r[0], {0, 51, 100, 91}));  // moved down, not stretched
}

TEST(DialogLayout, AMinimumOfTheUpperGroupTakesFromTheLowerGroup)
{
    // Upper control of height 80 with a minimum of 100 and dy = 10: the upper
    // share becomes 20 and the lower control shrinks by 10.
    const std::vector<LayoutAnchor> anchors = {
        {.id = 2, .flags = kAnchorStretchHeight | kAnchorLowerGroup, .minHeight = 0},
        {.id = 1, .flags = kAnchorStretchHeight | kAnchorUpperGroup, .minHeight = 100},
        {.id = 3, .flags = kAnchorMoveBottom, .minHeight = 0},
        {.id = 4, .flags = kAnchorMoveBottom | kAnchorLowerGroup, .minHeight = 0},
        {.id = 5, .flags = kAnchorCentreY, .minHeight = 0},
        {.id = 6, .flags = kAnchorUpperGroup, .minHeight = 0},
    };
    const auto r = Layout(anchors,
                          {{0, 90, 100, 130}, {0, 0, 100, 80}, {0, 140, 50, 160}, {0, 85, 50, 120}, {0, 20, 50, 40},
                           {0, 0, 10, 10}},
                          200, 110);
    EXPECT_TRUE(Same(r[1], {0, 0, 100, 100}));   // upper: bottom += 20
    EXPECT_TRUE(Same(r[0], {0, 110, 100, 140}));  // lower: top += 20, bottom += 10
    EXPECT_TRUE(Same(r[2], {0, 150, 50, 170}));   // moves with the bottom edge
    EXPECT_TRUE(Same(r[3], {0, 105, 50, 130}));    // lower group: top by the upper share
    EXPECT_TRUE(Same(r[4], {0, 25, 50, 45}));     // centred: half of 10
    EXPECT_TRUE(Same(r[5], {0, 0, 10, 30}));      // upper group without stretching
}

TEST(DialogLayout, MissingControlsAndNoTableChangeNothing)
{
    const std::array<LayoutAnchor, 2> anchors = {{{.id = 7, .flags = kAnchorStretchWidth, .minHeight = 0},
                                                  {.id = 0, .flags = 0, .minHeight = 0}}};
    std::array<LayoutRect*, 1> none = {nullptr};
    LayoutSize last{.width = 200, .height = 100};
    LayoutAnchoredRects(anchors.data(), none, &last, 300, 150);
    EXPECT_EQ(last.width, 300);
    LayoutAnchoredRects(nullptr, {}, &last, 10, 10);
    EXPECT_EQ(last.width, 300);
    HostLayoutDialogControls(nullptr, anchors.data(), &last, 10, 10);
    EXPECT_EQ(last.width, 300);
}

}  // namespace
