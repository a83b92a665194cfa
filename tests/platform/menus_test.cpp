// The run-time menus: the built-in menu bar built from the core's stream, the
// texts, check marks and enabled states the command refresh gives its items,
// the shortcut texts and the accelerators merged into the frame's actions,
// running a chosen item's command, and the reader's answer to streams that
// are damaged or name commands that are not available.
#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include <string>
#include <vector>

#include "core/interaction/command_host.h"
#include "core/interaction/commands.h"
#include "core/model/document_host.h"
#include "core/interaction/selection_analysis.h"
#include "core/model/selection.h"
#include "core_fixture.h"
#include "fail_heap.h"
#include "sketch_fixture.h"
#include "platform/qt/code_page.h"
#include "platform/qt/menu_lists.h"
#include "platform/qt/menu_stream.h"
#include "platform/qt/menus.h"

namespace {

// The ids the menus hand to the frame's handler, oldest first. MenusTest installs RecordId as that
// handler and empties the list before each test.
std::vector<uint32_t> gIdsRun;

void RecordId(uint32_t id)
{
    gIdsRun.push_back(id);
}

// Writes menu streams word by word.
struct Writer {
    std::vector<uint8_t> bytes;

    // Puts the low byte first, so 0x8016 is written as 16 80 in hex. Returning the writer lets
    // calls be chained in stream order.
    Writer& Word(uint16_t w)
    {
        bytes.push_back(static_cast<uint8_t>(w));
        bytes.push_back(static_cast<uint8_t>(w >> 8));
        return *this;
    }
    Writer& Bytes(const std::vector<uint8_t>& more)
    {
        bytes.insert(bytes.end(), more.begin(), more.end());
        return *this;
    }
};

// A record: the title's bytes as given (NUL and padding included), the
// attribute words (the ending 0 added), then the items.
std::vector<uint8_t> MenuRecord(const std::vector<uint8_t>& title, const std::vector<uint16_t>& attributes,
                                uint16_t itemCount, const std::vector<uint8_t>& items)
{
    Writer body;
    // A body starts with the item count and two zero words, then come title, attributes, the
    // ending 0 and the items.
    body.Word(itemCount).Word(0).Word(0).Bytes(title);
    for (uint16_t a : attributes)
        body.Word(a);
    body.Word(0).Bytes(items);
    Writer record;
    // The length word counts the body without itself. An empty title, one attribute and one
    // command give 2 + 4 + 2 + 2 + 2 + 2 = 14.
    record.Word(static_cast<uint16_t>(body.bytes.size())).Bytes(body.bytes);
    return record.bytes;
}

// For items that are a single word each. A nested menu is the word 1 followed by its whole record,
// so callers write that one with a Writer.
std::vector<uint8_t> Items(const std::vector<uint16_t>& words)
{
    Writer w;
    for (uint16_t word : words)
        w.Word(word);
    return w.bytes;
}

// Frames a root record as a stream: a zero word, the record count, the slot count, the root, and a
// trailer that must equal the sum of both counts. With 2 records and 10 slots the trailer is 12.
std::vector<uint8_t> WholeStream(uint16_t records, uint16_t slotCount, const std::vector<uint8_t>& root,
                                 int32_t trailerDelta = 0)
{
    Writer w;
    w.Word(0).Word(records).Word(slotCount).Bytes(root).Word(static_cast<uint16_t>(records + slotCount + trailerDelta));
    return w.bytes;
}

const std::vector<uint8_t> kRootTitle = {'?', 0};
// The NUL of an empty title plus one padding byte, since titles take an even number of bytes.
const std::vector<uint8_t> kEmptyTitle = {0, 0};

// A stream of one menu, the File menu (title list 2 entry 0), with the items.
std::vector<uint8_t> FileMenuStream(const std::vector<uint16_t>& items)
{
    // Attribute 1 takes the title from the title list, so the record's own title can stay empty.
    const std::vector<uint8_t> file =
        MenuRecord(kEmptyTitle, {1}, static_cast<uint16_t>(items.size()), Items(items));
    Writer root;
    // The word 1 announces a nested menu, whose record follows at once.
    root.Word(1).Bytes(file);
    // Two records, the root and the File menu. The slot count is 10 however many items are passed.
    return WholeStream(2, 10, MenuRecord(kRootTitle, {}, 1, root.bytes));
}

// Marks a menu number as a command item by setting the top bit: Command(22), New Sketch in these
// tests, is 0x8016.
constexpr uint16_t Command(uint16_t number)
{
    return static_cast<uint16_t>(0x8000 | number);
}

QString Text(const char* text)
{
    return CodePageToQString(text);
}

// Gives the menus a frame that has a Ctrl+N action of its own and a handler that records ids. No
// menus are built here, so each test picks its stream and calls BuildMenuBar itself; the item
// texts are final only after CmdFlush or the opening of a menu.
class MenusTest : public CoreFixture {
public:
    void SetUp() override
    {
        CoreFixture::SetUp();
        gIdsRun.clear();
        frameNew = new QAction("New", &frame);
        // The same key as the built New Sketch command, so tests can see which of the two actions
        // holds it after a build.
        frameNew->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
        frame.addAction(frameNew);
        MenuSetFrame(&frame);
        MenuSetIdHandler(RecordId);
    }
    void TearDown() override
    {
        // The order matters: the shortcut list is emptied before the accelerators are rebuilt, and
        // the frame is detached only after that, so the rebuild still has a frame to work on. The
        // frame is a member and dies after this method, so the menus must not keep a pointer to
        // it.
        MenuRemoveBuilt();
        gShortcutList.clear();
        MenuRebuildAccelerators();
        MenuSetFrame(nullptr);
        MenuSetIdHandler(nullptr);
        MenuReleasePopups();
    }

