// The fixture of the scenarios a teacher plays through the whole program: the
// test document open in the main frame, and helpers that only touch what a
// user touches (the toolbox, the view's mouse, the menu items, the keys and
// the dialogs' widgets). Time stands still on a clock of the test's own.
#pragma once

#include <QDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <string>

#include "core/base/clock.h"
#include "core/model/classes.h"
#include "core/model/kind_table.h"
#include "toolbox_fixture.h"

// The palette group of the arrows.
constexpr int32_t kArrowsGroup = 1;

class ScenarioTest : public ToolboxTest {
public:
    void SetUp() override
    {
        sNow = 1000;
        previousClock = ClockSetSource({.now = [] { return sNow; }, .pause = [](Tick until) { sNow = until; }});
        ToolboxTest::SetUp();
    }
    void TearDown() override
    {
        ToolboxTest::TearDown();
        ClockSetSource(previousClock);
    }

    static void Advance(Tick milliseconds) { sNow += milliseconds; }

    CVRKView* TheView() const { return View(doc); }
    // The client point of a sketch point of the view's page.
    QPoint ClientOf(RealPoint at) const
    {
        const RealPoint origin = TheView()->ClientToSketch(QPointF(0, 0));
        return QPoint(static_cast<int>(std::lround(at.x - origin.x)), static_cast<int>(std::lround(at.y - origin.y)));
    }
    void MouseIn(QEvent::Type type, QPoint at, Qt::MouseButtons buttons, Qt::KeyboardModifiers mods = {}) const
    {
        QWidget* w = TheView();
        QMouseEvent event(type, QPointF(at), w->mapToGlobal(QPointF(at)), Qt::LeftButton, buttons, mods);
        QApplication::sendEvent(w, &event);
    }
    // The mouse comes to the point first, as a hand would bring it, and a
    // second passes, so that no two clicks make a double click.
    void ClickAt(QPoint at, Qt::KeyboardModifiers mods = {}) const
    {
        Advance(1000);
        MouseIn(QEvent::MouseMove, at, Qt::NoButton, mods);
        MouseIn(QEvent::MouseButtonPress, at, Qt::LeftButton, mods);
        MouseIn(QEvent::MouseButtonRelease, at, Qt::NoButton, mods);
    }
    void DragIn(QPoint from, QPoint to) const
    {
        Advance(1000);
        MouseIn(QEvent::MouseMove, from, Qt::NoButton);
        Drag(TheView(), from, to);
    }
    // The arrow from the toolbox; a click on the group while it is current
    // would open its chooser instead.
    void ChooseArrow() const
    {
        if (Selection().first != kArrowsGroup)
            Click(kIdArrowGroup);
    }
    // Clicks on the sketch objects with the arrow after a click on the empty
    // sketch, the others with Shift, so that they are the selection in order.
    void SelectByClicks(std::initializer_list<QPoint> points) const
    {
        ChooseArrow();
        ClickEmpty();
        for (QPoint at : points)
            ClickAt(at, Qt::ShiftModifier);
        frame->UpdateCommandStates();
    }
    // Clicks the empty corner of the view, which leaves nothing selected.
    void ClickEmpty() const { ClickAt(QPoint(kViewWidth - 4, kViewHeight - 4)); }

    // Chooses the menu item of the command as a user would: the menus are
    // refreshed first, and a disabled item answers false.
    bool Choose(int32_t code) const
    {
        frame->UpdateCommandStates();
        QAction* item = CommandItem(code);
        if (!item || !item->isEnabled())
            return false;
        item->trigger();
        QCoreApplication::processEvents();
        return true;
    }
    // Chooses the command while the dialog it opens is driven by drive, which
    // must close it; false when no modal dialog came up.
    bool ChooseWithDialog(int32_t code, const std::function<void(QWidget*)>& drive) const
    {
        bool shown = false;
        QTimer::singleShot(0, [&] {
            QWidget* dialog = QApplication::activeModalWidget();
            if (!dialog)
                return;
            shown = true;
            drive(dialog);
        });
        return Choose(code) && shown;
    }

    // Once a popup menu is open, chooses its item whose text (without the
    // mnemonics) starts with the prefix, with the Return key; the texts seen
    // go into seen.
    static void PickFromPopup(const QString& prefix, QStringList* seen)
    {
        auto* timer = new QTimer;
        QObject::connect(timer, &QTimer::timeout, [timer, prefix, seen] {
            auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!popup)
                return;
            timer->stop();
            timer->deleteLater();
            for (QAction* action : popup->actions()) {
                const QString text = action->text().remove('&');
                seen->append(text);
                if (text.startsWith(prefix) && action->isEnabled() && !popup->activeAction())
                    popup->setActiveAction(action);
            }
            QTest::keyClick(popup, popup->activeAction() ? Qt::Key_Return : Qt::Key_Escape);
        });
        timer->start(5);
    }
    // Once a modal dialog is up (the one find gives, else the active modal
    // widget), hands it to drive, which must close it.
    static void AnswerDialog(const std::function<void(QWidget*)>& drive,
                             QWidget* (*find)() = &QApplication::activeModalWidget)
    {
        auto* timer = new QTimer;
        QObject::connect(timer, &QTimer::timeout, [timer, drive, find] {
            QWidget* dialog = find();
            if (dialog && !dialog->isVisible())
                return;
            if (!dialog)
                return;
            timer->stop();
            timer->deleteLater();
            drive(dialog);
        });
        timer->start(5);
    }
    // A click on the custom-tools button that opens its menu: at once
    // without a current tool, else after the hold.
    void OpenCustomToolsMenu() const
    {
        Press(kIdToolCustom);
        if (frame->m_pToolHold->Deadline().isActive())
            PassDeadline();
        if (Button(kIdToolCustom)->isDown())
            Release(kIdToolCustom, Centre(kIdToolCustom));
    }

    int ObjectCount() const
    {
        int n = 0;
        for (SketchObject* o = doc->CurrentPage()->firstObject; o; o = o->next)
            ++n;
        return n;
    }
    SketchObject* Last() const { return Object(doc, ObjectCount() - 1); }
    // The newest object of the class, or null.
    SketchObject* NewestOfClass(int32_t objClass) const
    {
        SketchObject* found = nullptr;
        for (SketchObject* o = doc->CurrentPage()->firstObject; o; o = o->next)
            if (o->objClass == objClass)
                found = o;
        return found;
    }

    // The main window as it is now, into screens/scenario_<name>.png.
    void Shot(const std::string& name) const
    {
        QCoreApplication::processEvents();
        QDir().mkpath("screens");
        frame->grab().save(QString::fromStdString("screens/scenario_" + name + ".png"));
    }

    static inline Tick sNow = 1000;
    ClockSource previousClock{};
};

// The scenarios with the main window shown at a size of its own; a popup a
// test left open is closed after it.
class ShownFrameTest : public ScenarioTest {
public:
    void SetUp() override
    {
        ScenarioTest::SetUp();
        frame->resize(900, 700);
        frame->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
    }
    void TearDown() override
    {
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
        ScenarioTest::TearDown();
    }
};
