/*
 * Builds the Motion Controller bar and the Symbolic Notation palette and turns their clicks into
 * core commands for the front sketch. The motion bar mirrors the core: a button sends its command,
 * then the item states are read back through UpdateButtonState, so what it shows is the core's
 * state and not the click's. Its speed field also sends values while they are typed, and the flags
 * m_guard, m_editing and m_leaving keep refreshes, typing and focus changes from setting each
 * other off. The notation palette passes ids to its onCommand callback, and NotationCommand turns
 * such ids into text style or layout editor commands.
 */
#include "shell/palette_bars.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QFontMetrics>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>

#include <array>
#include <string>

#include "core/base/list.h"
#include "core/base/text.h"
#include "core/base/string_lists.h"
#include "core/base/strings.h"
#include "core/interaction/commands.h"
#include "core/interaction/menu_rules.h"
#include "core/interaction/motion.h"
#include "core/interaction/selection_analysis.h"
#include "core/model/handles.h"
#include "core/model/motion_platform.h"
#include "core/model/object.h"
#include "core/model/selection.h"
#include "core/model/sketch.h"
#include "core/model/styles.h"
#include "core/text/labels.h"
#include "core/text/layout_editor.h"
#include "core/text/text_edit.h"
#include "platform/qt/code_page.h"
#include "platform/qt/menus.h"
#include "platform/qt/small_services.h"
#include "shell/app.h"
#include "shell/dialog_base.h"
#include "shell/main_frame.h"
#include "shell/popup_button.h"
#include "shell/smart_edit.h"

// Call this after the bar has its buttons: the minimum size is taken from the size hint at this
// moment, and buttons added later are not counted in it.
QDockWidget* MakePaletteDock(QMainWindow* frame, QWidget* bar, const QString& title, const char* name,
                             Qt::DockWidgetAreas areas)
{
    auto* dock = new QDockWidget(title, frame);
    // QMainWindow's saveState and restoreState know a dock by its object name, so the name must be
    // unique and stay the same between runs.
    dock->setObjectName(name);
    dock->setAllowedAreas(areas);
    dock->setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable |
                      QDockWidget::DockWidgetFloatable);
    // A palette shows all its buttons: it never folds them away.
    bar->setMinimumSize(bar->sizeHint());
    dock->setWidget(bar);
    return dock;
}

// ---- Motion Controller

