// The menu builder, the shortcut list and the accelerators, the Color, Text
// and arc-interior popups, the context menu of commands, and the item state
// the command refresh gives every bound item.
//
// A record's user-interface side is {owner tag, menu handle, position}: the
// handle is an index (from 1) into a table of the menus the builder made or
// extended, and the position is the item's index among the menu's actions,
// which is what the refresh reads the item back by.
#include "platform/qt/menus.h"

#include "platform/qt/host_services.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>

#include <algorithm>
#include <array>
#include <cctype>

#include "core/base/colors.h"
#include "platform/colors.h"
#include "core/base/string_lists.h"
#include "core/base/strings.h"
#include "core/base/text.h"
#include "core/interaction/arc_interior.h"
#include "core/interaction/command_host.h"
#include "core/interaction/commands.h"
#include "core/interaction/selection_analysis.h"
#include "core/base/list.h"
#include "core/model/document_host.h"
#include "core/model/handles.h"
#include "core/model/kinds.h"
#include "core/model/object.h"
#include "core/model/sketch.h"
#include "core/model/undo.h"
#include "platform/qt/code_page.h"
#include "platform/qt/font_table.h"
#include "platform/qt/menu_lists.h"
#include "platform/qt/menu_stream.h"
#include "platform/qt/qt_dc.h"
#include "platform/qt/symbol_font.h"
#include "platform/qt/text_draw.h"
#include "platform/qt/window_services.h"

