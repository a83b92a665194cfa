// The fixture of the whole-program scenarios: the main window shown with a new
// empty sketch from File > New, and a user's hands: toolbox clicks, presses,
// drags and Shift-clicks at sketch points, menu commands chosen by their
// items, and the main window's picture written into the build folder.
#pragma once

#include <QFileDialog>
#include <QTest>
#include <QToolButton>

#include <string>
#include <vector>

#include "construction_dialog_fixture.h"
#include "core/geometry/point.h"
#include "core/interaction/palette.h"
#include "core/values/measurements.h"
#include "shell/toolbox_bar.h"

class ConstructScenario : public ConstructionDialogTest {
public:
    // The dialogs' helpers without their two-point document.
    void SetUp() override
    {
        ShellTest::SetUp();
        frame->resize(900, 700);
        frame->show();
        ASSERT_TRUE(RunCommand(CMD_NEW_SKETCH));
        QApplication::processEvents();
        doc = frame->ActiveDocument();
        ASSERT_NE(doc, nullptr);
        ASSERT_EQ(Page()->firstObject, nullptr);
        frame->ActiveChild()->parentWidget()->showMaximized();
        QApplication::processEvents();
    }
    void TearDown() override
    {
        // The next tests expect the translate arrow.
        ClickTool(kIdArrowGroup);
        ShellTest::TearDown();
    }

    // A press on the group already in use opens its chooser instead, so a
    // user who has that group's tool clicks nothing.
    void ClickTool(int32_t id) const
    {
        int32_t group = 0;
        int32_t member = 0;
        PaletteGetSelection(&group, &member);
        constexpr int32_t kArrows = 1;
        constexpr int32_t kStraightedges = 4;
        if ((id == kIdArrowGroup && group == kArrows) || (id == kIdStraightGroup && group == kStraightedges))
            return;
        QToolButton* button = frame->m_pToolbox->Button(id);
        const QPoint at = button->rect().center();
        Mouse(button, QEvent::MouseButtonPress, at, Qt::LeftButton);
        Mouse(button, QEvent::MouseButtonRelease, at, Qt::NoButton);
    }

    // The client point of the view showing the sketch point.
    QPointF Client(RealPoint p) const
    {
        const CVRKView* view = View(doc);
        return {p.x - view->m_port.scrollX, p.y - view->m_port.scrollY};
    }
    void Send(QEvent::Type type, RealPoint at, Qt::MouseButtons buttons, Qt::KeyboardModifiers mods = {}) const
    {
        CVRKView* view = View(doc);
        const QPointF client = Client(at);
        QMouseEvent event(type, client, view->mapToGlobal(client), Qt::LeftButton, buttons, mods);
        QApplication::sendEvent(view, &event);
    }
    // A click at the sketch point, with Shift to add to the selection.
    void ClickAt(RealPoint at, Qt::KeyboardModifiers mods = {}) const
    {
        Send(QEvent::MouseMove, at, Qt::NoButton, mods);
        Send(QEvent::MouseButtonPress, at, Qt::LeftButton, mods);
        Send(QEvent::MouseButtonRelease, at, Qt::NoButton, mods);
    }
    // A click on the empty sketch clears the selection; Shift-clicks then
    // select the objects at the points.
    void SelectByClicks(std::initializer_list<RealPoint> points) const
    {
        ClickAt(kEmptyPlace);
        for (RealPoint p : points)
            ClickAt(p, Qt::ShiftModifier);
    }
    static constexpr RealPoint kEmptyPlace = {620, 560};
    void DragFrom(RealPoint from, RealPoint to) const
    {
        Send(QEvent::MouseMove, from, Qt::NoButton);
        Send(QEvent::MouseButtonPress, from, Qt::LeftButton);
        for (int step = 1; step <= 4; ++step)
            Send(QEvent::MouseMove, {from.x + (to.x - from.x) * step / 4, from.y + (to.y - from.y) * step / 4},
                 Qt::LeftButton);
        Send(QEvent::MouseButtonRelease, to, Qt::NoButton);
    }
    // Segments from each point to the next with the straightedge, click by click.
    void DrawSegments(std::initializer_list<RealPoint> corners) const
    {
        ClickTool(kIdStraightGroup);
        const std::vector<RealPoint> points(corners);
        for (size_t i = 0; i + 1 < points.size(); ++i) {
            ClickAt(points[i]);
            ClickAt(points[i + 1]);
        }
        ClickTool(kIdArrowGroup);
    }