namespace {

// The bucket of the motion controller's items and its menu texts.
constexpr int32_t kMotionBucket = 8;
// Motion items: 0 start, 1 stop, 2 pause, 3 and 4 the spin, 5 the speed, 6
// the target, 7 reverse.
constexpr std::array<int32_t, kMotionItemCount> kItemControl = {
    CMotionControllerBar::kIdStart, CMotionControllerBar::kIdStop,   CMotionControllerBar::kIdPause,
    CMotionControllerBar::kIdSpin,  CMotionControllerBar::kIdSpin,   CMotionControllerBar::kIdSpeed,
    CMotionControllerBar::kIdTarget, CMotionControllerBar::kIdDir,
};
// The room the Target button keeps beside its text for the arrow.
constexpr int32_t kTargetArrowRoom = 28;
// Menu items of moving objects carry this base plus their list index, so the third carries 4098.
// The heading and separator have no data, read as 0, and so fall below the base.
constexpr int32_t kMenuObjectBase = 4096;
// Index of the interface word that SpeedFocused looks for in the speed field's text.
constexpr uint16_t kRangeSeparator = 29;

struct BarButton {
    int32_t id;
    const char* text;
    const char* tip;
    int32_t motionCode;
};
// Pause has to stay last: the constructor puts the speed label, field and spin in front of it when
// it reaches that row.
constexpr std::array<BarButton, 4> kBarButtons = {{
    {CMotionControllerBar::kIdStart, "Animate", "Animate target object(s)", kMotionCmdAnimate},
    {CMotionControllerBar::kIdStop, "Stop", "Stop target object(s)", kMotionCmdStop},
    {CMotionControllerBar::kIdDir, "Reverse", "Reverse direction of target object(s)", kMotionCmdReverse},
    {CMotionControllerBar::kIdPause, "Pause", "Pause all motion", kMotionCmdPause},
}};

// The bar reads 2 as disabled and 1 as checked. Starting from 2 means an item whose state is not
// filled in shows as disabled.
int32_t ItemState(int32_t index)
{
    int32_t state = 2;
    const char* text = nullptr;
    CmdMotionItem(index, &state, &text);
    return state;
}

const char* ItemText(int32_t index)
{
    int32_t state = 2;
    const char* text = "";
    CmdMotionItem(index, &state, &text);
    return text ? text : "";
}

// Picks the longest wording that fits the room in pixels. A single selected object may show its
// typed name in place of the summary, and the prefix is added only if the whole still fits. With a
// room of 143, a typed name 120 wide is taken, but with a prefix of 45 it would need 165, so the
// name stands alone. The summary is returned even when it is too wide.
QString TargetName(const QFontMetrics& metrics, int32_t room)
{
    int32_t count = 0;
    char name[256] = {};
    CmdGetSelectionSummary(nullptr, &count, name);
    QString shown = CodePageToQString(name);
    // This reads the current sketch, not the front one; RefreshTarget opens its SketchScope before
    // calling here.
    if (count == 1 && gCurrentSketch && gCurrentSketch->selection) {
        char typed[256] = {};
        LabelGetTypedName(gCurrentSketch->selection, kLabelDerived, typed, sizeof typed, true);
        const QString typedName = CodePageToQString(typed);
        if (metrics.horizontalAdvance(typedName) <= room)
            shown = typedName;
    }
    const QString prefixed = QObject::tr("Target: ") + shown;
    return metrics.horizontalAdvance(prefixed) <= room ? prefixed : shown;
}

// The list MotionListMoving returns belongs to the caller, so it is freed here after the count is
// taken.
bool AnythingMoving()
{
    ListHandle moving = MotionListMoving();
    uint16_t count = 0;
    ListCount(moving, &count);
    ListFree(&moving);
    return count > 0;
}

// The object under the pointer in the Target menu, highlighted in the
// sketch (shown while it is, when hidden); undone when it goes.
class TargetHover {
public:
    TargetHover() = default;
    TargetHover(const TargetHover&) = delete;
    TargetHover& operator=(const TargetHover&) = delete;
    // Leaving the scope restores the last highlighted object, whatever way the menu ended.
    ~TargetHover() { Set(nullptr); }

    void Set(SketchObject* object)
    {
        // Returning early for the same object matters beyond speed: saving its visibility again
        // would store the temporary kVisShown as the value to restore.
        if (object == m_object)
            return;
        // The old object gets its own visibility back before m_visibility is reused for the new
        // one.
        if (m_object) {
            m_object->objFlags &= static_cast<uint8_t>(~kHoverFlag);
            m_object->visibility = m_visibility;
            SkInvalidateObject(m_object);
        }
        m_object = object;
        if (object) {
            m_visibility = object->visibility;
            object->visibility = kVisShown;
            object->objFlags |= kHoverFlag;
            SkInvalidateObject(object);
        }
        FlushSketchWindow(true);
    }

private:
    static constexpr uint8_t kHoverFlag = 1;
    SketchObject* m_object = nullptr;
    decltype(SketchObject::visibility) m_visibility{};
};

// The spin: its up arrow goes faster, its down arrow slower.
QWidget* MakeSpin(QWidget* parent, CMotionControllerBar* bar)
{
    // The loop adds the faster arrow first, which puts it on top. Both arrows report to the bar's
    // Spin, which does the enabled check for the pair.
    auto* spin = new QWidget(parent);
    auto* layout = new QVBoxLayout(spin);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (const bool faster : {true, false}) {
        auto* arrow = new QToolButton(spin);
        arrow->setArrowType(faster ? Qt::UpArrow : Qt::DownArrow);
        arrow->setObjectName(faster ? "faster" : "slower");
        arrow->setFixedSize(14, 11);
        QObject::connect(arrow, &QToolButton::clicked, bar, [bar, faster] { bar->Spin(faster); });
        layout->addWidget(arrow);
    }
    spin->setToolTip(QObject::tr("Increase or decrease speed of target object(s)"));
    return spin;
}

}  // namespace

