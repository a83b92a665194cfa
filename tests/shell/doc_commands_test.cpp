// The toolbox bar and the core agree on the tool both ways, and the core's
// commands show and hide the bars.
#include <gtest/gtest.h>

#include <QDockWidget>
#include <QTimer>

#include "core/interaction/command_host.h"
#include "core/interaction/commands.h"
#include "core/interaction/motion.h"
#include "core/interaction/script_view.h"
#include "core/interaction/tool_create.h"
#include "core/model/selection.h"
#include "core/model/tool_list.h"
#include "core/text/labels.h"
#include "doc_builder.h"
#include "platform/qt/menus.h"
#include "platform/qt/window_services.h"
#include "toolbox_fixture.h"

namespace {

// The buttons ExpectOnlyChecked looks at. A further button that can carry the check mark has to be
// added here, or a second mark on it would go unnoticed.
constexpr int32_t kAllButtons[] = {kIdArrowGroup, kIdToolPoint,   kIdToolCompass,
                                   kIdStraightGroup, kIdToolText, kIdToolCustom};

// Exactly the button of the id carries the check mark.
void ExpectOnlyChecked(const CToolboxBar* bar, int32_t id)
{
    // Each button is compared, not just the expected one, so a leftover mark on the previous
    // button fails too.
    for (int32_t other : kAllButtons)
        EXPECT_EQ(bar->Button(other)->isChecked(), other == id) << other;
}

TEST_F(ToolboxTest, EachButtonMakesItsToolTheCoresTool)
{
    // One click must change four things together: the core's tool kind, the palette's pair of
    // group and member, the frame's button position and the check marks. The position is a
    // numbering of its own: text has 9 although it stands fifth in kAllButtons.
    const struct {
        int32_t id;
        int32_t kind;
        std::pair<int32_t, int32_t> selection;
        int32_t position;
    } cases[] = {
        {kIdToolPoint, kToolPoint, {0, 2}, 3},
        {kIdToolCompass, kToolCompass, {0, 3}, 4},
        {kIdToolText, kToolText, {0, 5}, 9},
        {kIdStraightGroup, kToolSegment, {4, 1}, 5},  // the member the group shows
        {kIdArrowGroup, kToolTranslate, {1, 1}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        Click(c.id);
        EXPECT_EQ(gToolKind, c.kind);
        EXPECT_EQ(Selection(), c.selection);
        EXPECT_EQ(frame->m_toolbox.toolButton, c.position);
        ExpectOnlyChecked(bar, c.id);
    }
}

TEST_F(ToolboxTest, TheBarFollowsTheCoresTool)
{
    // The rows build on each other and cannot be reordered. A group's picture follows its chosen
    // member, 2 giving picture 1 in group 1, and 3 giving 7 in group 4, and it then stays while
    // other groups are chosen.
    const struct {
        int32_t group;
        int32_t member;
        int32_t checked;
        int32_t arrowImage;
        int32_t straightImage;
    } cases[] = {
        {4, 3, kIdStraightGroup, 0, 7},  // line: the straightedge button shows it
        {1, 2, kIdArrowGroup, 1, 7},     // rotate
        {0, 2, kIdToolPoint, 1, 7},      // point: the groups keep their pictures
        {4, 2, kIdStraightGroup, 1, 6},
        {0, 5, kIdToolText, 1, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.group << "," << c.member);
        // The change starts in the core this time and no button is pressed, so whatever the bar
        // shows has come to it from the core.
        PaletteSelect(c.group, c.member);
        ExpectOnlyChecked(bar, c.checked);
        EXPECT_EQ(bar->ButtonImage(kIdArrowGroup), c.arrowImage);
        EXPECT_EQ(bar->ButtonImage(kIdStraightGroup), c.straightImage);
        EXPECT_EQ(frame->m_toolbox.toolButton, HostToolboxVariant());
    }
    Screenshot(bar, "toolbox_text_and_ray");
    // The group's button chooses the member it shows.
    Click(kIdArrowGroup);
    // The arrow button still showed picture 1 from the second row, so clicking it gives rotate and
    // not the group's first member.
    EXPECT_EQ(gToolKind, kToolRotate);
    EXPECT_EQ(Selection(), std::make_pair(1, 2));
    // Escape's resync returns the whole bar to the translate arrow.
    PaletteSyncSelection();
    EXPECT_EQ(gToolKind, kToolTranslate);
    // The resync resets the picture as well as the tool; otherwise the next click on the arrow
    // would choose rotate again.
    EXPECT_EQ(bar->ButtonImage(kIdArrowGroup), 0);
    ExpectOnlyChecked(bar, kIdArrowGroup);
}

TEST_F(ToolboxTest, TheCustomToolsMenuClosedWithoutAChoiceKeepsTheTool)
{
    // Without a current custom tool the press opens the menu at once.
    Click(kIdToolPoint);
    // Queued before the press, because the open menu holds up the press until it is closed.
    // Closing it stands for a user who picks nothing.
    QTimer::singleShot(0, [] {
        if (QWidget* menu = QApplication::activePopupWidget())
            menu->close();
    });
    Press(kIdToolCustom);
    Release(kIdToolCustom, Centre(kIdToolCustom));
    EXPECT_EQ(frame->m_toolbox.toolButton, HostToolboxVariant());
    // A dismissed menu must leave no trace: no check mark, no pressed look and no button still
    // counted as held.
    EXPECT_FALSE(Button(kIdToolCustom)->isChecked());
    EXPECT_FALSE(Button(kIdToolCustom)->isDown());
    EXPECT_EQ(frame->m_pToolHold->HeldId(), 0);
}

TEST_F(ToolboxTest, TheCustomToolsButtonSelectsTheCurrentToolAgainAndTheBarAgrees)
{
    Sketch* tool = BuilderTool(2, "Joiner");
    ASSERT_NE(tool, nullptr);
    ToolList* list = ToolListCreate(1, nullptr);
    ASSERT_NE(list, nullptr);
    // The entry refers to the same sketch as tool, which is compared with the running tool further
    // down.
    const ToolEntry entry = {.tool = tool, .tag = 0, .useCount = 0, .flags = 0};
    // The list is passed by address, so the add may change the pointer; the later steps use list
    // as it stands after this call.
    ASSERT_TRUE(ToolListAdd(&list, &entry, 0));
    {
        // The scope covers just the core call that selects the tool and has ended before the
        // clicks, which go through the bar instead.
        SketchScope scope(doc->CurrentPage());
        ASSERT_TRUE(ToolSelect(list, 0));
    }
    // Moving to the point tool first gives the custom-tools click something to change; the current
    // custom tool is kept meanwhile.
    Click(kIdToolPoint);
    ASSERT_EQ(gToolKind, kToolPoint);
    // With a tool current the menu waits for the hold; a click selects the tool.
    Press(kIdToolCustom);
    // The running deadline shows that the press is waiting for a hold. The release comes straight
    // after it, so the pair counts as a click and no menu opens.
    EXPECT_TRUE(frame->m_pToolHold->Deadline().isActive());
    Release(kIdToolCustom, Centre(kIdToolCustom));
    CurrentTool current{};
    ASSERT_TRUE(ToolGetCurrent(&current));
    EXPECT_EQ(current.list, list);
    EXPECT_EQ(current.index, 0);
    // In use behind the custom-tools button, or, when it cannot start in this
    // sketch, the palette's default again: the bar shows whichever it is.
    EXPECT_EQ(frame->m_toolbox.toolButton, HostToolboxVariant());
    if (gToolKind == kToolCustom) {
        EXPECT_EQ(gCurrentToolSketch, tool);
        ExpectOnlyChecked(bar, kIdToolCustom);
    } else {
        EXPECT_EQ(gToolKind, kToolTranslate);
        ExpectOnlyChecked(bar, kIdArrowGroup);
    }
    {
        SketchScope scope(doc->CurrentPage());
        PaletteSyncSelection();
    }
    // The core must let go of the tool before the list is freed: the palette leaves it, the script
    // view drops it, and the current tool, which still names this list, is released.
    ScriptSetTool(nullptr, nullptr);
    ToolReleaseCurrent();
    ToolListFree(list);
}

void MiddlePress(QWidget* widget)
{
    // The events are built by hand so that one helper sends a whole middle click. The release
    // lists no held button, since the middle one is up by then, and sendEvent delivers at once, so
    // the caller can read the result directly.
    const QPointF at(20, 20);
    QMouseEvent press(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), Qt::MiddleButton, Qt::MiddleButton,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, widget->mapToGlobal(at), Qt::MiddleButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

TEST_F(ToolboxTest, AMiddleClickStepsTheToolboxWhileItIsShown)
{
    const auto before = Selection();
    MiddlePress(View(doc));
    const auto stepped = Selection();
    EXPECT_NE(stepped, before);
    EXPECT_EQ(frame->m_toolbox.toolButton, HostToolboxVariant());
    // Here 1 hides the toolbox and 0 brings it back. The same middle click now has to leave the
    // selection alone.
    HostShowToolbox(1);
    MiddlePress(View(doc));
    EXPECT_EQ(Selection(), stepped);
    HostShowToolbox(0);
}

TEST_F(ToolboxTest, ClosingADocumentWhileItsToolRunsLeavesTheNextToolSound)
{
    Click(kIdToolPoint);
    // The test means something only if the tool is running in the page at the moment the document
    // closes.
    ASSERT_TRUE(gModeFlags & kModeCustomTool);  // the point tool's run in the page
    frame->OnFileClose();
    // Lets events posted by the close run before the next document opens.
    QCoreApplication::processEvents();
    // The fixture's doc pointed at the closed document, so it has to be replaced before anything
    // uses it again.
    doc = Open(path);
    ASSERT_NE(doc, nullptr);
    Click(kIdToolCompass);
    EXPECT_EQ(gToolKind, kToolCompass);
    ExpectOnlyChecked(bar, kIdToolCompass);
}

TEST_F(ToolboxTest, ShowToolboxHidesAndShowsTheBar)
{
    ASSERT_TRUE(HostIsToolboxVisible());
    Screenshot(frame, "main_frame_with_toolbox");
    // Command states are refreshed before the command is run and again before each look at the
    // item's text, which does not otherwise have to match the bar.
    frame->UpdateCommandStates();
    EXPECT_TRUE(MenuRunCommand(CMD_SHOW_TOOLBOX));
    EXPECT_FALSE(HostIsToolboxVisible());
    EXPECT_FALSE(bar->isVisible());
    QAction* item = CommandItem(CMD_SHOW_TOOLBOX);
    ASSERT_NE(item, nullptr);
    frame->UpdateCommandStates();
    // The text names what the item will do next: Show while the bar is hidden, Hide while it is
    // visible.
    EXPECT_TRUE(ItemText(item).contains("Show")) << ItemText(item).toStdString();
    EXPECT_TRUE(MenuRunCommand(CMD_SHOW_TOOLBOX));
    EXPECT_TRUE(HostIsToolboxVisible());
    frame->UpdateCommandStates();
    EXPECT_TRUE(ItemText(item).contains("Hide")) << ItemText(item).toStdString();
}

TEST_F(ToolboxTest, TheMotionControllerCommandShowsAndHidesItsBar)
{
    ASSERT_FALSE(HostIsMotionControllerVisible());
    frame->UpdateCommandStates();
    EXPECT_TRUE(MenuRunCommand(CMD_SHOW_MOTION_CONTROLLER));
    EXPECT_TRUE(HostIsMotionControllerVisible());
    // The host's answer and the real dock are both checked, so neither can drift from the other.
    EXPECT_TRUE(frame->m_motionDock->isVisible());
    EXPECT_TRUE(MenuRunCommand(CMD_SHOW_MOTION_CONTROLLER));
    EXPECT_FALSE(HostIsMotionControllerVisible());
}

TEST_F(ToolboxTest, AnimatingTheSelectionBringsUpTheHiddenMotionController)
{
    ASSERT_FALSE(HostIsMotionControllerVisible());
    {
        // Selecting needs the page as current sketch; the scope ends before the menu item is
        // triggered, as it would for a user.
        SketchScope scope(doc->CurrentPage());
        SelClear();
        SelAdd(Object(doc, 0));
    }
    frame->UpdateCommandStates();
    QAction* animate = CommandItem(CMD_ANIMATE);
    ASSERT_NE(animate, nullptr);
    ASSERT_TRUE(animate->isEnabled());
    animate->trigger();
    EXPECT_TRUE(frame->m_motionDock->isVisible());
    SketchScope scope(doc->CurrentPage());
    // The animation is stopped and the controller hidden again, because these tests start by
    // requiring it to be hidden.
    MotionStopAll(0);
    HostShowMotionController(1);
}

// The two points with their labels shown, A bold and B plain, selected.
void SelectMixedLabels(CVellumoxDoc* doc)
{
    SketchScope scope(doc->CurrentPage());
    SelClear();
    for (int index : {0, 1}) {
        SketchObject* point = ShellTest::Object(doc, index);
        LabelSetVisible(point, true, nullptr, false);
        // Weight 2 is bold and 1 is plain, which gives the selection two different weights to
        // begin with.
        point->detail->style.weight = index == 0 ? 2 : 1;
        SelAdd(point);
    }
}

int16_t Weight(CVellumoxDoc* doc, int index)
{
    // Reads the style straight from the object, so the checks do not rely on the state function
    // they are testing.
    return ShellTest::Object(doc, index)->detail->style.weight;
}

TEST_F(ToolboxTest, BoldOnAMixedSelectionMakesItBoldThenPlainAndSized)
{
    SelectMixedLabels(doc);
    frame->UpdateCommandStates();
    // Starts as true so that the false expected below must have been written by the call.
    bool checked = true;
    ASSERT_TRUE(DocTextStyleState(kIdStyleBold, &checked));
    EXPECT_FALSE(checked);  // mixed
    // A mixed selection first becomes bold throughout, weights 2 and 1 turning into 2 and 2; the
    // next Bold, on an all-bold selection, turns both plain.
    DocTextStyleCommand(kIdStyleBold);
    EXPECT_EQ(Weight(doc, 0), 2);
    EXPECT_EQ(Weight(doc, 1), 2);
    frame->UpdateCommandStates();
    ASSERT_TRUE(DocTextStyleState(kIdStyleBold, &checked));
    EXPECT_TRUE(checked);
    DocTextStyleCommand(kIdStyleBold);
    EXPECT_EQ(Weight(doc, 0), 1);
    EXPECT_EQ(Weight(doc, 1), 1);
    DocTextStyleCommand(kIdStylePlain);
    frame->UpdateCommandStates();
    ASSERT_TRUE(DocTextStyleState(kIdStylePlain, &checked));
    EXPECT_TRUE(checked);
    EXPECT_EQ(Object(doc, 1)->detail->style.slant, 1);
    // The third size item gives 12, not 11: the ids rise by one but the sizes do not.
    DocTextStyleCommand(kIdStyleSize9 + 2);  // 12 points
    EXPECT_EQ(Object(doc, 0)->detail->style.size, 12);
    EXPECT_EQ(Object(doc, 1)->detail->style.size, 12);
}

TEST_F(ToolboxTest, AFontItemGivesTheSelectionItsFont)
{
    SelectMixedLabels(doc);
    frame->UpdateCommandStates();
    // The second font item sets font 3, so an item's place in the menu and the font's number are
    // different things.
    DocFontCommand(kIdFirstFont + 1);
    EXPECT_EQ(Object(doc, 0)->detail->style.font, 3);
    EXPECT_EQ(Object(doc, 1)->detail->style.font, 3);
    EXPECT_EQ(Weight(doc, 0), 2);  // the rest of each style stays
    EXPECT_EQ(Weight(doc, 1), 1);
    // An id just past the font range must be ignored, leaving font 3 in place.
    DocFontCommand(kIdLastFont + 1);  // no font item
    EXPECT_EQ(Object(doc, 0)->detail->style.font, 3);
}

TEST_F(ToolboxTest, TextStyleItemsAreOffWithoutStyledText)
{
    {
        SketchScope scope(doc->CurrentPage());
        SelClear();
    }
    frame->UpdateCommandStates();
    bool checked = true;
    EXPECT_FALSE(DocTextStyleState(kIdStyleBold, &checked));
    // The call reports that the item is off and still clears checked, so a caller never sees a
    // stale check mark.
    EXPECT_FALSE(checked);
    // The label keeps its weight, since the command acts on the selection and that is empty.
    const int16_t before = Weight(doc, 0);
    DocTextStyleCommand(kIdStyleBold);
    EXPECT_EQ(Weight(doc, 0), before);
}

}  // namespace
