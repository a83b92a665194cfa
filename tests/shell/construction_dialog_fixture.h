// What the tests of the construction and value dialogs share: the two-point
// document open in its window, commands run from their menu items, the
// dialog found once it is up, clicks into it and into the sketch's view, and
// a screenshot of each dialog in the build folder.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <functional>
#include <string>

#include "core/model/classes.h"
#include "core/model/selection.h"
#include "platform/qt/host_services.h"
#include "shell/dialog_base.h"
#include "shell_fixture.h"

class ConstructionDialogTest : public ShellTest {
public:
    void SetUp() override
    {
        ShellTest::SetUp();
        frame->show();
        doc = Open(path);
        ASSERT_NE(doc, nullptr);
        QApplication::processEvents();
    }

    Sketch* Page() const { return doc->CurrentPage(); }

    // Selects exactly these objects of the page.
    void Select(std::initializer_list<SketchObject*> objects)
    {
        SketchScope scope(Page());
        SelClear();
        for (SketchObject* o : objects)
            SelAdd(o);
    }

    // Runs the command from its menu item; false when the item is missing or disabled.
    bool RunCommand(int32_t code)
    {
        frame->UpdateCommandStates();
        QAction* item = CommandItem(code);
        if (!item || !item->isEnabled())
            return false;
        item->trigger();
        return true;
    }

    // Runs drive once the dialog of the type is up; a dialog that picks runs
    // without Qt's modality, so it is looked for among the shown windows.
    template <typename Dialog>
    static void WhenShown(std::function<void(Dialog*)> drive)
    {
        QTimer::singleShot(0, [drive] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* dialog = dynamic_cast<Dialog*>(w); dialog && dialog->isVisible()) {
                    drive(dialog);
                    return;
                }
            ADD_FAILURE() << "the dialog did not appear";
        });
    }

    static void Screenshot(QWidget* widget, const std::string& name)
    {
        QDir().mkpath("screens");
        widget->grab().save(QString::fromStdString("screens/" + name + ".png"));
    }

    template <typename W = QWidget>
    static W* Control(QWidget* dialog, int32_t id)
    {
        return qobject_cast<W*>(FindControlById(dialog, id));
    }
    // Radio buttons and check boxes take clicks on their box and text only.
    static void Click(QWidget* dialog, int32_t id)
    {
        QWidget* control = Control(dialog, id);
        if (qobject_cast<QRadioButton*>(control) || qobject_cast<QCheckBox*>(control))
            ClickIndicator(static_cast<QAbstractButton*>(control));
        else
            QTest::mouseClick(control, Qt::LeftButton);
    }
    static void Type(QWidget* dialog, int32_t id, const char* text)
    {
        auto* edit = Control<QLineEdit>(dialog, id);
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }
    static QString Text(QWidget* dialog, int32_t id)
    {
        if (auto* label = Control<QLabel>(dialog, id))
            return label->text();
        if (auto* button = Control<QAbstractButton>(dialog, id))
            return button->text();
        return QString();
    }
    static bool Shown(QWidget* dialog, int32_t id) { return Control(dialog, id)->isVisible(); }
    static bool Enabled(QWidget* dialog, int32_t id) { return Control(dialog, id)->isEnabled(); }

    // Once a popup menu is open, inspect sees it and the item of the text is
    // chosen with the Return key (none closes it with Escape).
    static void ChooseFromPopup(const QString& text, std::function<void(QMenu*)> inspect = {})
    {
        auto* timer = new QTimer;
        QObject::connect(timer, &QTimer::timeout, [timer, text, inspect] {
            auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!popup)
                return;
            timer->stop();
            timer->deleteLater();
            if (inspect)
                inspect(popup);
            for (QAction* action : popup->actions())
                if (!text.isEmpty() && action->text() == text)
                    popup->setActiveAction(action);
            EXPECT_TRUE(text.isEmpty() || popup->activeAction()) << text.toStdString();
            QTest::keyClick(popup, text.isEmpty() || !popup->activeAction() ? Qt::Key_Escape : Qt::Key_Return);
        });
        timer->start(10);
    }
    static QAction* MenuItem(QMenu* menu, const QString& text)
    {
        for (QAction* action : menu->actions())
            if (action->text() == text)
                return action;
        return nullptr;
    }

    // A click on the sketch at a point of the view, as the picking sees it.
    void ClickSketch(QPoint at) const
    {
        CVRKView* view = View(doc);
        Mouse(view, QEvent::MouseMove, at, Qt::NoButton);
        Mouse(view, QEvent::MouseButtonPress, at, Qt::LeftButton);
        Mouse(view, QEvent::MouseButtonRelease, at, Qt::NoButton);
    }

    // The page's objects of the class, oldest first.
    std::vector<SketchObject*> ObjectsOfClass(int32_t objClass) const
    {
        std::vector<SketchObject*> found;
        for (SketchObject* o = Page()->firstObject; o; o = o->next)
            if (o->objClass == objClass)
                found.push_back(o);
        return found;
    }
    // How many points of the page lie within a tenth of a pixel of the place.
    int PointsAt(double x, double y) const
    {
        SketchScope scope(Page());
        int count = 0;
        for (SketchObject* o : ObjectsOfClass(kClassPoint)) {
            const RealPoint p = PointPosition(o);
            if (o->defined && std::fabs(p.x - x) < 0.1 && std::fabs(p.y - y) < 0.1)
                ++count;
        }
        return count;
    }
    int ObjectCount() const
    {
        int count = 0;
        for (SketchObject* o = Page()->firstObject; o; o = o->next)
            ++count;
        return count;
    }
    bool BoxShown(const std::string& text) const
    {
        for (const ShownBox& box : ShellBoxes())
            if (box.text == text)
                return true;
        return false;
    }

    CVellumoxDoc* doc = nullptr;
};
