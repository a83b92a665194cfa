// The main frame's menus as the core's menu stream builds them: the framework
// commands the File items hand on, Close and Quit through their command rows,
// and the Undo item taking back a drag.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenuBar>
#include <QPointer>

#include "core/data/startup.h"
#include "core/interaction/commands.h"
#include "platform/qt/menus.h"
#include "shell_fixture.h"

namespace {

// Drives the main frame through its menu actions and checks the effect on the child windows, the
// frame's visibility and a point's position. The tests open documents through the shared fixture,
// fetch an action by command code or by its place in the Edit menu, trigger it and compare the
// state afterwards. Where an item's state depends on what happened just before,
// UpdateCommandStates runs first. Where windows close, the pending deletions are delivered before
// the children are counted.
QStringList TopTitles(const QMenuBar* bar)
{
    QStringList titles;
    for (const QAction* a : bar->actions())
        titles << a->text();
    return titles;
}

TEST_F(ShellTest, TheMenuBarIsBuiltFromTheCoresStream)
{
    EXPECT_EQ(MenuSkeleton(), frame->menuBar());
    EXPECT_EQ(TopTitles(frame->menuBar()), QStringList({"&File", "&Edit", "&Display", "&Construct", "&Transform",
                                                        "&Measure", "&Graph", "&Help"}));
    for (const int32_t code : {CMD_NEW_SKETCH, CMD_OPEN, CMD_SAVE, CMD_CLOSE, CMD_QUIT, CMD_UNDO, CMD_REDO})
        EXPECT_NE(CommandItem(code), nullptr) << code;
}

TEST_F(ShellTest, FileItemsOpenAndCloseWindowsThroughTheirCommands)
{
    ASSERT_NE(Open(path), nullptr);
    const struct {
        int32_t code;
        // Expected change in the number of child windows: from the one opened above the count goes
        // 1, 2, 1, 0.
        qsizetype change;
    } cases[] = {
        {CMD_NEW_SKETCH, 1},
        {CMD_CLOSE, -1},
        {CMD_CLOSE, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        frame->UpdateCommandStates();
        QAction* item = CommandItem(c.code);
        ASSERT_NE(item, nullptr);
        ASSERT_TRUE(item->isEnabled());
        const qsizetype before = frame->Children().size();
        item->trigger();
        // No event loop runs between the trigger and the count, so a child that waits for
        // deleteLater would still be counted without this.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(frame->Children().size(), before + c.change);
    }
    frame->UpdateCommandStates();
    EXPECT_FALSE(CommandItem(CMD_CLOSE)->isEnabled());  // no window is left
}

TEST_F(ShellTest, QuitClosesEveryWindowAndTakesTheRequest)
{
    ASSERT_NE(Open(path), nullptr);
    ASSERT_NE(Open(path), nullptr);
    frame->show();
    frame->UpdateCommandStates();
    QAction* quit = CommandItem(CMD_QUIT);
    ASSERT_NE(quit, nullptr);
    quit->trigger();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(frame->Children().isEmpty());
    EXPECT_FALSE(frame->isVisible());
    int32_t saveOnExit = 0;
    int32_t value = 0;
    // Zero means that no quit request is pending any more: triggering the item has already
    // consumed it.
    EXPECT_EQ(CoreQuitRequested(&saveOnExit, &value), 0);
    EXPECT_EQ(saveOnExit, 0);
    frame->show();
}

TEST_F(ShellTest, TheUndoItemTakesBackTheDrag)
{
    CVellumoxDoc* doc = Open(path);
    ASSERT_NE(doc, nullptr);
    // Moves the point's x from 40 to 60; the undo below must bring back exactly 40.
    Drag(View(doc), QPoint(40, 50), QPoint(60, 120));
    ASSERT_DOUBLE_EQ(PositionOf(doc, 0).x, 60);
    ASSERT_TRUE(EditAction(0)->isEnabled());
    EditAction(0)->trigger();
    EXPECT_DOUBLE_EQ(PositionOf(doc, 0).x, 40);
    frame->UpdateCommandStates();
    EXPECT_TRUE(EditAction(1)->isEnabled());
    EXPECT_EQ(ItemText(EditAction(1)), "&Redo Translate Point");
}

}  // namespace