    // Matches the full title with its & mark. Null when no such title is in the bar, which is why
    // tests that depend on the menu assert it first.
    QMenu* TopMenu(const char* title) const
    {
        for (QAction* a : MenuSkeleton()->actions())
            if (a->text() == Text(title))
                return a->menu();
        return nullptr;
    }

    // The first item, anywhere in the bar, whose command is the code.
    QAction* ItemOf(int32_t code) const
    {
        // findChildren searches at every depth, so items in submenus are found as well.
        for (QMenu* menu : MenuSkeleton()->findChildren<QMenu*>())
            for (QAction* a : menu->actions()) {
                uint16_t slot = 0;
                // Separators, submenus and swatches carry no command id, so the id is tested
                // before the slot's command code is looked up.
                if (MenuIdToSlot(a->data().toUInt(), &slot) && CmdRecordCode(slot) == code)
                    return a;
            }
        return nullptr;
    }

    // The slot is also the command's record number, and adding it to kMenuFirstCommandId gives the
    // item's id. 0 stands for not found, so look a slot up again after every build instead of
    // keeping an old one.
    uint16_t SlotOf(int32_t code) const
    {
        uint16_t slot = 0;
        QAction* item = ItemOf(code);
        return item && MenuIdToSlot(item->data().toUInt(), &slot) ? slot : 0;
    }

    // Looks through all shortcuts of each action below the frame, not just the first. Returning
    // every holder lets a test tell a key taken over from a key doubled.
    std::vector<QAction*> ActionsWithKey(QKeySequence key) const
    {
        std::vector<QAction*> found;
        for (QAction* a : frame.findChildren<QAction*>())
            if (a->shortcuts().contains(key))
                found.push_back(a);
        return found;
    }

    QWidget frame;
    QAction* frameNew = nullptr;
};

TEST_F(MenusTest, BuiltInStreamGivesTheMenuTitlesInOrder)
{
    // 0 is the result of a build in which nothing was dropped, refused or damaged.
    ASSERT_EQ(BuildMenuBar(MenuBuiltInStream()), 0);
    QStringList titles;
    for (QAction* a : MenuSkeleton()->actions())
        titles << a->text();
    EXPECT_EQ(titles, QStringList({"&File", "&Edit", "&Display", "&Construct", "&Transform", "&Measure", "&Graph",
                                   "&Help"}));
    ASSERT_NE(TopMenu("&Edit"), nullptr);
    QStringList editSubmenus;
    for (QAction* a : TopMenu("&Edit")->actions())
        if (a->menu())
            editSubmenus << a->text();
    EXPECT_EQ(editSubmenus, QStringList({"&Action Buttons"}));
    // The skeleton's lone separator gave way to the built items.
    EXPECT_FALSE(TopMenu("&File")->actions().front()->isSeparator());
    // The folder must exist before the save, as saving an image does not create it. The picture is
    // for looking at; no check reads it.
    QDir().mkpath("screens");
    MenuSkeleton()->resize(600, 30);
    MenuSkeleton()->grab().save("screens/menus_built_in_bar.png");
}

TEST_F(MenusTest, ItemsShowThePlaceholderUntilTheRefreshGivesTheirTexts)
{
    ASSERT_EQ(BuildMenuBar(MenuBuiltInStream()), 0);
    QAction* newSketch = ItemOf(CMD_NEW_SKETCH);
    ASSERT_NE(newSketch, nullptr);
    // The shortcut text after the tab is there from the build on; only the part before it waits
    // for the refresh.
    EXPECT_EQ(newSketch->text(), "X#0\tCtrl+N");
    CmdFlush();
    const struct {
        int32_t code;
        const char* text;
        bool enabled;
    } cases[] = {
        {CMD_NEW_SKETCH, "&New Sketch\tCtrl+N", true},
        {CMD_OPEN, "&Open...\tCtrl+O", true},
        {CMD_QUIT, "&Quit\tCtrl+Q", true},
        {CMD_SAVE_AS, "Save &As...", false},  // no sketch is open
        {CMD_CLEAR, "Cl&ear\tDel", false},
    };
    for (const auto& c : cases) {
        QAction* item = ItemOf(c.code);
        ASSERT_NE(item, nullptr) << c.code;
        EXPECT_EQ(item->text(), Text(c.text)) << c.code;
        EXPECT_EQ(item->isEnabled(), c.enabled) << c.code;
    }
    // No item of any depth may keep the placeholder, also those the table above does not name.
    for (QMenu* menu : MenuSkeleton()->findChildren<QMenu*>())
        for (QAction* a : menu->actions())
            EXPECT_FALSE(a->text().startsWith("X#0")) << a->text().toStdString();
}

TEST_F(MenusTest, OpeningAMenuRefreshesTheCommandStates)
{
    ASSERT_EQ(BuildMenuBar(MenuBuiltInStream()), 0);
    // The build leaves refresh work pending. Without this check the zero below could pass with
    // nothing refreshed.
    ASSERT_NE(gCmdDirtyMask, 0);
    // Sends the signal Qt gives just before a menu is shown, so the refresh is tested without a
    // popup on the screen.
    emit TopMenu("&Construct")->aboutToShow();
    EXPECT_EQ(gCmdDirtyMask, 0);
    EXPECT_EQ(ItemOf(CMD_NEW_SKETCH)->text(), Text("&New Sketch\tCtrl+N"));
}

// Qt treats one key on two enabled actions of a window as ambiguous and triggers neither, so a
// built command must take the key away from the frame's action, and a rebuild must not add a
// second holder.
TEST_F(MenusTest, ANewAcceleratorTakesOverTheFramesKeyInsteadOfDoublingIt)
{
    ASSERT_EQ(BuildMenuBar(MenuBuiltInStream()), 0);
    const QKeySequence ctrlN(Qt::CTRL | Qt::Key_N);
    std::vector<QAction*> withKey = ActionsWithKey(ctrlN);
    ASSERT_EQ(withKey.size(), 1u);
    EXPECT_NE(withKey[0], frameNew);
    EXPECT_EQ(withKey[0]->data().toUInt(), kMenuFirstCommandId + SlotOf(CMD_NEW_SKETCH));
    // A second build replaces the first one's accelerators.
    ASSERT_EQ(BuildMenuBar(MenuBuiltInStream()), 0);
    withKey = ActionsWithKey(ctrlN);
    ASSERT_EQ(withKey.size(), 1u);
    EXPECT_EQ(withKey[0]->data().toUInt(), kMenuFirstCommandId + SlotOf(CMD_NEW_SKETCH));
    // Undo follows the Shift mode: Ctrl+Z and Shift+Ctrl+Z both run it.
    const uint32_t undo = kMenuFirstCommandId + SlotOf(CMD_UNDO);
    // The sizes are asserted first because the lines below index the first element.
    ASSERT_EQ(ActionsWithKey(QKeySequence(Qt::CTRL | Qt::Key_Z)).size(), 1u);
    ASSERT_EQ(ActionsWithKey(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)).size(), 1u);
    EXPECT_EQ(ActionsWithKey(QKeySequence(Qt::CTRL | Qt::Key_Z))[0]->data().toUInt(), undo);
    EXPECT_EQ(ActionsWithKey(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z))[0]->data().toUInt(), undo);
}