namespace {

// Build results.
constexpr int32_t kBuilt = 0;
constexpr int32_t kBuiltIncomplete = 2;
constexpr int32_t kNoSlots = 3;
constexpr int32_t kBadStream = 4;

constexpr uint32_t kOwnerMenuItem = 0;
constexpr uint32_t kOwnerTextPopup = 2;
// New top-level menus start here: in the bar Skeleton makes, that is after File, Edit and Display,
// with Help pushed to the right.
constexpr int32_t kFirstTopLevelPosition = 3;
constexpr uint8_t kKeyDelete = '8';
constexpr int32_t kPluralArcText = 18;
constexpr size_t kMaxItemText = 255;

constexpr char kPlaceholder[] = "X#0";
constexpr char kCtrl[] = "Ctrl+";
constexpr char kShift[] = "Shift+";
constexpr char kAlt[] = "Alt+";
constexpr char kDel[] = "Del";
constexpr char kTextPopupTitle[] = "Te&xt";
constexpr char kIncreaseSize[] = "In&crease Size";
constexpr char kDecreaseSize[] = "&Decrease Size";

// String list 1 entries of the arc-interior popup: sector and segment,
// singular then plural.
constexpr uint16_t kArcSectorText = 180;
constexpr uint16_t kArcSegmentText = 182;
// String list 0: the polygon names, entry 3n + 129 for n objects.
constexpr int32_t kPolygonNameBase = 129;

constexpr std::string_view kSymbolKeys = "+-=?[]`";

QPointer<QWidget> gFrame;
QPointer<QMenuBar> gSkeleton;
QMenuBar* gOwnSkeleton = nullptr;
MenuIdHandler gIdHandler = nullptr;
std::vector<QPointer<QWidget>> gMenuHandles;
std::vector<MenuAccel> gAccelTable;
std::vector<QPointer<QAction>> gAccelActions;
// Keys the accelerators took from the frame's own actions, given back at the
// next rebuild unless it takes them again.
struct TakenKey {
    QPointer<QAction> action;
    QKeySequence key;
};
std::vector<TakenKey> gTakenKeys;
QPointer<QMenu> gColorPopup;
// Has no parent and is kept across rebuilds, unlike gColorPopup, which goes with the build that
// made it.
QMenu* gColorPopupCopy = nullptr;
QPointer<QMenu> gTextPopup;
// One popup serves whichever item has the arc form; gArcRecord tells whose it is and counts only
// while gArcInstalled is set.
QMenu* gArcPopup = nullptr;
uint16_t gArcRecord = 0;
bool gArcInstalled = false;
uint16_t gTextPaletteRecord = 0;

// A handle keeps its index for the life of its menu; the slot of a menu that
// is gone (whose records went with it) is taken again.
uint32_t MenuHandle(QWidget* menu)
{
    // A menu already known gets its old handle back, so all records of one menu agree. Otherwise
    // the entry of a destroyed menu is reused, and only then does the table grow.
    for (size_t i = 0; i < gMenuHandles.size(); ++i)
        if (gMenuHandles[i] == menu)
            return static_cast<uint32_t>(i + 1);
    auto free = std::find(gMenuHandles.begin(), gMenuHandles.end(), nullptr);
    if (free == gMenuHandles.end())
        free = gMenuHandles.emplace(free);
    *free = menu;
    return static_cast<uint32_t>(free - gMenuHandles.begin() + 1);
}

QWidget* MenuOfHandle(uint32_t handle)
{
    // Null for 0, for a handle past the table and for a menu that has been destroyed.
    return handle >= 1 && handle <= gMenuHandles.size() ? gMenuHandles[handle - 1].data() : nullptr;
}

void InsertAt(QWidget* menu, int32_t position, QAction* action)
{
    menu->insertAction(menu->actions().value(position, nullptr), action);
}

void Record(QWidget* menu, QObject* object, int32_t code, uint16_t record)
{
    gInsertedItems.push_back({.menu = menu, .object = object, .code = code, .record = record});
}

// The id goes into the action's data, where the refresh, the colour check and the context menu
// read it back, and into the trigger, which captures it by value. Changing the data later does not
// change what the trigger runs.
QAction* CommandAction(QWidget* parent, uint32_t id, const std::string& text)
{
    auto* action = new QAction(CodePageToQString(text), parent);
    action->setData(id);
    QObject::connect(action, &QAction::triggered, action, [id] { MenuRunId(id); });
    return action;
}

// ---- Shortcuts

bool IsLetter(uint8_t key)
{
    return std::isalpha(key) != 0;
}

bool IsSymbolKey(uint8_t key)
{
    return key && kSymbolKeys.find(static_cast<char>(key)) != std::string_view::npos;
}

// The tab moves the rest into the menu's shortcut column. A lower-case key means that Shift
// belongs to the shortcut: 'n' gives Shift+Ctrl+N, 'N' gives Ctrl+N, or Shift+Ctrl+N in Shift
// mode, and '=' gives Alt+=.
std::string ShortcutText(const ShortcutEntry& entry, bool shiftMode)
{
    std::string text = "\t";
    if (entry.letter) {
        if (std::islower(entry.key) || shiftMode)
            text += kShift;
        text += kCtrl;
        text += static_cast<char>(std::toupper(entry.key));
    } else if (entry.symbol) {
        text += kAlt;
        text += static_cast<char>(entry.key);
    } else if (entry.key == kKeyDelete) {
        text += kDel;
    } else {
        text += kCtrl;
        text += static_cast<char>(entry.key);
    }
    return text;
}

// Appends the shortcut to the item text and lists the key under the command's id. The text is that
// of the form without Shift mode; MenuAppendShortcutText chooses again at a refresh.
void AddShortcut(uint16_t slot, uint8_t key, std::string* itemText, int32_t code)
{
    const ShortcutEntry entry = {.id = kMenuFirstCommandId + slot,
                                 .key = key,
                                 .shiftForm = false,
                                 .letter = IsLetter(key),
                                 .symbol = IsSymbolKey(key),
                                 .shifted = std::islower(key) != 0};
    *itemText += ShortcutText(entry, false);
    gShortcutList.push_back(entry);
    const uint8_t bucket = kCommandDefs[code].bucket;
    // Commands in these two buckets get a second entry with the same id and key but the opposite
    // Shift: 'N' is then listed for Ctrl+N and for Shift+Ctrl+N, and both run the same record.
    if (bucket == 6 || bucket == 7) {
        ShortcutEntry second = entry;
        second.shiftForm = true;
        second.shifted = !entry.shifted;
        gShortcutList.push_back(second);
    }
}

// The accelerator of an entry; false for the keys the frame's key handling
// finds itself (symbols and lower-case letters).
bool AccelKey(const ShortcutEntry& entry, QKeyCombination* key)
{
    const uint8_t c = entry.key;
    if (entry.symbol || (entry.letter && std::islower(c)))
        return false;
    if (entry.letter) {
        const Qt::KeyboardModifiers mods = entry.shiftForm ? Qt::ControlModifier | Qt::ShiftModifier
                                                           : Qt::KeyboardModifiers(Qt::ControlModifier);
        *key = QKeyCombination(mods, static_cast<Qt::Key>(c));
        return true;
    }
    if (c == kKeyDelete) {
        *key = QKeyCombination(Qt::ControlModifier, Qt::Key_Delete);
        return true;
    }
    // What is left is printable ASCII, where Qt's key codes equal the character codes, so a cast
    // is enough. Space, control codes and bytes from 0x7F up get no accelerator.
    if (c <= 0x20 || c >= 0x7F)
        return false;
    *key = QKeyCombination(Qt::ControlModifier, static_cast<Qt::Key>(c));
    return true;
}

// ---- Colour items

QIcon ColorSwatch(ColorRef color)
{
    // The swatch of a 40 x 16 item: (left + 12, top + 1, right - 4, bottom - 1).
    constexpr int32_t kWidth = 24, kHeight = 14;
    Dc* dc = QtDcCreate(kWidth, kHeight);
    if (!dc)
        return {};
    {
        DcScope scope(dc);
        DcSelectPen(dc, DcPen{.style = kPenSolid, .width = 0, .color = 0});
        DcSelectBrush(dc, DcBrush{.style = kBrushSolid, .color = color, .hatch = 0, .bits = {}, .colors = {}});
        DcRectangle(dc, 0, 0, kWidth, kHeight);
    }
    QIcon icon(QPixmap::fromImage(*QtDcImage(dc)));
    QtDcFree(dc);
    return icon;
}

// Shows the colour menus' current choice (ColorSetMenuChoice) as a check mark.
void MarkCurrentColor(QMenu* menu)
{
    // Runs at each opening, so whatever a click did to the check marks is put right the next time.
    // Slots whose colours agree in 24 bits are checked together.
    const ColorMenuChoice choice = gColorMenuChoice;
    for (QAction* action : menu->actions()) {
        const uint32_t id = action->data().toUInt();
        if (id < kMenuFirstColorId || id >= kMenuFirstColorId + kMenuColorCount)
            continue;
        const ColorRef color = MenuCustomColor(static_cast<int32_t>(id - kMenuFirstColorId));
        action->setCheckable(true);
        action->setChecked(choice.chosen && ColorEqual24(&choice.color, &color));
    }
}

void AppendColorItems(QMenu* menu)
{
    for (int32_t k = 0; k < kMenuColorCount; ++k) {
        const uint32_t id = kMenuFirstColorId + static_cast<uint32_t>(k);
        QAction* action = CommandAction(menu, id, {});
        action->setIcon(ColorSwatch(MenuCustomColor(k)));
        menu->addAction(action);
    }
    QObject::connect(menu, &QMenu::aboutToShow, menu, [menu] { MarkCurrentColor(menu); });
}

// ---- Symbol items

// The drawn symbols, in a 20 x 20 box: a circle with its centre, two
// slanted strokes, a triangle.
void DrawSymbolShape(Dc* dc, int32_t code)
{
    if (code == kSymbolCircle) {
        DcEllipse(dc, 4, 4, 16, 16);
        DcEllipse(dc, 9, 9, 12, 12);
    } else if (code == kSymbolParallel) {
        DcMoveTo(dc, 8, 16);
        DcLineTo(dc, 11, 3);
        DcMoveTo(dc, 11, 16);
        DcLineTo(dc, 14, 3);
    } else {
        const DcPoint triangle[] = {{10, 4}, {16, 15}, {4, 15}};
        DcPolygon(dc, triangle);
    }
}

QIcon SymbolIcon(int32_t code)
{
    constexpr int32_t kSize = 20;
    Dc* dc = QtDcCreate(kSize, kSize);
    if (!dc)
        return {};
    {
        DcScope scope(dc);
        DcFillRect(dc, {0, 0, kSize, kSize}, DcSolidBrush(0xFFFFFF));
        DcSelectPen(dc, DcSolidPen(0));
        DcSelectBrush(dc, DcBrush{.style = kBrushNull, .color = 0, .hatch = 0, .bits = {}, .colors = {}});
        DcSetBkMode(dc, kBkTransparent);
        // Codes up to kSymbolLastGlyph are font characters, with a question mark where
        // SymbolUnicode has none. Those above are drawn as shapes, and a code that is neither
        // circle nor parallel becomes the triangle.
        if (code > kSymbolLastGlyph) {
            DrawSymbolShape(dc, code);
        } else {
            QFont font;
            font.setPixelSize(14);
            const char16_t c = SymbolUnicode(code);
            TextDrawLine(dc, font, 4, 1, c ? QString(QChar(c)) : QString("?"));
        }
    }
    QIcon icon(QPixmap::fromImage(*QtDcImage(dc)));
    QtDcFree(dc);
    return icon;
}

QMenu* MakeTextPopup(QWidget* parent)
{
    auto* popup = new QMenu(CodePageToQString(kTextPopupTitle), parent);
    popup->addAction(CommandAction(popup, kMenuIncreaseSizeId, kIncreaseSize));
    popup->addAction(CommandAction(popup, kMenuDecreaseSizeId, kDecreaseSize));
    popup->addSeparator();
    // Font names are literal text and go through the escaping; the two size items above carry
    // mnemonics and must not.
    for (const FontMenuItem& font : FontAppendMenuItems())
        AppendMenuEscaped(popup, static_cast<uint32_t>(font.id), font.text.c_str());
    return popup;
}

// ---- The build

struct Build {
    const MenuStreamTree* tree;
    // Indexed by command code; a blank, or a code past the end, means no shortcut.
    std::string_view keys;
    int32_t nextTopLevel;
    bool textMenu;
};

void InsertCommand(Build* b, QWidget* menu, int32_t position, int32_t code)
{
    // The text style command is a popup rather than a plain item, so its record is bound to that
    // popup's own handle, at item 0. Other commands are bound to the menu they stand in and their
    // position there.
    QMenu* textPopup = nullptr;
    if (code == CMD_TEXT_STYLE) {
        textPopup = MakeTextPopup(menu);
        gTextPopup = textPopup;
    }
    b->textMenu = b->textMenu || code == CMD_TEXT_STYLE || code == CMD_SHOW_TEXT_PALETTE;
    const CmdItem item = textPopup ? CmdItem{.ownerTag = kOwnerTextPopup, .menu = MenuHandle(textPopup), .itemId = 0}
                                   : CmdItem{.ownerTag = kOwnerMenuItem,
                                             .menu = MenuHandle(menu),
                                             .itemId = static_cast<uint32_t>(position)};
    uint16_t record = 0;
    CmdRegister(item, code, &record);  // cannot fail: the build reserved a record for every command
    const uint32_t id = kMenuFirstCommandId + record;
    std::string text = kPlaceholder;
    const auto key = static_cast<uint8_t>(code < static_cast<int32_t>(b->keys.size()) ? b->keys[code] : ' ');
    // Record 0 means none, and a slot above kMenuMaxSlot has no id that MenuIdToSlot would accept.
    // The text popup's key is listed too, although its title does not show it.
    if (record && record <= kMenuMaxSlot && key != ' ')
        AddShortcut(record, key, &text, code);
    if (textPopup) {
        InsertAt(menu, position, textPopup->menuAction());
        Record(menu, textPopup, code, record);
        return;
    }
    QAction* action = CommandAction(menu, id, text);
    InsertAt(menu, position, action);
    Record(menu, action, code, record);
}

// A menu of the bar brings the command states up to date as it opens, with
// the commands' Shift forms when Shift is held; connected once per popup.
void RefreshWhenOpened(QMenu* popup)
{
    // An extended menu passes here again at the next build; without the mark a second connection
    // would flush twice on each opening.
    if (popup->property("refreshesCommands").toBool())
        return;
    popup->setProperty("refreshesCommands", true);
    QObject::connect(popup, &QMenu::aboutToShow, popup, [] {
        // Shift is read at the moment of opening and set before the flush, so that texts and
        // states come out for the right form.
        CmdSetShiftMode(QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier);
        CmdFlush();
    });
}

QMenu* FindPopup(QWidget* parent, const QString& title)
{
    for (QAction* action : parent->actions())
        if (action->menu() && action->text() == title)
            return action->menu();
    return nullptr;
}

void BuildRecord(Build* b, size_t index, int32_t depth, QWidget* menu);

// A nested record: extends the parent's popup of the same title, or makes a
// new popup and inserts it at the position given.
void BuildPopup(Build* b, size_t index, int32_t depth, QWidget* parent, int32_t position, bool* inserted)
{
    const MenuStreamMenu& record = b->tree->menus[index];
    const QString title = CodePageToQString(record.title);
    *inserted = false;
    if (QMenu* existing = FindPopup(parent, title)) {
        const QList<QAction*> items = existing->actions();
        // A top-level menu holding nothing but a separator loses it here. This has to come before
        // BuildRecord, which counts the existing items to place its own.
        if (depth == 1 && items.size() == 1 && items[0]->isSeparator())
            delete items[0];
        if (depth == 1)
            RefreshWhenOpened(existing);
        BuildRecord(b, index, depth, existing);
        return;
    }
    auto* popup = new QMenu(title, parent);
    if (record.color) {
        // The colour items go in before the record's own, so BuildRecord counts them and puts its
        // items behind them.
        AppendColorItems(popup);
        gColorPopup = popup;
        if (!gColorPopupCopy) {
            gColorPopupCopy = new QMenu;
            AppendColorItems(gColorPopupCopy);
        }
    }
    if (depth == 1)
        RefreshWhenOpened(popup);
    // The popup is filled before it is recorded, so its items stand earlier in gInsertedItems.
    // Taking the list from the back therefore meets the popup before its items.
    BuildRecord(b, index, depth, popup);
    InsertAt(parent, position, popup->menuAction());
    Record(parent, popup, -1, 0);
    *inserted = true;
}

void BuildRecord(Build* b, size_t index, int32_t depth, QWidget* menu)
{
    // Items go behind those already there: with 4 present, the new ones take 4, 5 and 6. At depth
    // 0 nextTopLevel decides instead.
    const auto base = static_cast<int32_t>(menu->actions().size());
    int32_t count = 0;
    for (const MenuStreamEntry& entry : b->tree->menus[index].entries) {
        const int32_t position = depth == 0 ? b->nextTopLevel : base + count;
        bool inserted = true;
        if (entry.kind == kMenuEntrySeparator) {
            auto* separator = new QAction(menu);
            separator->setSeparator(true);
            InsertAt(menu, position, separator);
            Record(menu, separator, -1, 0);
        } else if (entry.kind == kMenuEntryPopup) {
            BuildPopup(b, static_cast<size_t>(entry.value), depth + 1, menu, position, &inserted);
        } else {
            InsertCommand(b, menu, position, entry.value);
        }
        // Extending an existing menu adds nothing to the parent, so neither count moves on: after
        // File is extended, the first new title still goes to position 3 and the next to 4.
        if (inserted) {
            ++count;
            b->nextTopLevel += depth == 0;
        }
    }
}

QMenuBar* Skeleton()
{
    // The bar the shell has set is used as long as it lives; its pointer turns null when it is
    // destroyed, and the bar made here takes over.
    if (gSkeleton)
        return gSkeleton;
    if (!gOwnSkeleton) {
        gOwnSkeleton = new QMenuBar;
        // Each lone separator is a placeholder that BuildPopup deletes when it extends the menu.
        for (const char* title : {"&File", "&Edit", "&Display"})
            gOwnSkeleton->addMenu(title)->addSeparator();
        gOwnSkeleton->addMenu("&Help");
    }
    return gOwnSkeleton;
}

void RegisterTextPaletteRecord()
{
    // Binds the command a second time under the palette's owner tag, so that UpdateMenuItem can
    // route its refresh to UpdateTextPaletteItem. On failure the 0 tells MenuRemoveBuilt that
    // there is nothing to release.
    const CmdItem item = {.ownerTag = kCmdOwnerTextPalette, .menu = 0, .itemId = 0};
    if (CmdRegister(item, CMD_TEXT_STYLE, &gTextPaletteRecord) != kStatusOk)
        gTextPaletteRecord = 0;
}

// ---- Item texts

// String list 0: kind k's name for one object at 3k - 3, for more at 3k - 2.
std::string KindName(int32_t kind, bool plural)
{
    // For kind 0 the index would be -3, which the cast would turn into 65533.
    if (kind <= 0)
        return {};
    // plural adds 1 to the index: kind 2 is entry 3 for one object and entry 4 for more.
    return std::string(ListString(kListKindNames, static_cast<uint16_t>(std::min(3 * kind - 3 + plural, 0xFFFF))));
}

// The kind common to the object's parents; 0 when it has none.
int32_t ParentsKind(const SketchObject* object)
{
    uint16_t count = 0;
    const uint32_t* parents = ListEntriesAndCount(object->parents, &count);
    int32_t kind = 0;
    for (uint16_t i = 0; i < count; ++i)
        if (const SketchObject* parent = ObjFromHandle(parents[i]))
            kind = kind ? CommonKind(kind, parent->kind) : parent->kind;
    return kind;
}

// ^B of the kind-and-parents form: the parents of the first selected object.
std::string FirstSelectedParentsName(int32_t selected)
{
    const SketchObject* first = gCurrentSketch ? gCurrentSketch->selection : nullptr;
    // The selection list runs from the newest to the oldest, so the object selected first is the
    // last link.
    while (first && ObjSelectionLink(first))
        first = ObjSelectionLink(first);
    return first ? KindName(ParentsKind(first), selected != 1) : std::string();
}

// ^A and ^B of the point-and-others form: the newest selected point, and the
// kind common to the other selected objects.
void PointAndOthersNames(std::string* point, std::string* others)
{
    const SketchObject* chosen = nullptr;
    for (const SketchObject* o = gCurrentSketch ? gCurrentSketch->selection : nullptr; o && !chosen;
         o = ObjSelectionLink(o))
        if (KindIsA(o->kind, kKindPoint))
            chosen = o;
    int32_t kind = 0, count = 0;
    for (const SketchObject* o = gCurrentSketch ? gCurrentSketch->selection : nullptr; o; o = ObjSelectionLink(o))
        if (o != chosen) {
            kind = kind ? CommonKind(kind, o->kind) : o->kind;
            ++count;
        }
    *point = chosen ? KindName(chosen->kind, false) : std::string();
    *others = KindName(kind, count > 1);
}

// Fetches the list text and fills its arguments from the current selection, as the form asks.
// Forms without arguments expand with two empty strings; the undo text skips the expansion.
std::string ItemText(int32_t textIndex, int32_t form)
{
    std::array<char, 256> buffer{};
    if (form == kFormUndoText) {
        UndoMenuText(buffer.data(), textIndex);
        return buffer.data();
    }
    GetListString(kListMenuTexts, static_cast<uint16_t>(textIndex), buffer.data(), buffer.size());
    std::array<char, kSelectionNameSize> summary{};
    // These own the characters that arguments points at, so they have to live until TextExpandArgs
    // returns.
    std::string polygon, first, second;
    const char* arguments[2] = {"", ""};
    if (form == kFormKindName || form == kFormKindChecked || form == kFormKindMixed || form == kFormKindParents) {
        int32_t count = 0;
        CmdGetSelectionSummary(nullptr, &count, summary.data());
        arguments[0] = summary.data();
        if (form == kFormKindParents) {
            second = FirstSelectedParentsName(count);
            arguments[1] = second.c_str();
        }
    } else if (form == kFormPointAndOthers) {
        PointAndOthersNames(&first, &second);
        arguments[0] = first.c_str();
        arguments[1] = second.c_str();
    } else if (form == kFormPolygonName) {
        int32_t count = 0;
        CmdGetSelectionSummary(nullptr, &count, nullptr);
        // Three selected objects give entry 3 * 3 + 129 = 138; the clamp keeps the index within 16
        // bits.
        polygon = ListString(kListKindNames, static_cast<uint16_t>(std::clamp(3 * count + kPolygonNameBase, 0, 0xFFFF)));
        arguments[0] = polygon.c_str();
    }
    TextExpandArgs(buffer.data(), arguments, std::size(arguments), static_cast<uint16_t>(buffer.size()), false);
    return buffer.data();
}

void SetTextPopupEnabled(bool enabled)
{
    if (gTextPopup)
        gTextPopup->menuAction()->setEnabled(enabled);
}

// The check mark on the choice the arc-interior command builds.
void ShowArcInteriorChoice()
{
    const QList<QAction*> items = gArcPopup->actions();
    items[0]->setChecked(gArcInteriorSector != 0);
    items[1]->setChecked(gArcInteriorSector == 0);
}

void RemoveArcInteriorPopup()
{
    // Takes the popup off its item but keeps it for the next use. When the item is already gone,
    // only the flag is left to clear.
    if (!gArcInstalled)
        return;
    if (QAction* item = MenuItemOfRecord(gArcRecord))
        item->setMenu(static_cast<QMenu*>(nullptr));
    gArcInstalled = false;
}

// ---- The context menu

struct ContextCopy {
    QMenu* menu;
    uint32_t handle;
    bool onBackground;
    bool onObject;
    std::vector<uint16_t>* records;
    QMenu* lastSource;
};

void CopyCommands(ContextCopy* c, QMenu* source)
{
    // Flattens the menus: submenus are walked in place, so their offered commands end up side by
    // side in c->menu, with a separator wherever the source menu changes.
    for (QAction* action : source->actions()) {
        QMenu* sub = action->menu();
        // Colour items hold no command records, so they cannot be copied like the others. Over an
        // object the Color menu gets a fresh popup with its own colour items; elsewhere it is left
        // out.
        if (sub && sub == gColorPopup) {
            if (c->onObject) {
                auto* colors = new QMenu(action->text(), c->menu);
                AppendColorItems(colors);
                c->menu->addMenu(colors);
            }
            continue;
        }
        // An item carrying the arc popup is still copied as a command, because its own data holds
        // the command's id.
        if (sub && sub != gArcPopup) {
            CopyCommands(c, sub);
            continue;
        }
        uint16_t slot = 0;
        if (!MenuIdToSlot(action->data().toUInt(), &slot) || !CmdOfferedInContextMenu(slot, c->onBackground, c->onObject))
            continue;
        if (c->lastSource && c->lastSource != source)
            c->menu->addSeparator();
        c->lastSource = source;
        // The separator above has to be in first: itemId is the index the copy is about to take,
        // which is the item count just before addAction.
        const CmdItem item = {.ownerTag = kOwnerMenuItem,
                              .menu = c->handle,
                              .itemId = static_cast<uint32_t>(c->menu->actions().size())};
        uint16_t record = 0;
        if (CmdRegister(item, CmdRecordCode(slot), &record) != kStatusOk)
            return;
        c->records->push_back(record);
        QAction* copy = CommandAction(c->menu, kMenuFirstCommandId + record, {});
        copy->setText(action->text());
        c->menu->addAction(copy);
    }
}

// Runs the command of a key press in the frame's window that no accelerator
// took: the Shift+Ctrl letters and the Alt symbols.
class KeyFilter : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The filter sits on the whole application, so the cheap test comes first, and presses
        // outside the frame's window, such as those in dialogs, pass through.
        if (event->type() != QEvent::KeyPress || !gFrame)
            return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        uint32_t id = 0;
        if (!widget || widget->window() != gFrame->window() || !MenuKeyCommand(*static_cast<QKeyEvent*>(event), &id))
            return false;
        MenuRunId(id);
        return true;
    }
};
KeyFilter* gKeyFilter = nullptr;

}  // namespace

