// The Calculator as a user meets it, opened by the core's New Calculation and
// New Function commands on a real sketch: typing and the keypad make the
// calculation the sketch gets on OK; a plain calculation has no variable key
// and no Equation menu; an empty or unfinished expression keeps OK (and
// Enter) from closing; the Functions and Equation menus; Ctrl shortcuts other
// than Select All pass on; clicking a value in the sketch puts it in; the
// splitter keeps both areas at least 36 pixels high. Each step that shows the
// dialog writes a PNG into the build folder.
#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWidgetAction>

#include <functional>
#include <string>
#include <vector>

#include "core/model/kinds.h"
#include "core/values/measurements.h"
#include "platform/qt/host_services.h"
#include "shell/calc_dialog.h"
#include "shell/popup_button.h"
#include "shell_fixture.h"

namespace {

void Screenshot(QWidget* widget, const std::string& name)
{
    QDir().mkpath("screens");
    widget->grab().save(QString::fromStdString("screens/" + name + ".png"));
}

QWidget* Item(int32_t id)
{
    return FindControlById(CCalcDialog::Current(), id);
}

QWidget* Expression()
{
    return Item(kCalcExpressionId);
}

void Click(int32_t id)
{
    QTest::mouseClick(Item(id), Qt::LeftButton);
}

// The owner-drawn items of the open popup menu, in order.
std::vector<QAction*> MenuItems(QMenu* menu)
{
    std::vector<QAction*> items;
    for (QAction* action : menu->actions())
        if (qobject_cast<QWidgetAction*>(action))
            items.push_back(action);
    return items;
}

// Opens the popup button's menu and clicks its index-th item.
void ChooseFromMenu(int32_t button, size_t index, const std::string& screenshot)
{
    bool chosen = false;
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        const std::vector<QAction*> items = MenuItems(menu);
        ASSERT_LT(index, items.size());
        const QPoint at = menu->actionGeometry(items[index]).center();
        QTest::mouseMove(menu, at);
        Screenshot(menu, screenshot);
        QTest::mouseClick(menu, Qt::LeftButton, {}, at);
        chosen = true;
    });
    QTest::mouseClick(Item(button), Qt::LeftButton);
    EXPECT_TRUE(chosen);
}

class Calculator : public ShellTest {
public:
    void SetUp() override
    {
        ShellTest::SetUp();
        doc = Open(path);
        ASSERT_NE(doc, nullptr);
    }

    // Runs the command; drive runs once the Calculator is up and must close it.
    void Run(int32_t code, const std::function<void()>& drive)
    {
        bool ran = false;
        QTimer::singleShot(0, [&] {
            ASSERT_NE(CCalcDialog::Current(), nullptr);
            drive();
            ran = true;
            if (CCalcDialog* open = CCalcDialog::Current(); open && open->isVisible())
                open->reject();
        });
        frame->UpdateCommandStates();
        QAction* item = CommandItem(code);
        ASSERT_NE(item, nullptr);
        ASSERT_TRUE(item->isEnabled());
        item->trigger();
        EXPECT_TRUE(ran);
        EXPECT_EQ(CCalcDialog::Current(), nullptr);
    }

    int ObjectCount() const
    {
        int n = 0;
        for (SketchObject* o = doc->CurrentPage()->firstObject; o; o = o->next)
            ++n;
        return n;
    }
    // The value of the newest object, which must be a value.
    double LastValue() const
    {
        SketchObject* last = Object(doc, ObjectCount() - 1);
        double value = -1;
        EXPECT_TRUE(last && KindIsA(last->kind, kKindValue));
        EXPECT_TRUE(last && MeasGetValue(last, &value));
        return value;
    }

    CVellumoxDoc* doc = nullptr;
};

TEST_F(Calculator, TypedExpressionBecomesTheCalculationOnOK)
{
    Run(CMD_CALCULATE, [] {
        QTest::keyClicks(Expression(), "2+3*4");
        EXPECT_TRUE(Item(kCalcResultId)->isVisible());
        EXPECT_FALSE(Item(kCalcMessageId)->isVisible());
        EXPECT_TRUE(Item(kIdOk)->isEnabled());
        EXPECT_EQ(CCalcDialog::Current()->windowTitle(), "New Calculation");
        Screenshot(CCalcDialog::Current(), "calculator_typed");
        Click(kIdOk);
    });
    EXPECT_EQ(ObjectCount(), 4);
    EXPECT_DOUBLE_EQ(LastValue(), 14);
}