CMotionControllerBar::CMotionControllerBar(QWidget* parent) : QToolBar(tr("Motion Controller"), parent)
{
    setObjectName("motionControllerBar");
    setFloatable(false);
    setMovable(false);
    const QFontMetrics metrics(font());

    m_target = new CPopupMenuButton(this);
    m_target->setFixedSize(171, 22);
    m_target->setToolTip(tr("Choose target object(s)"));
    m_target->setText(tr("Target: None"));
    m_target->onCommand = [this](int32_t id, CPopupMenuButton*) { OnCommand(id); };
    // The filter lets the bar refresh the button's text at each paint; the speed field gets the
    // same filter for its focus events.
    m_target->installEventFilter(this);
    addWidget(m_target);
    addSeparator();
    for (const BarButton& b : kBarButtons) {
        if (b.id == kIdPause) {
            addSeparator();
            m_speedLabel = new QLabel(tr("Speed:"), this);
            m_speedLabel->setFixedWidth(40);
            addWidget(m_speedLabel);
            // The leading blank only holds the place of the decimal separator. With a comma the
            // set becomes ",01234567890.p", so the period stays accepted too.
            std::string allowed = " 01234567890.p";
            allowed[0] = gDecimalSeparator;
            m_speed = new SmartEdit(allowed.c_str(), true, this);
            m_speed->setFixedSize(54, metrics.height() + 6);
            m_speed->setToolTip(tr("Change speed of target object(s)"));
            m_speed->SetQuiet(true);
            m_speed->onNumberChanged = [this] { SpeedChanged(); };
            m_speed->installEventFilter(this);
            // Return ends the edit and hands the focus back. That raises a FocusOut on the field
            // while m_leaving is still set, and the event filter then skips its own SpeedLeft, so
            // the speed is not applied twice.
            connect(m_speed, &QLineEdit::returnPressed, this, [this] {
                m_leaving = true;
                SpeedLeft();
                m_leaving = false;
            });
            addWidget(m_speed);
            m_spin = MakeSpin(this, this);
            addWidget(m_spin);
            addSeparator();
        }
        QAction* action = addAction(tr(b.text));
        action->setData(b.id);
        action->setCheckable(true);
        action->setToolTip(tr(b.tip));
        const int32_t id = b.id;
        connect(action, &QAction::triggered, this, [this, id] { OnCommand(id); });
    }
    for (int32_t i = 0; i < kMotionItemCount; ++i)
        UpdateButtonState(i);
}

// Matches the id stored as the action's data. Separators and the actions wrapping the target,
// speed and spin widgets are given none, which is why Control looks those up by name first.
QAction* CMotionControllerBar::Action(int32_t id) const
{
    for (QAction* action : actions())
        if (action->data().toInt() == id)
            return action;
    return nullptr;
}

// Gives the widget for an id, whether it is a member widget or the tool button the bar made for an
// action; null for an unknown id.
QWidget* CMotionControllerBar::Control(int32_t id) const
{
    switch (id) {
    case kIdTarget:
        return m_target;
    case kIdSpeed:
        return m_speed;
    case kIdSpin:
        return m_spin;
    case kIdSpeedLabel:
        return m_speedLabel;
    default: {
        QAction* action = Action(id);
        return action ? widgetForAction(action) : nullptr;
    }
    }
}

CPopupMenuButton* CMotionControllerBar::TargetButton() const
{
    return m_target;
}

// The index is a motion item of the core, not a control id; kItemControl maps it, and items 3 and
// 4 share the spin. An index outside the table is ignored. Buttons take both enabled and checked
// state, the other controls only the enabled one.
void CMotionControllerBar::UpdateButtonState(int32_t index)
{
    if (index < 0 || index >= kMotionItemCount)
        return;
    const int32_t state = ItemState(index);
    const int32_t id = kItemControl[static_cast<size_t>(index)];
    m_speedDisabled = index == 5 && state == 2;
    if (QAction* action = Action(id)) {
        action->setEnabled(state != 2);
        action->setChecked(state == 1);
    } else if (QWidget* control = Control(id)) {
        control->setEnabled(state != 2);
        m_speedDisabled = false;
        // A changed selection count ends the edit, so the field goes on to show the speed of the
        // new selection.
        if (m_editing && gFrontSketch && gFrontSketch->selectionCount != m_selectionAtEdit)
            m_editing = false;
        // While the user is editing, a refresh leaves the typed text alone.
        if (index == 5 && !m_editing) {
            // Setting the text can come back as a number change. Without the guard SpeedChanged
            // would send the displayed speed to the core as if it had been typed.
            m_guard = true;
            m_speed->setText(state == 2 ? QString() : CodePageToQString(ItemText(5)));
            m_guard = false;
        }
        if (index == 6)
            RefreshTarget();
    }
    // As long as the field has the focus it counts as being edited, also after a refresh that just
    // replaced its text.
    if (m_speed->hasFocus())
        m_editing = true;
    if (QWidget* control = Control(id))
        control->update();
}