// ---- Shell side

void MenuSetFrame(QWidget* frame)
{
    gFrame = frame;
    // The filter is installed once and looks at gFrame at each press, so a change of frame needs
    // no new one. The application object has to exist by then.
    if (frame && !gKeyFilter) {
        gKeyFilter = new KeyFilter;
        QCoreApplication::instance()->installEventFilter(gKeyFilter);
    } else if (!frame && gKeyFilter) {
        delete gKeyFilter;  // leaves the application's filters
        gKeyFilter = nullptr;
    }
}

void MenuSetSkeleton(QMenuBar* skeleton)
{
    gSkeleton = skeleton;
}

QMenuBar* MenuSkeleton()
{
    return Skeleton();
}

void MenuSetIdHandler(MenuIdHandler handler)
{
    gIdHandler = handler;
}

ColorRef MenuCustomColor(int32_t k)
{
    // Grey is the answer when there is no table or k lies outside it, so callers need no check of
    // their own.
    const CustomColorTable* table = GetCustomColors();
    return table && k >= 0 && k < table->count ? table->colors[k] : 0x808080;
}

bool MenuRunCommand(int32_t code)
{
    uint16_t record = 0;
    if (!CmdFindRecord(code, &record))
        return false;
    HostRunCommandSlot(record);
    return true;
}