TEST_F(Calculator, PlainCalculationHasNoVariableKeyNorEquationMenu)
{
    Run(CMD_CALCULATE, [] {
        EXPECT_FALSE(Item(kCalcVariableKeyId)->isVisible());
        EXPECT_FALSE(Item(kCalcEquationId)->isVisible());
        EXPECT_FALSE(Item(kCalcEquationId)->isEnabled());
        // The point sits in the variable key's place and "0" reaches over the point's.
        EXPECT_EQ(Item(kCalcPointKeyId)->geometry(), Item(kCalcVariableKeyId)->geometry());
        const QRect zero = Item(kCalcFirstKeyId)->geometry();
        EXPECT_EQ(zero.left(), Item(kCalcFirstKeyId + 1)->geometry().left());
        EXPECT_EQ(zero.right(), Item(kCalcVariableKeyId)->geometry().left() - 5);
        Screenshot(CCalcDialog::Current(), "calculator_plain");
    });
}

TEST_F(Calculator, EmptyOrUnfinishedExpressionKeepsTheDialogOpen)
{
    Run(CMD_CALCULATE, [] {
        auto* message = qobject_cast<QLabel*>(Item(kCalcMessageId));
        EXPECT_TRUE(message->isVisible());
        EXPECT_TRUE(message->text().contains("Create an expression using the keypad")) << message->text().toStdString();
        EXPECT_FALSE(Item(kCalcResultId)->isVisible());
        EXPECT_FALSE(Item(kIdOk)->isEnabled());
        Screenshot(CCalcDialog::Current(), "calculator_empty");
        QTest::keyClick(Expression(), Qt::Key_Return);
        EXPECT_TRUE(CCalcDialog::Current()->isVisible()) << "Enter on an empty expression";
        QTest::keyClicks(Expression(), "2+");
        EXPECT_FALSE(message->isVisible());
        EXPECT_FALSE(Item(kIdOk)->isEnabled());
        QTest::keyClick(Expression(), Qt::Key_Return);
        EXPECT_TRUE(CCalcDialog::Current()->isVisible()) << "Enter on an unfinished expression";
        QTest::keyClicks(Expression(), "1");
        QTest::keyClick(Expression(), Qt::Key_Return);
    });
    EXPECT_DOUBLE_EQ(LastValue(), 3);
}

TEST_F(Calculator, CancelMakesNothing)
{
    const int before = ObjectCount();
    Run(CMD_CALCULATE, [] {
        QTest::keyClicks(Expression(), "9");
        QTest::keyClick(Expression(), Qt::Key_Escape);
    });
    EXPECT_EQ(ObjectCount(), before);
}

TEST_F(Calculator, KeypadKeysInsertTheirTokens)
{
    Run(CMD_CALCULATE, [] {
        // "(" brings its ")" along and ")" steps over it; the arrow deletes backwards.
        const int32_t keys[] = {1087, 1095, 1091, 1082, 1093, 1081, 1092, 1089, kCalcDeleteKeyId};  // 7*(2+1)9 <-
        for (int32_t id : keys)
            Click(id);
        Screenshot(CCalcDialog::Current(), "calculator_keypad");
        Click(kIdOk);
    });
    EXPECT_DOUBLE_EQ(LastValue(), 21);  // 7*(2+1)
}

TEST_F(Calculator, ClicksInTheExpressionPlaceTheCaretAndADoubleClickTakesTheNumber)
{
    const struct {
        int clicks;
        const char* typed;
        double value;
    } cases[] = {
        {1, "4", 412 + 3},  // the caret before everything
        {2, "5", 5 + 3},    // "12" selected and replaced
    };
    for (const auto& c : cases) {
        Run(CMD_CALCULATE, [&] {
            QTest::keyClicks(Expression(), "12+3");
            for (int i = 0; i < c.clicks; ++i)
                QTest::mouseClick(Expression(), Qt::LeftButton, {}, QPoint(3, 10));
            QTest::keyClicks(Expression(), c.typed);
            Click(kIdOk);
        });
        EXPECT_DOUBLE_EQ(LastValue(), c.value) << c.clicks << " clicks";
    }
}

TEST_F(Calculator, CtrlShortcutsPassOnExceptSelectAll)
{
    Run(CMD_CALCULATE, [] {
        QTest::keyClicks(Expression(), "5");
        QTest::keyClick(Expression(), Qt::Key_2, Qt::ControlModifier);  // passes on: nothing typed
        QTest::keyClick(Expression(), Qt::Key_A, Qt::ControlModifier);  // the whole expression selected
        QTest::keyClicks(Expression(), "8");
        Click(kIdOk);
    });
    EXPECT_DOUBLE_EQ(LastValue(), 8);
}