// Mode 0 names the selection, 1 stands for all motions, and the rest read as no target. The
// button's width of 171 less 28 for the arrow leaves 143 pixels for the text.
void CMotionControllerBar::RefreshTarget()
{
    SketchScope scope(gFrontSketch);
    const int32_t mode = ItemState(6);
    const int32_t room = m_target->width() - kTargetArrowRoom;
    QString text;
    if (mode == 0)
        text = TargetName(QFontMetrics(m_target->font()), room);
    else
        text = mode == 1 ? tr("Target: All motions") : tr("Target: None");
    // This also runs from the button's paint event, so the text is touched only when it differs;
    // setting it each time could ask for one paint after another.
    if (m_target->text() != text)
        m_target->setText(text);
    // The arrow depends on there being a target and on something moving in the front sketch.
    m_target->SetNormalArrow(mode != 2 && gFrontSketch && AnythingMoving());
}

// Handles two kinds of id: kIdTargetMenu runs the popup of moving objects and returns early, the
// rest must belong to an enabled action of the bar. After a button's command every item is read
// back, since one command can change the state of several.
void CMotionControllerBar::OnCommand(int32_t id)
{
    CmdFlush();
    if (id == kIdTargetMenu) {
        if (!m_target->isEnabled() || !gFrontSketch)
            return;
        SketchScope scope(gFrontSketch);
        // The menu items hold only indexes into this list, so it must live until the choice has
        // been looked up. The hover handler uses it as well while the menu is open.
        ListHandle moving = MotionListMoving();
        uint16_t count = 0;
        ListCount(moving, &count);
        if (count > 0) {
            QMenu menu(this);
            menu.addAction(tr("Set Target:"))->setEnabled(false);
            menu.addSeparator();
            for (uint16_t i = 0; i < count; ++i) {
                char name[40] = {};
                LabelGetTypedName(ObjFromHandle(ListGet(moving, i)), kLabelDerived, name, sizeof name, true);
                menu.addAction(CodePageToQString(name))->setData(kMenuObjectBase + i);
            }
            TargetHover hover;
            connect(&menu, &QMenu::hovered, &menu, [&hover, moving](const QAction* item) {
                // An item without an object gives a negative index, which clears the highlight.
                const int32_t index = item->data().toInt() - kMenuObjectBase;
                hover.Set(index >= 0 ? ObjFromHandle(ListGet(moving, static_cast<uint16_t>(index))) : nullptr);
            });
            const QPoint cursor = QCursor::pos();
            const QPoint left = m_target->mapToGlobal(QPoint(0, 0));
            // The menu opens 90 pixels left of the pointer but not left of the button. With the
            // button at 400, a pointer at 520 gives 430 and one at 470 gives 400.
            const QPoint at(cursor.x() - left.x() > 90 ? cursor.x() - 90 : left.x(), left.y());
            const QAction* chosen = menu.exec(at);
            // The highlight goes before the selection changes, so the object has its own
            // visibility back when SelAdd gets it.
            hover.Set(nullptr);
            // The result is null when the menu is dismissed; the selection then stays as it was. A
            // choice replaces the whole selection with that one object.
            if (chosen && chosen->data().toInt() >= kMenuObjectBase) {
                SelClear();
                SelAdd(ObjFromHandle(ListGet(moving, static_cast<uint16_t>(chosen->data().toInt() - kMenuObjectBase))));
                FlushSketchWindow(true);
            }
        }
        ListFree(&moving);
        return;
    }
    QAction* action = Action(id);
    if (!action || !action->isEnabled())
        return;
    for (const BarButton& b : kBarButtons)
        if (b.id == id && gFrontSketch) {
            SketchScope scope(gFrontSketch);
            MotionCommand(b.motionCode);
        }
    CmdFlush();
    // The check marks are the core's, not the click's.
    for (int32_t i = 0; i < kMotionItemCount; ++i)
        UpdateButtonState(i);
    ReturnFocus();
}

