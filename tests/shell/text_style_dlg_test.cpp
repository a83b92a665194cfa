// The Text Style dialog as a user meets it, run through the host's dialog of
// kind 6 and through the core's Text Style command on a selected point: the
// size field and its list, the three-state boxes that keep "inherit", the
// colour menu, and that only OK hands the style back. Each run writes a PNG
// into the build folder.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include <functional>
#include <string>

#include "core/model/selection.h"
#include "core/model/styles.h"
#include "core/text/text_style_dialog.h"
#include "platform/qt/host_services.h"
#include "platform/qt/menus.h"
#include "shell/text_style_dlg.h"
#include "shell_fixture.h"

namespace {

void Screenshot(QWidget* widget, const std::string& name)
{
    QDir().mkpath("screens");
    widget->grab().save(QString::fromStdString("screens/" + name + ".png"));
}

template <typename T>
T* Item(int32_t id)
{
    // Looks in the active modal dialog, so it works only while the dialog is up. The result is
    // null if the control is of another type than T.
    return qobject_cast<T*>(FindControlById(QApplication::activeModalWidget(), id));
}

QComboBox* Size()
{
    return Item<QComboBox>(kStyleSizeId);
}

QCheckBox* Box(int32_t id)
{
    return Item<QCheckBox>(id);
}

// Runs the dialog on the style; drive runs once it is up and closes it.
bool RunOn(TextStyle* style, const std::function<void()>& drive)
{
    bool ran = false;
    // Queued before the dialog starts, because TextStyleDialogRun blocks until it closes; the
    // callback then runs in the dialog's event loop. Capturing by reference works since this
    // function is still waiting on its stack.
    QTimer::singleShot(0, [&] {
        ASSERT_NE(QApplication::activeModalWidget(), nullptr);
        drive();
        // Set only after the assertion above has passed and drive has returned. If the dialog
        // never came up, the flag stays false and the check after the run reports it.
        ran = true;
        // Closes a dialog that drive left open, whether on purpose or after a failed assertion, as
        // the run would otherwise not return. A test that wants a plain Cancel can therefore do
        // nothing to close it.
        if (QWidget* open = QApplication::activeModalWidget(); open && dynamic_cast<CTextStyleDlg*>(open))
            static_cast<CTextStyleDlg*>(open)->reject();
    });
    const bool ok = TextStyleDialogRun(style, "Label Style");
    EXPECT_TRUE(ran);
    return ok;
}

void PressOk()
{
    QTest::mouseClick(Item<QWidget>(kIdOk), Qt::LeftButton);
}

// In weight, slant and underline 0 means inherit, 1 off and 2 on; a size of 0 is inherited too.
// The remaining fields are zeroed.
TextStyle StyleOf(int16_t size, int16_t weight, int16_t slant, int16_t underline)
{
    TextStyle style{};
    style.size = size;
    style.weight = weight;
    style.slant = slant;
    style.underline = underline;
    return style;
}

class TextStyleDialog : public ShellTest {};

TEST_F(TextStyleDialog, SizeIsShownInItsPlaceAmongTheListedSizes)
{
    // The list has nine sizes of its own. A size that is missing from it is inserted in order,
    // which makes ten: 20 lands at index 6 and moves 24 to 7. 12 is already listed at index 2, so
    // the count stays nine.
    const struct {
        int16_t size;
        const char* shown;
        int index;  // of the shown size in the list; -1 none
        int count;
    } cases[] = {
        {12, "12", 2, 9},
        {20, "20", 6, 10},  // between 18 and 24
        {60, "60", 9, 10},  // after the largest
        {0, "", -1, 9},     // inherited: nothing chosen
    };
    for (const auto& c : cases) {
        TextStyle style = StyleOf(c.size, 0, 0, 0);
        // The callback does not close the dialog, so RunOn rejects it and the style must come back
        // unchanged.
        RunOn(&style, [&] {
            EXPECT_EQ(Size()->currentText().toStdString(), c.shown) << c.size;
            EXPECT_EQ(Size()->currentIndex(), c.index) << c.size;
            EXPECT_EQ(Size()->count(), c.count) << c.size;
            if (c.size == 20)
                Screenshot(QApplication::activeModalWidget(), "text_style_size_20");
        });
        EXPECT_EQ(style.size, c.size) << "Cancel keeps the style";
    }
}

TEST_F(TextStyleDialog, TypedSizeKeepsItsDigitsAndEmptySizeKeepsTheStyles)
{
    // The style starts at 20, a value no typed row gives, so an untouched size can be told from an
    // applied one.
    const struct {
        const char* typed;
        const char* shown;
        int16_t size;
    } cases[] = {
        {"12pt", "12", 12},
        {"", "", 20},  // empty: unchanged
        {"7x5", "75", 75},  // the letter goes, the digit after it stays
    };
    for (const auto& c : cases) {
        TextStyle style = StyleOf(20, 0, 0, 0);
        EXPECT_TRUE(RunOn(&style, [&] {
            // The field opens showing 20. Clearing it makes the empty row really empty and keeps
            // the old digits out of the others.
            Size()->lineEdit()->clear();
            // Sent as single key presses, since the field drops letters while they are typed.
            QTest::keyClicks(Size()->lineEdit(), c.typed);
            EXPECT_EQ(Size()->currentText().toStdString(), c.shown);
            PressOk();
        }));
        EXPECT_EQ(style.size, c.size) << c.typed;
    }
}

TEST_F(TextStyleDialog, BoxesKeepInheritUntilClickedAndThenToggle)
{
    TextStyle style = StyleOf(12, 0, 0, 2);
    EXPECT_TRUE(RunOn(&style, [] {
        EXPECT_EQ(Box(kStyleBoldId)->checkState(), Qt::PartiallyChecked);
        EXPECT_EQ(Box(kStyleItalicId)->checkState(), Qt::PartiallyChecked);
        EXPECT_EQ(Box(kStyleUnderlineId)->checkState(), Qt::Checked);
        // The first click takes the box from inherit to unchecked, and from there it alternates
        // between checked and unchecked without returning to inherit. Four clicks end on checked,
        // which is stored as weight 2.
        const Qt::CheckState afterClicks[] = {Qt::Unchecked, Qt::Checked, Qt::Unchecked, Qt::Checked};
        for (Qt::CheckState expected : afterClicks) {
            ClickIndicator(Box(kStyleBoldId));
            EXPECT_EQ(Box(kStyleBoldId)->checkState(), expected);
        }
        // This box started checked, so one click turns it off and the style gets 1, not 0.
        ClickIndicator(Box(kStyleUnderlineId));
        EXPECT_EQ(Box(kStyleUnderlineId)->checkState(), Qt::Unchecked);
        Screenshot(QApplication::activeModalWidget(), "text_style_boxes");
        PressOk();
    }));
    EXPECT_EQ(style.weight, 2);
    EXPECT_EQ(style.slant, 0) << "a box left alone keeps inherit";
    EXPECT_EQ(style.underline, 1);
    EXPECT_EQ(style.size, 12);
}

TEST_F(TextStyleDialog, CancelHandsNothingBack)
{
    // Both clicks would show if they were handed back: bold would go from 0 to 1 and italic from 2
    // to 1. The copy is compared as a whole, so a change to another field the comparison covers is
    // noticed too.
    TextStyle style = StyleOf(14, 0, 2, 0);
    const TextStyle before = style;
    EXPECT_FALSE(RunOn(&style, [] {
        ClickIndicator(Box(kStyleBoldId));
        ClickIndicator(Box(kStyleItalicId));
        QTest::mouseClick(Item<QWidget>(kIdCancel), Qt::LeftButton);
    }));
    EXPECT_TRUE(TextStyleEqual(style, before));
}

TEST_F(TextStyleDialog, ColorMenuGivesTheChosenCustomColor)
{
    constexpr int kChosen = 3;
    TextStyle style = StyleOf(12, 0, 0, 0);
    EXPECT_TRUE(RunOn(&style, [] {
        bool chosen = false;
        // Armed before the button is clicked, because the click opens the menu and returns only
        // after it has closed. The outer callback, and with it chosen, is still alive when this
        // one runs.
        QTimer::singleShot(0, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            ASSERT_NE(menu, nullptr);
            // Fatal, because the next line indexes the actions.
            ASSERT_EQ(menu->actions().size(), kMenuColorCount);
            QAction* item = menu->actions()[kChosen];
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
            chosen = true;
        });
        QTest::mouseClick(Item<QWidget>(kStyleColorMenuId), Qt::LeftButton);
        EXPECT_TRUE(chosen);
        Screenshot(QApplication::activeModalWidget(), "text_style_color");
        PressOk();
    }));
    // The mask keeps the low 24 bits, the red, green and blue bytes, so that anything in the top
    // byte does not affect the comparison.
    EXPECT_EQ(StyleColorToRGB(style), static_cast<int32_t>(MenuCustomColor(kChosen) & 0xFFFFFF));
}