void MenuRunId(uint32_t id)
{
    // Command ids go straight to their slot; any other id goes to the shell's handler, or nowhere
    // when none is set.
    uint16_t slot = 0;
    if (MenuIdToSlot(id, &slot))
        HostRunCommandSlot(slot);
    else if (gIdHandler)
        gIdHandler(id);
}

// ---- Building

int32_t BuildMenuBar(std::span<const uint8_t> stream)
{
    // The menus are not touched until the stream is read whole and the records are reserved, so
    // after either failure the previous build is still in place.
    MenuStreamTree tree;
    if (!MenuStreamRead(stream, &tree))
        return kBadStream;
    // The previous build's records stay bound until this one has its own.
    const auto wanted = static_cast<uint32_t>(std::max<int32_t>(tree.reserve, tree.commandCount + 1));
    // The + 1 leaves room for the text palette's record beside those of the commands. With a
    // reserve of 145, 120 commands ask for 145 records and 150 commands for 151.
    if (wanted > 0xFFFF || !CmdPoolReserve(static_cast<uint16_t>(wanted)))
        return kNoSlots;
    gShortcutList.clear();
    // The old items go before the new ones come, since BuildRecord places items by what the menus
    // already hold.
    MenuRemoveBuilt();
    Build build = {.tree = &tree,
                   .keys = ListString(kListInterfaceWords, 0),
                   .nextTopLevel = kFirstTopLevelPosition,
                   .textMenu = false};
    BuildRecord(&build, 0, 0, Skeleton());
    MenuRebuildAccelerators();
    if (build.textMenu)
        RegisterTextPaletteRecord();
    return tree.incomplete ? kBuiltIncomplete : kBuilt;
}