// Sends one faster or slower step for each click. Nothing is sent while the spin is disabled or no
// sketch is in front, but the focus goes back either way.
void CMotionControllerBar::Spin(bool faster)
{
    CmdFlush();
    if (m_spin->isEnabled() && gFrontSketch) {
        SketchScope scope(gFrontSketch);
        MotionCommand(faster ? kMotionCmdFaster : kMotionCmdSlower);
    }
    CmdFlush();
    ReturnFocus();
}

// Ends the speed edit and gives the keyboard to the top-level window holding the bar, so keys no
// longer land in the speed field. A bar that is its own window keeps the focus.
void CMotionControllerBar::ReturnFocus()
{
    m_editing = false;
    if (QWidget* main = window(); main && main != this)
        main->setFocus();
}

// The base class handles the event first. The first showing fills in all item states, and each
// show or hide marks the bar's bucket for an update.
bool CMotionControllerBar::event(QEvent* event)
{
    const bool handled = QToolBar::event(event);
    if (event->type() == QEvent::Show && !m_shownOnce) {
        m_shownOnce = true;
        for (int32_t i = 0; i < kMotionItemCount; ++i)
            UpdateButtonState(i);
    }
    if (event->type() == QEvent::Show || event->type() == QEvent::Hide)
        CmdMarkDirty(kMotionBucket);
    return handled;
}

// The filter only watches: the events go on to the base class, so the button still paints and the
// field still gets its focus.
bool CMotionControllerBar::eventFilter(QObject* watched, QEvent* event)
{
    // The Target button names the selection as it is when it is drawn.
    if (watched == m_target && event->type() == QEvent::Paint)
        RefreshTarget();
    if (watched == m_speed && event->type() == QEvent::FocusIn)
        SpeedFocused();
    else if (watched == m_speed && event->type() == QEvent::FocusOut && !m_leaving)
        SpeedLeft();
    return QToolBar::eventFilter(watched, event);
}

// Remembers the selection count at the start of the edit, which UpdateButtonState compares later.
// Text holding the separator word turns on select-on-click, and the first valid value typed turns
// it off again.
void CMotionControllerBar::SpeedFocused()
{
    const std::string_view separator = ListString(kListInterfaceWords, kRangeSeparator);
    if (!separator.empty() && m_speed->text().contains(CodePageToQString(std::string(separator).c_str())))
        m_speed->SetSelectOnClick(true);
    m_editing = true;
    m_selectionAtEdit = gFrontSketch ? gFrontSketch->selectionCount : 0;
}

void CMotionControllerBar::SpeedChanged()
{
    if (m_guard || !gFrontSketch)
        return;
    SketchScope scope(gFrontSketch);
    double value = 0;
    // Unfinished input is passed over without a beep. Typing "0.5" starts with "0", which is not
    // above zero and is skipped; the speed changes once the text reads as a positive number.
    if (!m_speed->GetValue(&value, false) || value <= 0)
        return;
    m_speed->SetSelectOnClick(false);
    m_editing = true;
    m_selectionAtEdit = gFrontSketch->selectionCount;
    MotionScaleSpeed(value, gFrontSketch->selection != nullptr, false);
}

// Runs when the focus leaves the field or Return is pressed. A valid speed is applied once more;
// an invalid one beeps and the field is refilled from the core. m_editing is cleared first because
// UpdateButtonState does not replace the text during an edit.
void CMotionControllerBar::SpeedLeft()
{
    m_editing = false;
    if (!gFrontSketch)
        return;
    {
        SketchScope scope(gFrontSketch);
        double value = 0;
        const bool valid = m_speed->GetValue(&value, false) && value > 0;
        if (valid && !m_guard) {
            MotionScaleSpeed(value, gFrontSketch->selection != nullptr, false);
            if (!m_speedDisabled)
                CmdMarkDirty(kMotionBucket);
        } else if (!valid) {
            DialogBeep();
            UpdateButtonState(5);
        }
    }
    // Only Return gives the focus back to the window. After an ordinary loss of focus it already
    // has a new owner, and with the left button down the click decides where it goes.
    if (!(QApplication::mouseButtons() & Qt::LeftButton) && m_leaving)
        ReturnFocus();
}