TEST_F(TextStyleDialog, TextStyleCommandAppliesTheDialogToTheSelection)
{
    CVellumoxDoc* doc = Open(path);
    ASSERT_NE(doc, nullptr);
    SketchObject* point = Object(doc, 0);
    {
        SketchScope scope(doc->CurrentPage());
        ObjSetLabelShown(point, true);  // a shown label has a style
        SelAdd(point);
    }
    // Kept from before the command. Only the bold box is touched in the dialog, so the size must
    // come back the same.
    const int16_t sizeBefore = point->detail->style.size;
    bool ran = false;
    QTimer::singleShot(0, [&] {
        ASSERT_NE(dynamic_cast<CTextStyleDlg*>(QApplication::activeModalWidget()), nullptr);
        Box(kStyleBoldId)->setCheckState(Qt::Unchecked);  // from whatever it showed, so that a click checks it
        ClickIndicator(Box(kStyleBoldId));
        EXPECT_EQ(Box(kStyleBoldId)->checkState(), Qt::Checked);
        Screenshot(QApplication::activeModalWidget(), "text_style_command");
        PressOk();
        ran = true;
    });
    uint16_t record = 0;
    // HostRunCommandSlot takes a slot and not a command number, so the command's record is looked
    // up first.
    ASSERT_TRUE(CmdFindRecord(CMD_TEXT_STYLE, &record));
    CmdFlush();
    // Blocks until the callback queued above has pressed OK, so the checks below see the finished
    // command.
    HostRunCommandSlot(record);
    EXPECT_TRUE(ran);
    EXPECT_EQ(point->detail->style.weight, 2);
    EXPECT_EQ(point->detail->style.size, sizeBefore);
}

}  // namespace