void MenuRemoveBuilt()
{
    // Comes first because it finds its item through a record that the loop below unregisters.
    RemoveArcInteriorPopup();
    // Deleting a popup destroys the items in it; their entries come later in the walk, find a null
    // object and still release their records.
    for (auto it = gInsertedItems.rbegin(); it != gInsertedItems.rend(); ++it) {
        if (it->record)
            CmdUnregister(it->record);
        delete it->object.data();
    }
    gInsertedItems.clear();
    if (gTextPaletteRecord)
        CmdUnregister(gTextPaletteRecord);
    gTextPaletteRecord = 0;
}

// Puts back the keys of the frame's actions that the last rebuild took.
static void GiveBackFrameKeys()
{
    // Actions that are gone, or that hold the key again, are passed over.
    for (const TakenKey& taken : gTakenKeys)
        if (taken.action && !taken.action->shortcuts().contains(taken.key))
            taken.action->setShortcuts(taken.action->shortcuts() << taken.key);
    gTakenKeys.clear();
}

// The frame's own actions lose the keys the table takes over, so that no key
// is bound twice.
static void TakeFrameKeys()
{
    // Runs before the new accelerator actions are made, because findChildren would find those too
    // and strip them of their own keys. Qt treats a key held by two active actions as ambiguous
    // and triggers neither.
    for (QAction* action : gFrame->findChildren<QAction*>()) {
        QList<QKeySequence> keys = action->shortcuts();
        for (const QKeySequence& key : action->shortcuts())
            if (key.count() == 1 && std::any_of(gAccelTable.begin(), gAccelTable.end(),
                                                [&](const MenuAccel& a) { return a.key == key[0]; })) {
                keys.removeAll(key);
                gTakenKeys.push_back({.action = action, .key = key});
            }
        if (keys.size() != action->shortcuts().size())
            action->setShortcuts(keys);
    }
}

