// The view's context menu: a right click on an object selects it and offers
// the commands for it; the chosen one runs as from the menu bar.
#include "scenario_fixture_b.h"

#include "core/interaction/commands.h"

namespace {

class ContextMenuTest : public ScenarioTest {
public:
    void RightPressAt(QPoint at) const
    {
        Advance(1000);
        MouseIn(QEvent::MouseMove, at, Qt::NoButton);
        QWidget* w = TheView();
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), w->mapToGlobal(QPointF(at)), Qt::RightButton,
                          Qt::RightButton, Qt::NoModifier);
        QApplication::sendEvent(w, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), w->mapToGlobal(QPointF(at)), Qt::RightButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(w, &release);
    }
};

TEST_F(ContextMenuTest, ARightClickOnAPointHidesItAndOnThePaperShowsItAgain)
{
    Click(kIdToolPoint);
    ClickAt(QPoint(100, 100));
    ChooseArrow();
    ClickEmpty();
    SketchObject* point = Last();
    ASSERT_EQ(point->visibility, kVisShown);

    QStringList seen;
    PickFromPopup("Hide", &seen);
    RightPressAt(QPoint(100, 100));
    EXPECT_TRUE(seen.contains("Hide Point")) << seen.join('|').toStdString();
    EXPECT_NE(point->visibility, kVisShown);

    // On empty paper the menu offers what concerns the whole sketch.
    seen.clear();
    PickFromPopup("Show All Hidden", &seen);
    RightPressAt(QPoint(300, 250));
    EXPECT_TRUE(seen.contains("Show All Hidden")) << seen.join('|').toStdString();
    EXPECT_FALSE(seen.contains("Hide Point"));
    EXPECT_EQ(point->visibility, kVisShown);
    Shot("context_menu");
}

}  // namespace