TEST_F(Calculator, FunctionsMenuInsertsABuiltInFunction)
{
    Run(CMD_CALCULATE, [] {
        ChooseFromMenu(kCalcFunctionsId, 7, "calculator_functions_menu");  // sqrt, after sin .. ln's first six and abs
        QTest::keyClicks(Expression(), "16");
        Click(kIdOk);
    });
    EXPECT_DOUBLE_EQ(LastValue(), 4);
}

TEST_F(Calculator, ValuesMenuOffersTheSketchsValues)
{
    Run(CMD_CALCULATE, [] {
        QTest::keyClicks(Expression(), "5");
        Click(kIdOk);
    });
    Run(CMD_CALCULATE, [] {
        ChooseFromMenu(kCalcValuesId, 0, "calculator_values_menu");  // the calculation, first of all
        QTest::keyClicks(Expression(), "*3");
        Click(kIdOk);
    });
    EXPECT_DOUBLE_EQ(LastValue(), 15);
}

TEST_F(Calculator, FunctionShowsItsVariableAndEquationChangesIt)
{
    const int before = ObjectCount();
    Run(CMD_NEW_FUNCTION, [] {
        auto* variable = qobject_cast<QPushButton*>(Item(kCalcVariableKeyId));
        EXPECT_TRUE(variable->isVisible());
        EXPECT_TRUE(Item(kCalcEquationId)->isVisible());
        EXPECT_EQ(variable->text(), "x");
        ChooseFromMenu(kCalcEquationId, 2, "calculator_equation_menu");  // r = f(theta)
        EXPECT_EQ(variable->text(), QString::fromUtf8("\u03B8"));
        Screenshot(CCalcDialog::Current(), "calculator_polar_function");
        QTest::keyClick(Expression(), Qt::Key_Escape);
    });
    EXPECT_EQ(ObjectCount(), before);
}

TEST_F(Calculator, ClickingAValueInTheSketchPutsItIn)
{
    Run(CMD_CALCULATE, [] {
        QTest::keyClicks(Expression(), "5");
        Click(kIdOk);
    });
    SketchObject* first = Object(doc, ObjectCount() - 1);
    ASSERT_NE(first, nullptr);
    const IntRect b = first->bounds;
    const QPoint at((b.left + b.right) / 2, (b.top + b.bottom) / 2);
    Run(CMD_CALCULATE, [&] {
        CVRKView* view = View(doc);
        Mouse(view, QEvent::MouseMove, at, Qt::NoButton);
        Mouse(view, QEvent::MouseButtonPress, at, Qt::LeftButton);
        Mouse(view, QEvent::MouseButtonRelease, at, Qt::NoButton);
        QTest::keyClicks(Expression(), "*2");
        Screenshot(CCalcDialog::Current(), "calculator_picked");
        Click(kIdOk);
    });
    EXPECT_DOUBLE_EQ(LastValue(), 10);
}

TEST_F(Calculator, SplitterKeepsBothAreasAtLeast36PixelsHigh)
{
    Run(CMD_CALCULATE, [] {
        CCalcDialog* dialog = CCalcDialog::Current();
        QWidget* result = Item(kCalcResultFrameId);
        QWidget* display = Expression();
        const struct {
            int dy;
            int resultHeight;  // -1: the expression is the one at its least
        } cases[] = {{-200, kCalcSplitMinimum}, {400, -1}};
        for (const auto& c : cases) {
            const int band = result->geometry().bottom() + 2;
            QTest::mousePress(dialog, Qt::LeftButton, {}, QPoint(result->x() + 20, band));
            QTest::mouseMove(dialog, QPoint(result->x() + 20, band + c.dy));
            QTest::mouseRelease(dialog, Qt::LeftButton, {}, QPoint(result->x() + 20, band + c.dy));
            if (c.resultHeight > 0)
                EXPECT_EQ(result->height(), c.resultHeight);
            else
                EXPECT_EQ(display->height(), kCalcSplitMinimum);
        }
        Screenshot(dialog, "calculator_split_down");
        dialog->resize(dialog->width() + 40, dialog->height() + 60);
        dialog->resize(dialog->minimumSize());
        EXPECT_GE(result->height(), kCalcSplitMinimum);
        EXPECT_GE(display->height(), kCalcSplitMinimum);
        EXPECT_EQ(result->geometry().bottom() < display->geometry().top(), true);
    });
}

}  // namespace