// Merges the shortcut list into a fresh table (a later entry of the same key
// takes the key over), and makes each key an action of the frame.
void MenuRebuildAccelerators()
{
    // The old actions go first, then the frame's actions get their keys back, and only then are
    // keys taken for the new table. A key the new build no longer uses is thus returned to the
    // frame.
    for (const QPointer<QAction>& action : gAccelActions)
        delete action.data();
    gAccelActions.clear();
    gAccelTable.clear();
    GiveBackFrameKeys();
    for (const ShortcutEntry& entry : gShortcutList) {
        QKeyCombination key;
        if (!AccelKey(entry, &key))
            continue;
        auto same = std::find_if(gAccelTable.begin(), gAccelTable.end(), [&](const MenuAccel& a) { return a.key == key; });
        if (same != gAccelTable.end())
            same->id = entry.id;
        else
            gAccelTable.push_back({.key = key, .id = entry.id});
    }
    // Without a frame the table is still filled for MenuAccelerators, but no key is bound.
    if (!gFrame)
        return;
    TakeFrameKeys();
    for (const MenuAccel& accel : gAccelTable) {
        QAction* action = CommandAction(gFrame, accel.id, {});
        action->setShortcut(QKeySequence(accel.key));
        action->setShortcutContext(Qt::WindowShortcut);
        gFrame->addAction(action);
        gAccelActions.emplace_back(action);
    }
}

std::vector<MenuAccel> MenuAccelerators()
{
    return gAccelTable;
}

// ---- Shortcut queries