TEST_F(MenusTest, ShiftCtrlLetterIsShownAndFoundButIsNoAccelerator)
{
    ASSERT_EQ(BuildMenuBar(MenuBuiltInStream()), 0);
    const uint32_t markCenter = kMenuFirstCommandId + SlotOf(CMD_MARK_CENTER);
    const uint32_t newFunction = kMenuFirstCommandId + SlotOf(CMD_NEW_FUNCTION);
    EXPECT_TRUE(ItemOf(CMD_MARK_CENTER)->text().endsWith("\tShift+Ctrl+F"));
    // No action holds the key, so Qt will not run the command by itself. The lookup below, and
    // MenuKeyCommand for real key presses, must find it.
    EXPECT_TRUE(ActionsWithKey(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F)).empty());
    uint32_t id = 0;
    // The Shift flag selects the command: F with Shift is Mark Center, F without it New Function.
    ASSERT_TRUE(MenuFindCtrlShortcut('F', true, &id));
    EXPECT_EQ(id, markCenter);
    ASSERT_TRUE(MenuFindCtrlShortcut('F', false, &id));
    EXPECT_EQ(id, newFunction);
    EXPECT_FALSE(MenuFindCtrlShortcut('J', false, &id));
    // Alt+symbol shortcuts are found, '/' standing for '?'.
    ASSERT_TRUE(MenuFindSymbolShortcut('/', &id));
    EXPECT_EQ(id, kMenuFirstCommandId + SlotOf(CMD_PROPERTIES));
    EXPECT_TRUE(ItemOf(CMD_PROPERTIES)->text().endsWith("\tAlt+?"));
}

// Counts the key presses that reach it.
struct KeySink : QWidget {
    using QWidget::QWidget;
    void keyPressEvent(QKeyEvent* event) override
    {
        ++presses;
        // An ignored key press goes on to the parent widget, so the sink counts the press without
        // ending its way.
        event->ignore();
    }
    int presses = 0;
};

// Each key is tried twice: asked of MenuKeyCommand directly, then sent to a widget to see whether
// the press is taken on the way. The stranger differs only in the second part, since it is not in
// the frame's window.
TEST_F(MenusTest, KeysNoAcceleratorTakesRunTheirCommandsInTheFramesWindow)
{
    ASSERT_EQ(BuildMenuBar(MenuBuiltInStream()), 0);
    // Owned by the frame, which deletes it with its other children.
    auto* child = new KeySink(&frame);
    KeySink stranger;
    const struct {
        KeySink* target;
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        int32_t code;  // of the command the key stands for; -1 none
    } cases[] = {
        {child, Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier, CMD_MARK_CENTER},
        {child, Qt::Key_Question, Qt::AltModifier, CMD_PROPERTIES},
        {child, Qt::Key_Slash, Qt::AltModifier, CMD_PROPERTIES},
        {child, Qt::Key_J, Qt::ControlModifier, -1},
        {&stranger, Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier, CMD_MARK_CENTER},
    };
    for (const auto& c : cases) {
        // The symbol keys carry their character as text, as a typed key would; the letters carry
        // none.
        const QString text = c.key == Qt::Key_Question ? "?" : c.key == Qt::Key_Slash ? "/" : "";
        uint32_t id = 0;
        QKeyEvent event(QEvent::KeyPress, c.key, c.mods, text);
        // The answer depends on the key alone, so it is also true for the stranger's Shift+Ctrl+F.
        ASSERT_EQ(MenuKeyCommand(event, &id), c.code >= 0) << c.key;
        if (c.code >= 0) {
            EXPECT_EQ(id, kMenuFirstCommandId + SlotOf(c.code));
        }
        // A press in the frame's window that stands for a command is taken
        // for it; any other goes on to the widget.
        const int before = c.target->presses;
        QKeyEvent sent(QEvent::KeyPress, c.key, c.mods, text);
        // sendEvent passes through the event filters first, so a press can be taken before the
        // widget's keyPressEvent runs.
        QApplication::sendEvent(c.target, &sent);
        // A taken press leaves the count as it was. The stranger's Shift+Ctrl+F raises its count
        // by 1, although the key stands for a command.
        const bool taken = c.code >= 0 && c.target != &stranger;
        EXPECT_EQ(c.target->presses - before, taken ? 0 : 1) << c.key;
    }
}