// ---- Symbolic Notation

namespace {

struct NotationSlot {
    int32_t id;
    const char* face;
    const char* tip;
};
// The order sets the layout, with a separator before each further group of four. The faces are
// UTF-8 and the ids double as the arithmetic input of NotationCommand, so the ids up to 32814 must
// stay consecutive.
constexpr std::array<NotationSlot, 16> kNotation = {{
    {32800, "AB\u0305", "Add a segment overbar"},
    {32801, "\u2192", "Add a ray overbar"},
    {32802, "\u2194", "Add a line overbar"},
    {32803, "\u2322", "Add an arc overbar"},
    {32804, "a/b", "Insert a fraction"},
    {32805, "\u221A", "Insert a square root"},
    {32806, "x\u00B2", "Insert an exponent"},
    {32807, "x\u2082", "Insert a subscript"},
    {32808, "( )", "Insert parentheses"},
    {32809, "[ ]", "Insert square brackets"},
    {32810, "{ }", "Insert curly braces"},
    {32811, "| |", "Insert absolute value bars"},
    {32812, "\u2220", "Insert an angle symbol"},
    {32813, "\u03C0", "Insert pi"},
    {32814, "\u00B0", "Insert a degree sign"},
    {kIdNotationSymbol, "\u03A9", "Insert another symbol into the expression"},
}};
// Layout commands of the editor, 32804..32814.
constexpr std::array<int32_t, 11> kNotationCodes = {16, 21, 20, 23, 18, 17, 19, 22, 2256, 2160, 2224};
constexpr int32_t kOverMarkField = 5;

// Null when no sketch is in front or it has no text being edited; the palette uses this as its
// test for being enabled.
LayoutEditor* FrontEditor()
{
    return gFrontSketch ? gFrontSketch->textEditor : nullptr;
}

// The symbols of the popup by their code in the symbol character set.
constexpr std::array<int32_t, 31> kSymbolCodes = {0x61, 0x62, 0x67, 0x64, 0x65, 0x71, 0x6C, 0x6D, 0x70, 0x72, 0x73,
                                                  0x74, 0x66, 0x77, 0x44, 0x53, 0x57, 0xA3, 0xB3, 0xB9, 0xBB, 0x40,
                                                  0x5E, 0x7E, 0xB1, 0xB4, 0xB8, 0xD7, 0xA5, 0xAE, 0xAB};

}  // namespace

// The symbol items of the menus, laid out in columns of eight: each cell
// shows its item and choosing it closes the popup.
int32_t TrackSymbolPopup(QPoint at, QWidget* parent)
{
    constexpr int32_t kColumnHeight = 8;
    QMenu popup(parent);
    // This menu is not shown; it holds the actions that the cells of the grid display.
    QMenu items;
    auto* grid = new QWidget(&popup);
    auto* layout = new QGridLayout(grid);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(0);
    int32_t chosen = 0;
    for (size_t i = 0; i < kSymbolCodes.size(); ++i) {
        const int32_t code = kSymbolCodes[i];
        QAction* item = MenuAppendSymbolItem(&items, code);
        auto* cell = new QToolButton(grid);
        cell->setDefaultAction(item);
        cell->setIconSize(QSize(20, 20));
        cell->setFixedSize(22, 22);
        cell->setAutoRaise(true);
        // The handler writes to locals by reference, which holds because exec() below does not
        // return before the popup has closed.
        QObject::connect(item, &QAction::triggered, &popup, [&popup, &chosen, code] {
            chosen = code;
            popup.close();
        });
        // Cells fill downwards: index 10 lands in row 2 of column 1, and the last, 30, in row 6 of
        // column 3.
        layout->addWidget(cell, static_cast<int>(i) % kColumnHeight, static_cast<int>(i) / kColumnHeight);
    }
    auto* holder = new QWidgetAction(&popup);
    // The widget action takes ownership of the grid, and the popup owns the action.
    holder->setDefaultWidget(grid);
    popup.addAction(holder);
    popup.exec(at);
    // Still 0 when the popup was dismissed, which the caller takes as no choice.
    return chosen;
}

