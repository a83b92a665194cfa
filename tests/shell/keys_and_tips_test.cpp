// Navigation keys reaching the core's key commands, and the status line
// showing the core's current tip.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QStatusBar>
#include <QTest>

#include "core/interaction/current_tool.h"
#include "core/model/selection.h"
#include "platform/qt/host_services.h"
#include "shell_fixture.h"

namespace {

TEST_F(ShellTest, TheDeleteKeyDeletesTheSelectionThroughTheCore)
{
    CVellumoxDoc* doc = Open(path);
    ASSERT_NE(doc, nullptr);
    frame->UpdateCommandStates();
    SketchObject* segment = Object(doc, 2);
    ASSERT_NE(segment, nullptr);
    {
        SketchScope scope(doc->CurrentPage());
        SelAdd(segment);
    }
    ASSERT_EQ(gFrontSketch, doc->CurrentPage());
    // The modifiers the application knows come from the last key event.
    QTest::keyClick(View(doc), Qt::Key_Shift);
    ASSERT_EQ(QGuiApplication::queryKeyboardModifiers(), Qt::NoModifier);
    EXPECT_TRUE(HandleNavigationKey(kVkDelete));
    EXPECT_EQ(Object(doc, 2), nullptr);  // the two points stay
    EXPECT_NE(Object(doc, 1), nullptr);
    EXPECT_TRUE(HandleNavigationKey(kVkEscape));  // Escape is always the core's
    EXPECT_FALSE(HandleNavigationKey(kVkHome));    // nothing to do with Home here
}

TEST_F(ShellTest, TheStatusLineShowsTheToolsPrompt)
{
    CVellumoxDoc* doc = Open(path);
    ASSERT_NE(doc, nullptr);
    {
        SketchScope scope(doc->CurrentPage());
        ToolSetKind(kToolPoint);
    }
    StartOrStopStatusIdleTask(1);
    EXPECT_EQ(frame->statusBar()->currentMessage(), "Construct Point...");
    {
        SketchScope scope(doc->CurrentPage());
        ToolSetKind(kToolTranslate);
    }
    StartOrStopStatusIdleTask(1);
    EXPECT_NE(frame->statusBar()->currentMessage(), "Construct Point...");
}

}  // namespace