TEST_F(MenusTest, DeleteCommandShowsDelAndGetsCtrlDelete)
{
    ASSERT_EQ(BuildMenuBar(FileMenuStream({Command(30)})), 0);
    QAction* item = ItemOf(CMD_DELETE);
    ASSERT_NE(item, nullptr);
    // The text names the plain Del key while the accelerator checked below is Ctrl+Delete, so the
    // two must not be derived from each other.
    EXPECT_EQ(item->text(), "X#0\tDel");
    const std::vector<QAction*> accel = ActionsWithKey(QKeySequence(Qt::CTRL | Qt::Key_Delete));
    ASSERT_EQ(accel.size(), 1u);
    EXPECT_EQ(accel[0]->data().toUInt(), item->data().toUInt());
    // The frame's own Ctrl+N stays where no built command takes it, and
    // comes back when a rebuild no longer takes it.
    EXPECT_EQ(ActionsWithKey(QKeySequence(Qt::CTRL | Qt::Key_N)), std::vector<QAction*>{frameNew});
    ASSERT_EQ(BuildMenuBar(MenuBuiltInStream()), 0);
    // The built New Sketch holds the key now, so frameNew must have lost it until the next build.
    EXPECT_NE(ActionsWithKey(QKeySequence(Qt::CTRL | Qt::Key_N)), std::vector<QAction*>{frameNew});
    ASSERT_EQ(BuildMenuBar(FileMenuStream({Command(30)})), 0);
    EXPECT_EQ(ActionsWithKey(QKeySequence(Qt::CTRL | Qt::Key_N)), std::vector<QAction*>{frameNew});
    EXPECT_EQ(ActionsWithKey(QKeySequence(Qt::CTRL | Qt::Key_Delete)).size(), 1u);
}

TEST_F(MenusTest, CheckItemsAreCheckedAndGreyedByValue)
{
    ASSERT_EQ(BuildMenuBar(MenuBuiltInStream()), 0);
    CmdFlush();
    const uint16_t slot = SlotOf(CMD_NEW_SKETCH);
    QAction* item = ItemOf(CMD_NEW_SKETCH);
    const QString text = item->text();
    // The rows run on one item in this order, so the third has to remove the check mark the second
    // left. A value of 0 greys the item in either form.
    const struct {
        int32_t form;
        int32_t value;
        bool checked;
        bool enabled;
    } cases[] = {
        {kFormChecked, 0, true, false},
        {kFormChecked, 1, true, true},
        {kFormPlain, 1, false, true},
        {kFormPlain, 0, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MenuApplyItemState(slot, 48, c.form, kFormPlain, c.value, true), 1);
        EXPECT_EQ(item->isChecked(), c.checked) << c.form << " " << c.value;
        EXPECT_EQ(item->isEnabled(), c.enabled) << c.form << " " << c.value;
        // Changing the check mark or the enabled state must leave the refreshed text as it was.
        EXPECT_EQ(item->text(), text);
    }
}

TEST_F(MenusTest, ChoosingAnItemRunsItsCommand)
{
    ASSERT_EQ(BuildMenuBar(MenuBuiltInStream()), 0);
    ItemOf(CMD_NEW_SKETCH)->trigger();
    ItemOf(CMD_OPEN)->trigger();
    ItemOf(CMD_SAVE_AS)->trigger();  // disabled without a sketch: nothing runs
    // New Sketch gives 57600 and Open 57601. A disabled action ignores trigger, so Save As adds no
    // third id.
    EXPECT_EQ(gIdsRun, (std::vector<uint32_t>{57600, 57601}));
    // The accelerator runs the same command.
    ActionsWithKey(QKeySequence(Qt::CTRL | Qt::Key_N))[0]->trigger();
    EXPECT_EQ(gIdsRun.back(), 57600u);
}

TEST_F(MenusTest, WrongTrailerBuildsNothingAndKeepsThePreviousMenus)
{
    ASSERT_EQ(BuildMenuBar(MenuBuiltInStream()), 0);
    CmdFlush();
    const int32_t items = static_cast<int32_t>(TopMenu("&File")->actions().size());
    std::vector<uint8_t> damaged(MenuBuiltInStream().begin(), MenuBuiltInStream().end());
    // Flips the lowest bit of the last byte. Words are stored low byte first, so this is the
    // trailer's high byte and the sum is off by 256.
    damaged.back() ^= 1;
    // 4 is the answer to a damaged stream. It has to be found before the old menus are removed, or
    // the checks below would see an empty bar.
    EXPECT_EQ(BuildMenuBar(damaged), 4);
    EXPECT_EQ(TopMenu("&File")->actions().size(), items);
    EXPECT_EQ(ItemOf(CMD_NEW_SKETCH)->text(), Text("&New Sketch\tCtrl+N"));
    // The kept items must still be tied to their commands, not just be visible.
    ItemOf(CMD_NEW_SKETCH)->trigger();
    EXPECT_EQ(gIdsRun, std::vector<uint32_t>{57600});
    // On a bar built from nothing, a damaged stream leaves it empty of commands.
    MenuRemoveBuilt();
    EXPECT_EQ(BuildMenuBar(damaged), 4);
    EXPECT_EQ(ItemOf(CMD_NEW_SKETCH), nullptr);
}