// Does nothing unless a text is being edited in the front sketch. The id range picks the route:
// overbars change a text style field, the templates and fixed symbols go to the layout editor
// through kNotationCodes, and the last button asks for a symbol in a popup first.
void NotationCommand(int32_t id)
{
    if (!FrontEditor())
        return;
    SketchScope scope(gFrontSketch);
    const int32_t shift = IsShiftDown() ? 1 : 0;
    if (id >= 32800 && id <= 32803) {
        TextStyle style{};
        TextEditGetStyle(&style);
        // Ids 32800 to 32803 become kinds 2 to 5, so the ray, 32801, is 3. Choosing the kind the
        // text already has writes 1 in its place, which makes the button a toggle.
        const int16_t kind = static_cast<int16_t>(id - 32798);
        TextEditSetStyleField(kOverMarkField, style.overMark == kind ? int16_t{1} : kind, shift);
    } else if (id >= 32804 && id <= kIdNotationLast) {
        // The index counts from 32804: 32806, the exponent, takes entry 2, code 20. The table has
        // eleven entries, so the range must end at 32814.
        LayEditCommand(FrontEditor(), kNotationCodes[static_cast<size_t>(id - 32804)], shift);
    } else if (id == kIdNotationSymbol) {
        CMainFrame* frame = TheApp().m_pMainWnd;
        // The popup hangs under the palette's button, or opens at the pointer when there is no
        // palette.
        QToolButton* button = frame && frame->m_notationPalette ? frame->m_notationPalette->Button(id) : nullptr;
        const QPoint below = button ? button->mapToGlobal(QPoint(0, button->height())) : QCursor::pos();
        // The editor is looked up again because the popup runs its own event loop, during which
        // the text editing may have ended.
        if (const int32_t code = TrackSymbolPopup(below, frame); code && FrontEditor())
            LayEditCommand(FrontEditor(), code | kLayEditSymbol, 1);
    }
}

CNotationPalette::CNotationPalette(QWidget* parent) : QToolBar(tr("Symbolic Notation"), parent)
{
    setObjectName("notationPalette");
    setFloatable(false);
    setMovable(false);
    for (size_t i = 0; i < kNotation.size(); ++i) {
        const NotationSlot& slot = kNotation[i];
        if (i > 0 && i % 4 == 0)
            addSeparator();
        QAction* action = addAction(QString::fromUtf8(slot.face));
        action->setData(slot.id);
        action->setToolTip(tr(slot.tip));
        action->setStatusTip(tr(slot.tip));
        const int32_t id = slot.id;
        // The Symbol button gets an event filter instead of a triggered handler, so it acts on the
        // press and not a second time on the release.
        if (id == kIdNotationSymbol)
            widgetForAction(action)->installEventFilter(this);
        else
            connect(action, &QAction::triggered, this, [this, id] {
                if (onCommand)
                    onCommand(id);
                // The command may have changed whether a text is being edited, so the buttons are
                // checked again after it.
                RefreshEnabled();
            });
        widgetForAction(action)->setMinimumSize(23, 22);
    }
}

QToolButton* CNotationPalette::Button(int32_t id) const
{
    for (QAction* action : actions())
        if (action->data().toInt() == id)
            return qobject_cast<QToolButton*>(widgetForAction(action));
    return nullptr;
}

void CNotationPalette::RefreshEnabled()
{
    const bool editing = FrontEditor() != nullptr;
    for (QAction* action : actions())
        if (!action->isSeparator())
            action->setEnabled(editing);
}

// A press on the Symbol button is swallowed whichever mouse button it was and even when disabled,
// so the tool button itself does not react. The command goes out only for the left button, while
// enabled and with a callback set.
bool CNotationPalette::eventFilter(QObject* watched, QEvent* event)
{
    // The Symbol button acts at the press: its popup opens under it.
    if (event->type() == QEvent::MouseButtonPress && watched == Button(kIdNotationSymbol)) {
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && Button(kIdNotationSymbol)->isEnabled() &&
            onCommand)
            onCommand(kIdNotationSymbol);
        return true;
    }
    return QToolBar::eventFilter(watched, event);
}

// Editing may have started or ended while the palette was hidden, so the buttons are brought up to
// date at each showing.
void CNotationPalette::showEvent(QShowEvent* event)
{
    QToolBar::showEvent(event);
    RefreshEnabled();
}