void MenuAppendShortcutText(uint32_t id, std::string* text)
{
    // With an upper-case key, a command that has a second entry shows Ctrl+N or Shift+Ctrl+N by
    // the mode, and one without shows Ctrl+N or, in Shift mode, nothing. A lower-case key is
    // shifted already and shows Shift+Ctrl+N in both.
    for (const ShortcutEntry& entry : gShortcutList)
        if (entry.id == id && (entry.shiftForm == gCmdShiftMode || entry.shifted)) {
            *text += ShortcutText(entry, gCmdShiftMode);
            return;
        }
}

bool MenuFindCtrlShortcut(int32_t key, bool shift, uint32_t* id)
{
    if (key < 'A' || key > 'Z')
        return false;
    // Shifted letters are listed in lower case: Ctrl+Shift+N looks for 'n' with shifted set,
    // Ctrl+N for 'N' without it.
    const auto wanted = static_cast<uint8_t>(shift ? std::tolower(key) : key);
    // Searched backwards, so the later of two commands with one key wins, as in the accelerator
    // table.
    for (auto it = gShortcutList.rbegin(); it != gShortcutList.rend(); ++it)
        if (it->letter && it->key == wanted && it->shifted == shift) {
            *id = it->id;
            return true;
        }
    return false;
}

bool MenuFindSymbolShortcut(char c, uint32_t* id)
{
    // The second pass lets Alt+/ reach a command listed under '?', which shares that key on a US
    // keyboard. For other characters it repeats the first search and changes nothing.
    for (char wanted : {c, c == '/' ? '?' : c})
        for (auto it = gShortcutList.rbegin(); it != gShortcutList.rend(); ++it)
            if (it->symbol && it->key == static_cast<uint8_t>(wanted)) {
                *id = it->id;
                return true;
            }
    return false;
}

bool MenuKeyCommand(const QKeyEvent& event, uint32_t* id)
{
    // Masks off the keypad and other bits. Letters need Ctrl without Alt and symbols Alt without
    // Ctrl, so Ctrl+Alt matches neither.
    const Qt::KeyboardModifiers mods = event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
    const int key = event.key();
    if ((mods & Qt::ControlModifier) && !(mods & Qt::AltModifier) && key >= Qt::Key_A && key <= Qt::Key_Z)
        return MenuFindCtrlShortcut(key, mods & Qt::ShiftModifier, id);
    const QString text = event.text();
    // Symbols go by the typed text, not the key code, so Shift counts only through the character
    // it yields: on a US keyboard Shift with the = key means '+'.
    if ((mods & Qt::AltModifier) && !(mods & Qt::ControlModifier) && text.size() == 1 && text[0].unicode() < 0x80)
        return MenuFindSymbolShortcut(static_cast<char>(text[0].unicode()), id);
    return false;
}

bool MenuIdToSlot(uint32_t id, uint16_t* slot)
{
    // Adding 0x7000 carries the 0x9000 base out of 16 bits: 0x9005 becomes 0x10005, cut to 5. slot
    // is written only on success.
    const auto s = static_cast<uint16_t>(id + 0x7000);
    if (s > kMenuMaxSlot)
        return false;
    *slot = s;
    return true;
}

// ---- Popups

QMenu* MenuGetColorPopup()
{
    // Null until a Color menu has been built; the popup stays owned here and lasts until
    // MenuReleasePopups.
    return gColorPopupCopy;
}

QAction* AppendMenuEscaped(QMenu* menu, uint32_t id, const char* text)
{
    if (!text)
        return menu->addSeparator();
    std::string escaped;
    // Qt takes a single & as the mnemonic mark, so each one is doubled: "R&D" becomes "R&&D".
    for (const char* p = text; *p; ++p) {
        escaped += *p;
        if (*p == '&')
            escaped += '&';
    }
    if (escaped.size() > kMaxItemText)
        escaped.resize(kMaxItemText);
    QAction* action = CommandAction(menu, id, escaped);
    menu->addAction(action);
    return action;
}

QAction* MenuAppendSymbolItem(QMenu* menu, int32_t code)
{
    QAction* action = CommandAction(menu, kMenuFirstSymbolId + static_cast<uint32_t>(code), {});
    action->setIcon(SymbolIcon(code));
    menu->addAction(action);
    return action;
}

QAction* MenuItemOfRecord(uint16_t record)
{
    // A record without an item, a destroyed menu and a position past the end all give null, which
    // callers have to expect.
    const CmdItem* item = CmdRecordItem(record);
    QWidget* menu = item ? MenuOfHandle(item->menu) : nullptr;
    if (!menu)
        return nullptr;
    QList<QAction*> built = menu->actions();
    // Actions marked with kMenuShellItemProperty are taken out of this copy before counting, so
    // they do not shift the positions the records hold.
    built.removeIf([](const QAction* a) { return a->property(kMenuShellItemProperty).toBool(); });
    return built.value(static_cast<int32_t>(item->itemId & 0xFFFF), nullptr);
}

void MenuSetArcInteriorPopup(uint16_t record, int32_t textIndex, bool on)
{
    // There is a single popup, so it leaves its former item before it can go to another. With on
    // false, or no item, that is all that happens.
    RemoveArcInteriorPopup();
    QAction* item = MenuItemOfRecord(record);
    if (!on || !item)
        return;
    if (!gArcPopup) {
        gArcPopup = new QMenu;
        for (const uint32_t id : {0u, kMenuArcSegmentId}) {
            QAction* choice = CommandAction(gArcPopup, id, {});
            choice->setCheckable(true);
            gArcPopup->addAction(choice);
        }
        QObject::connect(gArcPopup, &QMenu::aboutToShow, gArcPopup, ShowArcInteriorChoice);
    }
    // Text 18 picks the plural, entries 181 and 183; any other picks 180 and 182.
    const auto plural = static_cast<uint16_t>(textIndex == kPluralArcText);
    const uint32_t id = item->data().toUInt();
    QAction* sector = gArcPopup->actions()[0];
    std::string text(ListString(kListMenuTexts, static_cast<uint16_t>(kArcSectorText + plural)));
    MenuAppendShortcutText(id, &text);
    sector->setText(CodePageToQString(text));
    sector->setData(id);
    // The trigger holds the id it was made with, so it is dropped and remade for the current one;
    // without the disconnect each call would add one more run per click. The choice is set before
    // the command runs.
    QObject::disconnect(sector, &QAction::triggered, nullptr, nullptr);
    QObject::connect(sector, &QAction::triggered, sector, [id] {
        gArcInteriorSector = 1;
        MenuRunId(id);
    });
    sector->setEnabled(true);
    gArcPopup->actions()[1]->setText(
        CodePageToQString(ListString(kListMenuTexts, static_cast<uint16_t>(kArcSegmentText + plural))));
    ShowArcInteriorChoice();
    item->setMenu(gArcPopup);
    gArcRecord = record;
    gArcInstalled = true;
}