TEST_F(MenusTest, UnavailableMenuNumberIsDroppedWithResultTwo)
{
    // Number 85 is dropped and the build goes on, so 2 means built with something missing. The
    // File menu keeps 22 and 16 as neighbours.
    ASSERT_EQ(BuildMenuBar(FileMenuStream({Command(22), Command(85), Command(16)})), 2);
    QMenu* file = TopMenu("&File");
    ASSERT_EQ(file->actions().size(), 2);
    // The items after the dropped one are where their records say.
    CmdFlush();
    // The refresh finds items through their records. If the dropped entry still counted as a
    // place, Open's text would miss its item at index 1.
    EXPECT_EQ(file->actions()[0]->text(), Text("&New Sketch\tCtrl+N"));
    EXPECT_EQ(file->actions()[1]->text(), Text("&Open...\tCtrl+O"));
    EXPECT_EQ(BuildMenuBar(FileMenuStream({Command(115)})), 2);
    // An item word without the command bit can also end in result 2 instead of the 4 for damage.
    EXPECT_EQ(BuildMenuBar(FileMenuStream({0x2001})), 2);
}

TEST_F(MenusTest, RebuildingRemovesThePreviousItemsAndRecords)
{
    ASSERT_EQ(BuildMenuBar(MenuBuiltInStream()), 0);
    ASSERT_EQ(BuildMenuBar(FileMenuStream({Command(22)})), 0);
    QStringList titles;
    for (QAction* a : MenuSkeleton()->actions())
        titles << a->text();
    // Construct, Transform, Measure and Graph came only from the first stream and go with it.
    // Edit, Display and Help stay even though the second stream has no items for them.
    EXPECT_EQ(titles, QStringList({"&File", "&Edit", "&Display", "&Help"}));
    EXPECT_EQ(TopMenu("&File")->actions().size(), 1);
    EXPECT_EQ(TopMenu("&Edit")->actions().size(), 0);
    uint16_t record = 0;
    ASSERT_TRUE(CmdFindRecord(CMD_NEW_SKETCH, &record));
    // Open's record must go with its item, or a lookup would lead to an item that no longer
    // exists.
    EXPECT_FALSE(CmdFindRecord(CMD_OPEN, &record));
}

TEST_F(MenusTest, ColorMenuHoldsTheSwatchesAndTheSecondPopupCopiesThem)
{
    ASSERT_EQ(BuildMenuBar(MenuBuiltInStream()), 0);
    QMenu* copy = MenuGetColorPopup();
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->actions().size(), kMenuColorCount);
    for (int32_t k = 0; k < kMenuColorCount; ++k) {
        // Swatch ids run on from kMenuFirstColorId in the order of the items, so index 3 below
        // must report the first id plus 3.
        EXPECT_EQ(copy->actions()[k]->data().toUInt(), kMenuFirstColorId + static_cast<uint32_t>(k));
        EXPECT_FALSE(copy->actions()[k]->icon().isNull());
    }
    copy->actions()[3]->trigger();
    EXPECT_EQ(gIdsRun, std::vector<uint32_t>{kMenuFirstColorId + 3});
    // In the bar: the swatches, a separator, then the two colour commands.
    QMenu* color = nullptr;
    for (QAction* a : TopMenu("&Display")->actions())
        if (a->text() == "&Color")
            color = a->menu();
    ASSERT_NE(color, nullptr);
    // The three extra entries are the separator at kMenuColorCount and the two commands after it,
    // with Other last at kMenuColorCount + 2.
    ASSERT_EQ(color->actions().size(), kMenuColorCount + 3);
    EXPECT_TRUE(color->actions()[kMenuColorCount]->isSeparator());
    CmdFlush();
    EXPECT_EQ(color->actions()[kMenuColorCount + 2], ItemOf(CMD_COLOR_OTHER));
    QImage swatch = copy->actions()[0]->icon().pixmap(24, 14).toImage();
    swatch.save("screens/menus_color_swatch.png");
    EXPECT_EQ(swatch.pixelColor(0, 0), QColor(Qt::black));
}

TEST_F(MenusTest, SymbolItemsDrawTheirCharacterOrShape)
{
    QMenu menu;
    // Codes below 256 are characters and those from 256 on are shapes. The list has both kinds,
    // including the first shape code.
    const int32_t codes[] = {0x70, 0xB0, 256, 257, 258};
    for (int32_t code : codes)
        MenuAppendSymbolItem(&menu, code);
    ASSERT_EQ(menu.actions().size(), 5);
    for (size_t i = 0; i < std::size(codes); ++i) {
        QAction* item = menu.actions()[static_cast<int32_t>(i)];
        EXPECT_EQ(item->data().toUInt(), kMenuFirstSymbolId + static_cast<uint32_t>(codes[i]));
        const QImage image = item->icon().pixmap(20, 20).toImage();
        image.save(QString("screens/menus_symbol_%1.png").arg(codes[i]));
        int32_t ink = 0;
        // Counts the pixels darker than middle grey. More than 4 shows that something was drawn
        // for the code, not that it is the right figure.
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                ink += qGray(image.pixel(x, y)) < 128;
        EXPECT_GT(ink, 4) << codes[i];
    }
    // Index 2 is code 256, so the id reported is the first symbol id plus 256.
    menu.actions()[2]->trigger();
    EXPECT_EQ(gIdsRun, std::vector<uint32_t>{kMenuFirstSymbolId + 256});
}