    static RealPoint Mid(RealPoint a, RealPoint b) { return {(a.x + b.x) / 2, (a.y + b.y) / 2}; }
    static RealPoint Centre(const SketchObject* o)
    {
        const IntRect box = ObjOuterBoxOrBounds(o);
        return {(box.left + box.right) / 2.0, (box.top + box.bottom) / 2.0};
    }
    RealPoint Position(const SketchObject* point) const
    {
        SketchScope scope(Page());
        return PointPosition(point);
    }
    SketchObject* Parent(const SketchObject* o, uint16_t index) const
    {
        SketchScope scope(Page());
        return ObjParent(o, index);
    }
    double Value(const SketchObject* o) const
    {
        SketchScope scope(Page());
        double value = 0;
        EXPECT_TRUE(MeasGetValue(o, &value));
        return value;
    }
    std::vector<SketchObject*> Selected() const
    {
        std::vector<SketchObject*> found;
        SketchScope scope(Page());
        for (SketchObject* o = Page()->firstObject; o; o = o->next)
            if (SelIsSelected(o))
                found.push_back(o);
        return found;
    }

    // Runs the command from its menu item and answers the file dialog it
    // shows as a user types: the folder and Enter unless it is open already,
    // then the name and Enter.
    bool RunWithFileDialog(int32_t code, const QString& file)
    {
        bool answered = false;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            QLineEdit* field = ActiveFileNameField(dialog);
            ASSERT_NE(field, nullptr);
            const QFileInfo info(file);
            for (const QString& typed : {info.path(), info.fileName()}) {
                if (typed == info.path() && QFileInfo(dialog->directory().path()) == QFileInfo(typed))
                    continue;
                RetypeField(field, typed);
                // The name's completion list, when it shows, would take the Enter.
                if (QWidget* completion = QApplication::activePopupWidget())
                    completion->hide();
                QTest::keyClick(field, Qt::Key_Return);
            }
            answered = !dialog->isVisible();
            if (!answered)
                dialog->reject();
        });
        return RunCommand(code) && answered;
    }

    // Opens the menu that holds the command's item, with Shift held when
    // asked, and clicks the item; false when it is missing or disabled. The
    // item's text as the open menu showed it, without mnemonics, goes to text.
    bool ChooseFromMenuBar(int32_t code, bool shift, QString* text = nullptr)
    {
        QAction* item = CommandItem(code);
        QMenu* menu = nullptr;
        for (QObject* holder : item ? item->associatedObjects() : QList<QObject*>())
            if (auto* popup = qobject_cast<QMenu*>(holder))
                menu = popup;
        if (!menu)
            return false;
        if (shift)
            QTest::keyPress(frame->windowHandle(), Qt::Key_Shift, Qt::ShiftModifier);
        menu->popup(frame->mapToGlobal(QPoint(60, 30)));
        EXPECT_TRUE(QTest::qWaitForWindowExposed(menu));
        if (text)
            *text = ItemText(item).remove(QChar(u'&'));
        const bool enabled = item->isEnabled();
        if (enabled)
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
        else
            menu->close();
        if (shift)
            QTest::keyRelease(frame->windowHandle(), Qt::Key_Shift, Qt::ShiftModifier);
        QApplication::processEvents();
        return enabled;
    }

    void Shot(const std::string& name) const
    {
        QApplication::processEvents();
        Screenshot(frame, "scenario_" + name);
    }
};

// Two sketch points within a pixel of each other.
inline void ExpectNearPoint(RealPoint actual, RealPoint expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1.0);
    EXPECT_NEAR(actual.y, expected.y, 1.0);
}