QMenu* MenuBuildContextMenu(bool onBackground, bool onObject, std::vector<uint16_t>* records)
{
    // The caller owns this parentless menu and has to unregister the records once it is gone. The
    // handle is taken before the copying because each copy's record refers to it.
    auto* menu = new QMenu;
    ContextCopy copy = {.menu = menu,
                        .handle = MenuHandle(menu),
                        .onBackground = onBackground,
                        .onObject = onObject,
                        .records = records,
                        .lastSource = nullptr};
    for (QAction* top : Skeleton()->actions())
        if (top->menu())
            CopyCommands(&copy, top->menu());
    return menu;
}

// The item the context menu opens at: Properties or Preferences, the first
// copied; null for none.
static QAction* ContextAnchor(QMenu* menu)
{
    for (QAction* action : menu->actions()) {
        uint16_t slot = 0;
        const int32_t code = MenuIdToSlot(action->data().toUInt(), &slot) ? CmdRecordCode(slot) : -1;
        if (code == CMD_PROPERTIES || code == CMD_PREFERENCES)
            return action;
    }
    return nullptr;
}

void ShowAllCommandsPopup(IntPoint, bool onBackground, bool onObject)
{
    constexpr int32_t kRightOfCursor = 20;
    CmdFlush();
    std::vector<uint16_t> records;
    QMenu* menu = MenuBuildContextMenu(onBackground, onObject, &records);
    CmdFlush();  // the copies take their texts and states
    if (!menu->isEmpty())
        menu->exec(QCursor::pos() + QPoint(kRightOfCursor, 0), ContextAnchor(menu));
    // exec returns once the menu has closed, so the records stay bound while a choice can still
    // run through them. Deleting the menu nulls its handle entry, and the records are released
    // last.
    delete menu;
    for (uint16_t record : records)
        CmdUnregister(record);
}

void MenuReleasePopups()
{
    // The popup comes off its item before it is deleted. Deleting the bar made here destroys the
    // menus built into it as well, and the null pointers let a later build make new ones.
    RemoveArcInteriorPopup();
    delete gArcPopup;
    gArcPopup = nullptr;
    delete gColorPopupCopy;
    gColorPopupCopy = nullptr;
    delete gOwnSkeleton;
    gOwnSkeleton = nullptr;
}

// ---- Item state

int32_t MenuApplyItemState(uint16_t record, int32_t textIndex, int32_t form, int32_t oldForm, int32_t value,
                           bool textChanged)
{
    // Returns 0 when the record has no item or the item is gone, 1 when the state was applied.
    // Texts and popups are touched only when textChanged is set, while enabling and check marks
    // are applied at every call.
    const CmdItem* item = CmdRecordItem(record);
    QAction* action = MenuItemOfRecord(record);
    if (!item || !action)
        return 0;
    if (textChanged) {
        // Entering the arc form installs the popup; leaving it takes the popup off only if this
        // record is the one that has it.
        if (form == kFormArcSubmenu)
            MenuSetArcInteriorPopup(record, textIndex, true);
        else if (oldForm == kFormArcSubmenu && gArcRecord == record)
            RemoveArcInteriorPopup();
        if (form == kFormTextPopup || oldForm == kFormTextPopup)
            SetTextPopupEnabled(value != 0);
        // A check form keeps its text, except at the first refresh, which
        // replaces the placeholder.
        const bool keepText = form == kFormChecked && oldForm != kFormUnset;
        std::string text = keepText ? std::string() : ItemText(textIndex, form);
        // An empty text leaves the old one standing. Only plain items are retitled: the Text
        // popup's record points at the first item inside the popup, whose own text must stay.
        if (!text.empty() && item->ownerTag == kOwnerMenuItem) {
            // With the arc popup the shortcut is shown on its sector item instead.
            if (form != kFormArcSubmenu)
                MenuAppendShortcutText(action->data().toUInt(), &text);
            action->setText(CodePageToQString(text));
        }
    }
    action->setEnabled(value != 0);
    const bool check = form == kFormKindChecked || form == kFormChecked;
    // Checkable is set first, because Qt shows a check only on a checkable action. Forms other
    // than the two check forms clear both.
    action->setCheckable(check);
    action->setChecked(check);
    return 1;
}

int32_t UpdateMenuItem(uint16_t record, int32_t textIndex, int32_t textForm, int32_t oldForm, int32_t enabled,
                       bool textChanged)
{
    const CmdItem* item = CmdRecordItem(record);
    if (!item)
        return 0;
    // The palette's record has no menu item behind it, so it is caught by its owner tag before
    // MenuApplyItemState would look for one and return 0.
    if (item->ownerTag == kCmdOwnerTextPalette) {
        UpdateTextPaletteItem(enabled != 0);
        return 1;
    }
    return MenuApplyItemState(record, textIndex, textForm, oldForm, enabled, textChanged);
}