TEST_F(MenusTest, TextStyleBecomesTheTextPopup)
{
    ASSERT_EQ(BuildMenuBar(MenuBuiltInStream()), 0);
    QMenu* text = nullptr;
    for (QAction* a : TopMenu("&Display")->actions())
        if (a->text() == "Te&xt")
            text = a->menu();
    ASSERT_NE(text, nullptr);
    ASSERT_GE(text->actions().size(), 3);
    // The two size commands and a separator come before whatever else the popup lists.
    EXPECT_EQ(text->actions()[0]->text(), "In&crease Size");
    EXPECT_EQ(text->actions()[1]->text(), "&Decrease Size");
    EXPECT_TRUE(text->actions()[2]->isSeparator());
    uint16_t record = 0;
    // The lookup returns the newest record when a command has several, and here that one belongs
    // to the text palette, not to a menu item.
    ASSERT_TRUE(CmdFindRecord(CMD_TEXT_STYLE, &record));
    // The newest record of the Text command is the text palette's.
    EXPECT_EQ(CmdRecordItem(record)->ownerTag, kCmdOwnerTextPalette);
}

TEST_F(MenusTest, ArcInteriorItemTurnsIntoAPopupAndBack)
{
    ASSERT_EQ(BuildMenuBar(MenuBuiltInStream()), 0);
    CmdFlush();
    const uint16_t slot = SlotOf(CMD_INTERIOR);
    QAction* item = ItemOf(CMD_INTERIOR);
    ASSERT_NE(item, nullptr);
    // The arc form gives the item a popup with two entries, and the command's shortcut text moves
    // to the first of them.
    MenuApplyItemState(slot, 18, kFormArcSubmenu, kFormPlain, 1, true);
    ASSERT_NE(item->menu(), nullptr);
    ASSERT_EQ(item->menu()->actions().size(), 2);
    EXPECT_EQ(item->menu()->actions()[0]->text(), Text("Arc Sec&tors\tCtrl+P"));
    EXPECT_EQ(item->menu()->actions()[1]->text(), Text("Arc Seg&ments"));
    // The second entry reports an id of its own, not the id of the item that holds the popup.
    item->menu()->actions()[1]->trigger();
    EXPECT_EQ(gIdsRun, std::vector<uint32_t>{kMenuArcSegmentId});
    // The two forms have changed places: plain is the one to give, and the arc form is passed
    // fourth as the one being left. The item must lose its popup again.
    MenuApplyItemState(slot, 17, kFormPlain, kFormArcSubmenu, 1, true);
    EXPECT_EQ(item->menu(), nullptr);
}

TEST_F(MenusTest, ContextMenuCopiesTheOfferedCommandsWithRecordsOfTheirOwn)
{
    // A second build leaves the first one's popups gone behind it.
    ASSERT_EQ(BuildMenuBar(MenuBuiltInStream()), 0);
    ASSERT_EQ(BuildMenuBar(MenuBuiltInStream()), 0);
    CmdFlush();
    std::vector<uint16_t> records;
    // The caller gets both the menu and the list of records made for it, and has to dispose of
    // both, as the end of this test does.
    QMenu* menu = MenuBuildContextMenu(true, false, &records);
    CmdFlush();
    EXPECT_FALSE(records.empty());
    for (uint16_t record : records) {
        EXPECT_TRUE(CmdOfferedInContextMenu(record, true, false));
        // Each copied item carries its own record's number in its id, so it can be refreshed and
        // run apart from the bar's item for the same command.
        EXPECT_EQ(MenuItemOfRecord(record)->data().toUInt(), kMenuFirstCommandId + record);
    }
    // Every item of the bar is still found by its own record.
    for (QMenu* popup : MenuSkeleton()->findChildren<QMenu*>())
        for (QAction* a : popup->actions()) {
            uint16_t slot = 0;
            // Text Style is left out because its newest record belongs to the text palette, so it
            // does not follow the one item to one record rule checked here.
            if (MenuIdToSlot(a->data().toUInt(), &slot) && CmdRecordCode(slot) != CMD_TEXT_STYLE) {
                EXPECT_EQ(MenuItemOfRecord(slot), a) << a->text().toStdString();
            }
        }
    // The menu goes first and its records after it, so no item is left whose record number has
    // already been given back.
    delete menu;
    for (uint16_t record : records)
        CmdUnregister(record);
}

TEST_F(MenusTest, ARebuildThatCannotReserveItsRecordsKeepsThePreviousMenus)
{
    ASSERT_EQ(BuildMenuBar(MenuBuiltInStream()), 0);
    // 400 items need far more records than the File menu had, so the build has to reserve memory
    // and can fail there. The reservation must come before the old menus are removed.
    const std::vector<uint8_t> bigger = FileMenuStream(std::vector<uint16_t>(400, Command(22)));
    int32_t result = -1;
    RunWithAllocFailures([&] { result = BuildMenuBar(bigger); },
                         [&](bool fired) {
                             // Without a failed allocation, or with one the build got over, the
                             // new menu must be complete.
                             if (!fired || result == 0) {
                                 EXPECT_EQ(result, 0);
                                 EXPECT_EQ(TopMenu("&File")->actions().size(), 400);
                                 return;
                             }
                             // 3 is the answer when the records cannot be reserved, apart from 2
                             // for dropped items and 4 for damage.
                             ASSERT_EQ(result, 3);
                             // The previous build is whole: its items, records and keys.
                             ASSERT_NE(TopMenu("&Construct"), nullptr);
                             const uint16_t open = SlotOf(CMD_OPEN);
                             ASSERT_NE(open, 0);
                             EXPECT_EQ(MenuItemOfRecord(open), ItemOf(CMD_OPEN));
                             // Exactly one holder: the failed build must neither drop the old
                             // accelerator nor add one of its own.
                             EXPECT_EQ(ActionsWithKey(QKeySequence(Qt::CTRL | Qt::Key_O)).size(), 1u);
                         },
                         true);
}

