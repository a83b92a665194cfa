// Display > Text as a user opens it: Increase Size, Decrease Size and the
// font items change the selected labels, and the font the selection has
// carries the check mark when the menu opens.
#include <gtest/gtest.h>

#include <string>

#include "core/model/selection.h"
#include "core/text/labels.h"
#include "platform/qt/code_page.h"
#include "platform/qt/font_table.h"
#include "scenario_fixture_b.h"

namespace {

class TextMenuTest : public ShownFrameTest {
public:
    // The two points with their labels shown, selected.
    void SelectLabels() const
    {
        {
            SketchScope scope(doc->CurrentPage());
            SelClear();
            for (int index : {0, 1}) {
                LabelSetVisible(Object(doc, index), true, nullptr, false);
                SelAdd(Object(doc, index));
            }
        }
        frame->UpdateCommandStates();
    }
    const TextStyle& LabelStyle(int index) const { return Object(doc, index)->detail->style; }

    // The Display menu, opened from the bar, and its Text item.
    QMenu* OpenDisplay(QAction** textItem) const
    {
        *textItem = nullptr;
        QMenu* display = nullptr;
        for (QAction* top : frame->menuBar()->actions())
            if (top->menu() && top->text() == "&Display")
                display = top->menu();
        if (!display)
            return nullptr;
        display->popup(frame->mapToGlobal(QPoint(80, 30)));
        if (!QTest::qWaitForWindowExposed(display))
            return nullptr;
        for (QAction* item : display->actions())
            if (item->menu() && !item->menu()->actions().isEmpty() &&
                item->menu()->actions().front()->data().toUInt() == kMenuIncreaseSizeId)
                *textItem = item;
        return display;
    }
    // Display > Text opened as the mouse would open it; null when it is
    // missing or greyed.
    QMenu* OpenText() const
    {
        QAction* text = nullptr;
        QMenu* display = OpenDisplay(&text);
        if (!display || !text || !text->isEnabled())
            return nullptr;
        display->setActiveAction(text);
        QMenu* fonts = text->menu();
        return QTest::qWaitForWindowExposed(fonts) ? fonts : nullptr;
    }
    static QAction* ItemOfId(QMenu* menu, uint32_t id)
    {
        for (QAction* item : menu->actions())
            if (item->data().toUInt() == id)
                return item;
        return nullptr;
    }
    // Clicks the item of the open Text menu.
    static void ClickItem(QMenu* fonts, QAction* item)
    {
        QTest::mouseClick(fonts, Qt::LeftButton, {}, fonts->actionGeometry(item).center());
        QCoreApplication::processEvents();
    }
    // The texts of the checked items, one after the other.
    static std::string CheckedItems(QMenu* fonts)
    {
        QStringList checked;
        for (QAction* item : fonts->actions())
            if (item->isChecked())
                checked.append(item->text());
        return checked.join('|').toStdString();
    }
};

TEST_F(TextMenuTest, TheSizeItemsStepTheSelectedLabels)
{
    SelectLabels();
    const int16_t before = LabelStyle(0).size;
    QMenu* fonts = OpenText();
    ASSERT_NE(fonts, nullptr);
    QAction* larger = ItemOfId(fonts, kMenuIncreaseSizeId);
    QAction* smaller = ItemOfId(fonts, kMenuDecreaseSizeId);
    ASSERT_NE(larger, nullptr);
    ASSERT_NE(smaller, nullptr);
    EXPECT_TRUE(larger->isEnabled());
    EXPECT_TRUE(smaller->isEnabled());
    QDir().mkpath("screens");
    fonts->grab().save("screens/text_menu_open.png");
    ClickItem(fonts, larger);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "the menus closed";
    const int16_t larger1 = LabelStyle(0).size;
    EXPECT_GT(larger1, before);
    EXPECT_EQ(LabelStyle(1).size, larger1);
    EXPECT_TRUE(doc->IsModified());

    fonts = OpenText();
    ASSERT_NE(fonts, nullptr);
    ClickItem(fonts, ItemOfId(fonts, kMenuDecreaseSizeId));
    EXPECT_LT(LabelStyle(0).size, larger1);
    EXPECT_EQ(LabelStyle(1).size, LabelStyle(0).size);
}

TEST_F(TextMenuTest, AFontItemGivesTheSelectionItsFontAndTheMenuMarksIt)
{
    SelectLabels();
    ASSERT_GE(gFontTable.size(), 3u) << "the tests' fonts are installed";
    QMenu* fonts = OpenText();
    ASSERT_NE(fonts, nullptr);
    // The labels' own font is marked, by its name, and no other.
    const QString own = CodePageToQString(gFontTable[static_cast<size_t>(LabelStyle(0).font) - 1].faceName);
    EXPECT_EQ(CheckedItems(fonts), QString(own).replace("&", "&&").toStdString());

    const uint32_t second = static_cast<uint32_t>(kIdFirstFont) + 1;
    QAction* item = ItemOfId(fonts, second);
    ASSERT_NE(item, nullptr);
    const std::string chosen = item->text().toStdString();
    ClickItem(fonts, item);
    EXPECT_EQ(LabelStyle(0).font, static_cast<int16_t>(second - 32898));
    EXPECT_EQ(LabelStyle(1).font, LabelStyle(0).font);

    fonts = OpenText();
    ASSERT_NE(fonts, nullptr);
    EXPECT_EQ(CheckedItems(fonts), chosen);
    fonts->grab().save("screens/text_menu_font_marked.png");
}

TEST_F(TextMenuTest, WithoutStyledTextTheTextItemIsGreyed)
{
    {
        SketchScope scope(doc->CurrentPage());
        SelClear();
    }
    frame->UpdateCommandStates();
    QAction* text = nullptr;
    QMenu* display = OpenDisplay(&text);
    ASSERT_NE(display, nullptr);
    ASSERT_NE(text, nullptr);
    EXPECT_FALSE(text->isEnabled());
    display->close();

    SelectLabels();
    display = OpenDisplay(&text);
    ASSERT_NE(display, nullptr);
    EXPECT_TRUE(text->isEnabled());
}

}  // namespace
