// The tool chooser: held group buttons open it, the release chooses the
// hovered cell, and its size and place follow the group and the screen.
#include <gtest/gtest.h>

#include <QKeyEvent>

#include "toolbox_fixture.h"

namespace {

// The result is in the chooser's own coordinates, as the mouse events sent to it need.
QPoint CellCentre(const CToolPopout* chooser, int32_t cell)
{
    return chooser->CellOrigin(cell) + QPoint(kPopoutCellWidth / 2, kPopoutCellHeight / 2);
}

TEST_F(ToolboxTest, HoldingTheStraightedgeOpensTheChooserWhereTheRayIsChosen)
{
    // Makes another group current. Pressing a group that is not current only starts the deadline,
    // and the chooser opens once that has passed.
    Click(kIdToolPoint);
    Press(kIdStraightGroup);
    EXPECT_EQ(frame->m_pToolHold->Chooser(), nullptr);  // another group is current: it waits
    EXPECT_TRUE(Button(kIdStraightGroup)->isDown());
    PassDeadline();
    CToolPopout* chooser = frame->m_pToolHold->Chooser();
    ASSERT_NE(chooser, nullptr);
    EXPECT_TRUE(chooser->isVisible());
    EXPECT_EQ(chooser->MemberCount(), 3);
    EXPECT_EQ(chooser->size(), QSize(119, 36));  // beside the vertical toolbox
    EXPECT_EQ(chooser->Hovered(), 0);
    Mouse(chooser, QEvent::MouseMove, CellCentre(chooser, 2), Qt::LeftButton);
    EXPECT_EQ(chooser->Hovered(), 2);
    Screenshot(chooser, "tool_popout_ray");
    // A release event lists the buttons still held, which is none here. The release takes the
    // hovered cell, 2, and the same 2 appears as the second number of the selection below.
    Mouse(chooser, QEvent::MouseButtonRelease, CellCentre(chooser, 2), Qt::NoButton);
    EXPECT_FALSE(chooser->isVisible());
    EXPECT_EQ(frame->m_pToolHold->Chooser(), nullptr);
    EXPECT_EQ(gToolKind, kToolRay);
    EXPECT_EQ(Selection(), std::make_pair(4, 2));
    EXPECT_EQ(bar->ButtonImage(kIdStraightGroup), 6);
    EXPECT_TRUE(Button(kIdStraightGroup)->isChecked());
    EXPECT_FALSE(Button(kIdStraightGroup)->isDown());
    // The group now stands for the ray.
    Click(kIdToolPoint);
    // A short click no longer needs the chooser: the group remembers the member chosen last, so
    // the ray comes back.
    Click(kIdStraightGroup);
    EXPECT_EQ(gToolKind, kToolRay);
}

TEST_F(ToolboxTest, AGroupAlreadyCurrentOpensItsChooserAtOnce)
{
    // Nothing is clicked first, because the arrow group is already current when the test begins.
    // The chooser therefore opens on the press itself, without a deadline.
    Press(kIdArrowGroup);
    CToolPopout* chooser = frame->m_pToolHold->Chooser();
    ASSERT_NE(chooser, nullptr);
    EXPECT_FALSE(frame->m_pToolHold->Deadline().isActive());
    // A key closes it with the cell hovered then: the current tool.
    QKeyEvent key(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // Sent straight to the chooser, so the test does not depend on which window has the keyboard
    // focus.
    QApplication::sendEvent(chooser, &key);
    EXPECT_EQ(frame->m_pToolHold->Chooser(), nullptr);
    EXPECT_EQ(gToolKind, kToolTranslate);
    EXPECT_TRUE(Button(kIdArrowGroup)->isChecked());
}

TEST_F(ToolboxTest, AReleaseBeforeTheDeadlineChoosesTheShownMember)
{
    // Makes the line the member that the group shows. The compass then takes over, so that the
    // press below falls on a group that is not current and has to wait.
    PaletteSelect(4, 3);
    Click(kIdToolCompass);
    Press(kIdStraightGroup);
    Release(kIdStraightGroup, Centre(kIdStraightGroup));
    EXPECT_EQ(frame->m_pToolHold->Chooser(), nullptr);
    EXPECT_FALSE(frame->m_pToolHold->Deadline().isActive());
    EXPECT_EQ(gToolKind, kToolLine);
    EXPECT_TRUE(Button(kIdStraightGroup)->isChecked());
}

TEST_F(ToolboxTest, LeavingTheButtonStopsTheDeadlineAndAReleaseOffItDoesNothing)
{
    Click(kIdToolCompass);
    Press(kIdStraightGroup);
    // In the button's coordinates, 40 pixels beyond its right edge.
    const QPoint away(Button(kIdStraightGroup)->width() + 40, 5);
    Mouse(Button(kIdStraightGroup), QEvent::MouseMove, away, Qt::LeftButton);
    EXPECT_FALSE(frame->m_pToolHold->Deadline().isActive());
    EXPECT_FALSE(Button(kIdStraightGroup)->isDown());
    // Back over it the deadline runs again.
    Mouse(Button(kIdStraightGroup), QEvent::MouseMove, Centre(kIdStraightGroup), Qt::LeftButton);
    EXPECT_TRUE(frame->m_pToolHold->Deadline().isActive());
    // Leaves once more with the deadline running, so the release happens off the button. The
    // compass must stay current and no button may remain held.
    Mouse(Button(kIdStraightGroup), QEvent::MouseMove, away, Qt::LeftButton);
    Release(kIdStraightGroup, away);
    EXPECT_EQ(gToolKind, kToolCompass);
    EXPECT_TRUE(Button(kIdToolCompass)->isChecked());
    EXPECT_EQ(frame->m_pToolHold->HeldId(), 0);
}

TEST_F(ToolboxTest, AReleaseOutsideTheStripChoosesNothing)
{
    Click(kIdToolPoint);
    Press(kIdArrowGroup);
    PassDeadline();
    CToolPopout* chooser = frame->m_pToolHold->Chooser();
    ASSERT_NE(chooser, nullptr);
    // The strip beside the vertical toolbox is 36 high, so y = 80 lies below it and no cell is
    // hovered. Releasing there closes the choice without changing the tool.
    Mouse(chooser, QEvent::MouseMove, QPoint(40, 80), Qt::LeftButton);
    EXPECT_EQ(chooser->Hovered(), -1);
    Mouse(chooser, QEvent::MouseButtonRelease, QPoint(40, 80), Qt::NoButton);
    EXPECT_EQ(gToolKind, kToolPoint);
    EXPECT_EQ(Selection(), std::make_pair(0, 2));
    EXPECT_TRUE(Button(kIdToolPoint)->isChecked());
    EXPECT_FALSE(Button(kIdArrowGroup)->isChecked());
}

TEST_F(ToolboxTest, UnderAHorizontalToolboxTheChooserRunsDownwards)
{
    frame->addToolBar(Qt::TopToolBarArea, bar);
    // The expected size and position hold only for a horizontal bar, so the test stops here if the
    // move did not turn it.
    ASSERT_EQ(bar->orientation(), Qt::Horizontal);
    Press(kIdArrowGroup);
    CToolPopout* chooser = frame->m_pToolHold->Chooser();
    ASSERT_NE(chooser, nullptr);
    EXPECT_EQ(chooser->size(), QSize(35, 123));
    // The button's lower left corner on the screen, where the top left corner of the chooser has
    // to be.
    const QPoint below = Button(kIdArrowGroup)->mapToGlobal(QPoint(0, Button(kIdArrowGroup)->height()));
    EXPECT_EQ(chooser->pos(), below);
    Mouse(chooser, QEvent::MouseMove, CellCentre(chooser, 3), Qt::LeftButton);
    Screenshot(chooser, "tool_popout_downwards");
    Mouse(chooser, QEvent::MouseButtonRelease, CellCentre(chooser, 3), Qt::NoButton);
    EXPECT_EQ(gToolKind, kToolDilate);
    EXPECT_EQ(bar->ButtonImage(kIdArrowGroup), 2);
    // Puts the bar back on the left, so that the changed orientation does not outlast the test.
    frame->addToolBar(Qt::LeftToolBarArea, bar);
}

TEST(ToolPopoutGeometry, SizesAndPlacesFollowTheOrientation)
{
    const QRect work(0, 0, 800, 600);
    // To the right the strip starts 3 pixels beyond the position, and downwards 3 across and 1
    // down. In the last row y would be 550 + 1 = 551 and the end 551 + 123 = 674, past the work
    // area's 600, so it is moved up to 478.
    const struct {
        int32_t orientation;
        QPoint position;
        QSize size;
        QPoint place;
    } cases[] = {
        {CToolPopout::kRight, {100, 100}, {119, 36}, {103, 100}},
        {CToolPopout::kLeft, {100, 100}, {119, 36}, {19, 100}},
        {CToolPopout::kDown, {100, 100}, {35, 123}, {103, 101}},
        {CToolPopout::kDown, {100, 550}, {35, 123}, {103, 478}},  // pushed up to end at the bottom
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.orientation);
        EXPECT_EQ(CToolPopout::SizeFor(3, c.orientation), c.size);
        EXPECT_EQ(CToolPopout::PlaceFor(c.position, 3, c.orientation, work), c.place);
    }
}

TEST(ToolPopoutGeometry, TheHoveredCellFollowsThePointerWithinTheStrip)
{
    CToolPopout right(4, {}, CToolPopout::kRight);
    CToolPopout left(4, {}, CToolPopout::kLeft);
    CToolPopout down(4, {}, CToolPopout::kDown);
    // The strips are shown before they are asked for cells and hidden again when the table is
    // done.
    for (CToolPopout* chooser : {&right, &left, &down})
        chooser->Show();
    // On the left strip the cells count from the right end, so x = 5 is cell 3 there but cell 0 on
    // the right strip. Downwards y decides: 5 is cell 0 and 60 is cell 2. A point off the cells
    // gives -1 in either direction, as x = 118, x = -3 and y = 31 do on the right strip.
    const struct {
        const CToolPopout* chooser;
        QPoint at;
        int32_t cell;
    } cases[] = {
        {&right, {5, 10}, 0},   {&right, {30, 10}, 1},  {&right, {90, 10}, 3},  {&right, {118, 10}, -1},
        {&right, {30, 31}, -1}, {&right, {-3, 10}, -1}, {&left, {5, 10}, 3},    {&left, {90, 10}, 0},
        {&down, {10, 5}, 0},    {&down, {10, 60}, 2},   {&down, {40, 60}, -1},  {&down, {10, 120}, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.chooser->CellAt(c.at), c.cell) << c.at.x() << "," << c.at.y();
    for (CToolPopout* chooser : {&right, &left, &down})
        chooser->hide();
}

}  // namespace