// The text forms that name the selection's kinds, on a segment and its points.
class MenuFormTest : public SketchFixture {
public:
    // The bar holds one item, New Sketch, and the tests put other commands' texts on its record.
    // That is why each expected text ends in Ctrl+N. The segment runs from a at (10, 10) to b at
    // (50, 10), with both points as its parents.
    void SetUp() override
    {
        ASSERT_TRUE(core.started);
        SketchFixture::SetUp();
        ASSERT_EQ(BuildMenuBar(FileMenuStream({Command(22)})), 0);
        ASSERT_TRUE(CmdFindRecord(CMD_NEW_SKETCH, &record));
        a = PointAt(10, 10);
        b = PointAt(50, 10);
        segment = Made(kRowSegment, {a, b});
        ASSERT_NE(segment, nullptr);
    }
    void TearDown() override
    {
        // The built items go while the core is still up; the CoreScope member ends only after this
        // method.
        MenuRemoveBuilt();
        SketchFixture::TearDown();
    }
    QString Apply(int32_t textIndex, int32_t form)
    {
        // The text forms read the analysis of the selection, so it has to be renewed after every
        // SelAdd and before the text is made. Otherwise the text would name the previous
        // selection.
        CmdAnalyzeSelection();
        MenuApplyItemState(record, textIndex, form, kFormPlain, 1, true);
        return MenuItemOfRecord(record)->text();
    }

    CoreScope core;
    uint16_t record = 0;
    SketchObject* a = nullptr;
    SketchObject* b = nullptr;
    SketchObject* segment = nullptr;
};

TEST_F(MenuFormTest, KindAndParentsNameTheFirstSelectedObjectsParents)
{
    SelAdd(segment);
    // Both parents are points, yet their kind is named once and in the singular.
    EXPECT_EQ(Apply(54, kFormKindParents), "&Split Segment From Point\tCtrl+N");
}

TEST_F(MenuFormTest, PointAndOthersNameTheNewestPointAndTheRest)
{
    SelAdd(segment);
    SelAdd(b);
    // The newest point is b, and the rest is the segment alone, so its kind can be named.
    EXPECT_EQ(Apply(56, kFormPointAndOthers), "&Merge Point To Segment\tCtrl+N");
    SelAdd(a);
    // Now a is the newest point and the rest is the segment and b. Two different kinds have no
    // common name, so the text says Objects.
    EXPECT_EQ(Apply(56, kFormPointAndOthers), "&Merge Point To Objects\tCtrl+N");
}

TEST_F(MenusTest, TheContextMenuShowsTheOfferedCommandsAndLeavesNoRecordsBehind)
{
    ASSERT_EQ(BuildMenuBar(MenuBuiltInStream()), 0);
    CmdFlush();
    // Kept for comparison at the end: a record the popup left behind would be newer and would be
    // found in place of this one.
    uint16_t barRecord = 0;
    ASSERT_TRUE(CmdFindRecord(CMD_SHOW_TOOLBOX, &barRecord));
    QStringList shown;
    QString anchor;
    // ShowAllCommandsPopup returns only after the popup closes, so the checks run from a timer
    // inside its event loop. The captured locals are still alive then, and the lambda must close
    // the popup or the call would not return.
    QTimer::singleShot(0, [&] {
        auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(popup, nullptr);
        for (QAction* a : popup->actions())
            shown << a->text();
        anchor = popup->activeAction() ? popup->activeAction()->text() : QString();
        popup->grab().save("screens/menus_context_background.png");
        popup->close();
    });
    ShowAllCommandsPopup({}, true, false);
    EXPECT_TRUE(shown.contains(Text("Show Tool&box")));
    EXPECT_FALSE(shown.contains(Text("&New Sketch\tCtrl+N")));  // not offered in context menus
    // Without a sketch neither Properties nor Preferences is offered: no item
    // is placed under the cursor.
    EXPECT_TRUE(anchor.isEmpty()) << anchor.toStdString() << " of " << shown.join("|").toStdString();
    uint16_t record = 0;
    ASSERT_TRUE(CmdFindRecord(CMD_SHOW_TOOLBOX, &record));
    // The same record as before means the popup's own record for this command is gone.
    EXPECT_EQ(record, barRecord);
}

TEST(MenuStreamReadTest, TitlesPadToEvenLengthAndAttributesSkipTheirData)
{
    const struct {
        std::vector<uint8_t> title;
        std::vector<uint16_t> attributes;
        std::vector<uint8_t> extra;  // raw bytes after the attribute words
        const char* wanted;
        bool color;
    } cases[] = {
        {{'A', 'b', 'c', 0}, {}, {}, "Abc", false},          // odd: no padding
        {{'A', 'b', 0, 0}, {}, {}, "Ab", false},             // even: one padding byte
        {{'A', 0}, {1}, {}, "&File", false},                 // the title from the title list
        {{'A', 0}, {260, 0}, {}, "A", true},                 // the Color attribute
        {{'A', 0}, {21, 255}, {}, "A", false},               // ignored words
    };
    for (const auto& c : cases) {
        // Each menu ends in the New Sketch command. If the title's padding or an attribute's data
        // were skipped by the wrong length, the reader would not find that word at the right
        // place.
        const std::vector<uint8_t> menu = MenuRecord(c.title, c.attributes, 1, Items({Command(22)}));
        Writer root;
        root.Word(1).Bytes(menu);
        MenuStreamTree tree;
        ASSERT_TRUE(MenuStreamRead(WholeStream(2, 4, MenuRecord(kRootTitle, {}, 1, root.bytes)), &tree)) << c.wanted;
        // Menu 0 is the root and menu 1 the one under test.
        ASSERT_EQ(tree.menus.size(), 2u);
        EXPECT_EQ(tree.menus[1].title, c.wanted);
        EXPECT_EQ(tree.menus[1].color, c.color);
        ASSERT_EQ(tree.menus[1].entries.size(), 1u);
        EXPECT_EQ(tree.menus[1].entries[0].value, CMD_NEW_SKETCH);
    }
    // Attribute 300 with 3 data bytes: the next word begins at the odd offset after them.
    Writer body;
    // Within the body the title is at offset 6, attribute 300 at 8, its length 3 at 10 and the
    // data at 12 to 14. The ending 0 therefore starts at 15 and the item at 17, with no padding to
    // an even offset.
    body.Word(1).Word(0).Word(0).Bytes({'A', 0}).Word(300).Word(3).Bytes({9, 9, 9}).Word(0).Word(Command(16));
    Writer record;
    record.Word(static_cast<uint16_t>(body.bytes.size())).Bytes(body.bytes);
    MenuStreamTree tree;
    // The only record is the root itself, so its entries are in menu 0.
    ASSERT_TRUE(MenuStreamRead(WholeStream(1, 4, record.bytes), &tree));
    ASSERT_EQ(tree.menus[0].entries.size(), 1u);
    EXPECT_EQ(tree.menus[0].entries[0].value, CMD_OPEN);
}

TEST(MenuStreamReadTest, EveryCutOfTheBuiltInStreamIsDamaged)
{
    const std::span<const uint8_t> whole = MenuBuiltInStream();
    MenuStreamTree tree;
    ASSERT_TRUE(MenuStreamRead(whole, &tree));
    EXPECT_EQ(tree.reserve, 145);
    EXPECT_FALSE(tree.incomplete);
    // Tries every shorter length, from the empty stream to one byte missing. Reading past the end
    // of any of them would be an error, so each read needs its own bounds check.
    for (size_t n = 0; n < whole.size(); ++n)
        EXPECT_FALSE(MenuStreamRead(whole.first(n), &tree)) << n;
    // The built-in stream as a seed of the reader's fuzz corpus.
    QFile file("menu_stream_built_in.bin");
    // Writing the file is a side product: if it cannot be opened, the test still passes.
    if (file.open(QIODevice::WriteOnly))
        file.write(reinterpret_cast<const char*>(whole.data()), static_cast<qint64>(whole.size()));
}

TEST(MenuStreamReadTest, CountsAndLengthsBeyondTheStreamAreDamage)
{
    // The word offsets below count from this stream: root length at 6, root item count at 8, two
    // zero words, the root title at 14, its ending 0 at 16 and the root's first item word, a 1, at
    // 18. Another layout in the helpers would move them.
    const std::vector<uint8_t> good = FileMenuStream({Command(22)});
    MenuStreamTree tree;
    ASSERT_TRUE(MenuStreamRead(good, &tree));
    const struct {
        size_t offset;  // of the word to change
        uint16_t value;
        const char* what;
    } cases[] = {
        {6, 0xFFFF, "root length"},
        {8, 2, "root item count"},
        {8, 0x7FFF, "root item count far past the end"},
        {18, 7, "an item word of no known kind"},
    };
    for (const auto& c : cases) {
        // A fresh copy for each case, so exactly one word is wrong at a time.
        std::vector<uint8_t> bad = good;
        bad[c.offset] = static_cast<uint8_t>(c.value);
        bad[c.offset + 1] = static_cast<uint8_t>(c.value >> 8);
        EXPECT_FALSE(MenuStreamRead(bad, &tree)) << c.what;
    }
    // A title with no NUL before the end, and one longer than 255 characters.
    Writer noNul;
    // The length 9 fits the body exactly: three words and the three letters. Only the missing NUL
    // is wrong, and the search for it must stop at the end.
    noNul.Word(0).Word(1).Word(1).Word(9).Word(0).Word(0).Word(0).Bytes({'A', 'B', 'C'});
    EXPECT_FALSE(MenuStreamRead(noNul.bytes, &tree));
    // 300 letters and the NUL make 301 bytes, so the second 0 is padding. The record is well
    // formed apart from the title's length.
    std::vector<uint8_t> longTitle(300, 'x');
    longTitle.push_back(0);
    longTitle.push_back(0);
    EXPECT_FALSE(MenuStreamRead(WholeStream(1, 1, MenuRecord(longTitle, {}, 0, {})), &tree));
}

TEST(MenuStreamReadTest, NestingBeyondTheDepthLimitIsDamage)
{
    // The innermost menu is empty. Each pass wraps the record so far as the only item of a new
    // one, so the result is a chain kMenuStreamMaxDepth + 2 records deep.
    std::vector<uint8_t> record = MenuRecord(kEmptyTitle, {}, 0, {});
    for (int32_t depth = 0; depth < kMenuStreamMaxDepth + 1; ++depth) {
        Writer items;
        items.Word(1).Bytes(record);
        record = MenuRecord(kEmptyTitle, {}, 1, items.bytes);
    }
    MenuStreamTree tree;
    EXPECT_FALSE(MenuStreamRead(WholeStream(1, 1, record), &tree));
}

}  // namespace
