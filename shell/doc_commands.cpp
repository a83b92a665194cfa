/*
 * Carries out the toolbox and text-style commands and runs the press-and-hold of the drop-down
 * toolbox buttons. A toolbox command is turned into a position, which goes into the frame's
 * positions and the group button's picture, then into the palette, and last onto the bar. A held
 * button either ends as a plain click, which runs that same command path, or opens a chooser whose
 * answer comes back through a callback; both meet in one closing step that redraws the positions.
 * Text commands read the current style, change it and apply the result to the front sketch.
 */
#include "shell/doc_commands.h"

#include <QApplication>
#include <QEvent>
#include <QMouseEvent>
#include <QToolButton>

#include "core/interaction/arc_interior.h"
#include "core/interaction/command_host.h"
#include "core/interaction/commands.h"
#include "core/interaction/current_tool.h"
#include "core/interaction/keyboard.h"
#include "core/interaction/palette.h"
#include "core/interaction/selection_analysis.h"
#include "core/interaction/tool_create.h"
#include "core/model/motion_platform.h"
#include "core/model/sketch.h"
#include "core/model/tool_list.h"
#include "core/model/styles.h"
#include "core/text/text_edit.h"
#include "platform/qt/menus.h"
#include "platform/qt/small_services.h"
#include "shell/document.h"
#include "shell/main_frame.h"
#include "shell/tool_popout.h"
#include "shell/toolbox_bar.h"

namespace {

// Palette groups of the two grouped buttons.
constexpr int32_t kArrowGroup = 1;
// These are palette group numbers, not command ids; the chooser's answer and the palette's current
// group are both compared in these terms.
constexpr int32_t kStraightGroup = 4;

// Null when no document is active, so callers must accept a null sketch.
Sketch* ActivePage(const CMainFrame& frame)
{
    CVellumoxDoc* document = frame.ActiveDocument();
    return document ? document->CurrentPage() : nullptr;
}

// Does nothing while the frame has no toolbox bar; the positions themselves stay in the frame and
// can be shown later.
void ShowPositions(CMainFrame& frame)
{
    if (frame.m_pToolbox)
        frame.m_pToolbox->ShowPositions(frame.m_toolbox);
}

// Selects only on a difference, so a caller may repeat a selection already made without setting
// off the palette's selection work again.
void SelectPaletteItem(int32_t group, int32_t member)
{
    int32_t g = 0;
    int32_t m = 0;
    PaletteGetSelection(&g, &m);
    if (g != group || m != member)
        PaletteSelect(group, member);
}

// The current custom tool is made current again and put in use behind the
// custom-tools button. The tool is selected before the button: selecting a
// tool gives the button's selection back to the default item.
bool ActivateCurrentTool()
{
    CurrentTool current{};
    int32_t group = 0;
    int32_t member = 0;
    // Without a current tool, or without a palette place for the custom-tools button, nothing has
    // been changed yet and the caller falls back to the palette's selection.
    if (!ToolGetCurrent(&current) || !PaletteFindTool(kToolCustomButton, &group, &member))
        return false;
    Sketch* tool = nullptr;
    if (!ToolSelect(current.list, current.index) || ToolListGetTool(current.list, current.index, &tool) != kStatusOk)
        return false;
    SelectPaletteItem(group, member);
    return ToolActivateCustom(tool);
}

}  // namespace

// Palette tools are numbered from 1 and positions from 0, so position 4 looks up tool 5. Negative
// positions and those from the custom tools on are refused, as is a tool the palette does not
// hold.
void SelectToolboxButton(int32_t position)
{
    if (position < 0 || position >= kPositionCustomTools)
        return;
    int32_t group = 0;
    int32_t member = 0;
    if (PaletteFindTool(position + 1, &group, &member))
        SelectPaletteItem(group, member);
}

namespace {

// The position is shown as current; a group member also becomes the picture
// of its group's button.
void TakePosition(CMainFrame& frame, int32_t position)
{
    // Positions 0 to 2 belong to the arrow button and 5 to 7 to the straight one. Position 6, for
    // example, is stored as both the current position and the straight variant, and that button
    // takes picture 6. Any other position leaves both variants as they were, so each group button
    // keeps its last member.
    ToolboxPositions& positions = frame.m_toolbox;
    positions.toolButton = position;
    int32_t group = 0;
    if (position >= 0 && position <= 2) {
        positions.arrowVariant = position;
        group = kIdArrowGroup;
    } else if (position >= 5 && position <= 7) {
        positions.straightVariant = position;
        group = kIdStraightGroup;
    }
    if (group && frame.m_pToolbox)
        frame.m_pToolbox->ChangeBitmap(group, position);
}

}  // namespace

void DocToolboxCommand(CMainFrame& frame, int32_t id)
{
    // A group button's own id stands for the variant remembered from its last use, so a short
    // click brings that member back. An id that matches no branch returns before positions,
    // picture or palette change.
    const ToolboxPositions& positions = frame.m_toolbox;
    int32_t position = 0;
    // The ids from translate to line run in the order of the positions, so the difference is the
    // position. Text and info lie outside that run and are mapped by hand to 9 and 8.
    if (id >= kIdToolTranslate && id <= kIdToolLine) {
        position = id - kIdToolTranslate;
    } else if (id == kIdArrowGroup) {
        position = positions.arrowVariant;
    } else if (id == kIdStraightGroup) {
        position = positions.straightVariant;
    } else if (id == kIdToolText) {
        position = 9;
    } else if (id == kIdToolInfo) {
        position = 8;
        gCursorKind = kCursorArrow;
    } else {
        return;
    }
    TakePosition(frame, position);
    SelectToolboxButton(position);
    ShowPositions(frame);
}

// Unlike a toolbox command this leaves the palette alone: the selection was made there already,
// and only the frame's side has to catch up.
void DocShowToolboxTool(CMainFrame& frame, int32_t position)
{
    TakePosition(frame, position);
    ShowPositions(frame);
}

// ---- Press and hold

CToolboxHold::CToolboxHold(CMainFrame& frame, CToolboxBar& bar) : QObject(&bar), m_frame(frame), m_bar(bar)
{
    // Single-shot, so one hold opens at most one chooser; the object is a child of the bar and
    // goes with it.
    m_deadline.setSingleShot(true);
    connect(&m_deadline, &QTimer::timeout, this, [this] { OpenChooser(); });
    for (int32_t id : {kIdArrowGroup, kIdStraightGroup, kIdToolCustom})
        if (QToolButton* button = bar.Button(id)) {
            // The id travels on the button as a property, which lets one filter serve all three
            // buttons. A widget without it reads as 0 and is ignored.
            button->setProperty("toolboxId", id);
            button->installEventFilter(this);
        }
}

bool CToolboxHold::eventFilter(QObject* watched, QEvent* event)
{
    auto* button = qobject_cast<QToolButton*>(watched);
    const int32_t id = button ? button->property("toolboxId").toInt() : 0;
    if (!id)
        return false;
    // Press, move and release are swallowed even when they lead to nothing, so the button never
    // runs its own click handling; its down state is therefore set by hand throughout. Other
    // events, such as painting, pass.
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    // Qt sends a double-click event in place of the second quick press, so it has to count as a
    // press or that press would be lost.
    case QEvent::MouseButtonDblClick:
        // A new press is refused while a button is held or a chooser is open, which keeps a single
        // hold in progress.
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && !m_held && !m_chooser)
            Press(id);
        return true;
    case QEvent::MouseMove:
        if (m_held == id && !m_chooser)
            Track(button->rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint()));
        return true;
    case QEvent::MouseButtonRelease:
        if (m_held == id && !m_chooser)
            Release(button->rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint()));
        return true;
    default:
        return false;
    }
}

// For the custom-tools button the answer is yes when there is no current tool, since a plain click
// would have nothing to activate. For the others it is yes when the palette's selection already
// lies in the button's group.
bool CToolboxHold::OpensAtOnce(int32_t id) const
{
    if (id == kIdToolCustom) {
        CurrentTool current{};
        return !ToolGetCurrent(&current);
    }
    int32_t group = 0;
    int32_t member = 0;
    PaletteGetSelection(&group, &member);
    return group == (id == kIdArrowGroup ? kArrowGroup : kStraightGroup);
}

void CToolboxHold::Press(int32_t id)
{
    m_held = id;
    m_inside = true;
    m_bar.Button(id)->setDown(true);
    if (OpensAtOnce(id))
        OpenChooser();
    else
        m_deadline.start(kHoldMs);
}

// Acts only when the pointer crosses the button's edge. Leaving stops the deadline and coming back
// starts it afresh: a pointer that leaves after 300 ms and returns must stay another full 400 ms.
void CToolboxHold::Track(bool inside)
{
    if (inside == m_inside)
        return;
    m_inside = inside;
    m_bar.Button(m_held)->setDown(inside);
    m_deadline.stop();
    if (!inside)
        return;
    if (OpensAtOnce(m_held))
        OpenChooser();
    else
        m_deadline.start(kHoldMs);
}

void CToolboxHold::Release(bool inside)
{
    // The id is copied and the hold cleared before the closing step, so whatever that step sets
    // off finds no button held.
    const int32_t id = m_held;
    m_deadline.stop();
    m_held = 0;
    m_bar.Button(id)->setDown(false);
    // A release off the button performs nothing.
    if (inside)
        End(id, false);
}

void CToolboxHold::OpenChooser()
{
    // Reached from the timer as well as directly from a press, so it checks that a button is still
    // held. The hold stays set while the chooser is open and is cleared on closing.
    const int32_t id = m_held;
    QToolButton* button = id ? m_bar.Button(id) : nullptr;
    if (!button)
        return;
    m_deadline.stop();
    const QRect rect(button->mapToGlobal(QPoint(0, 0)), button->size());
    // Below a horizontal bar; beside a vertical one, towards the frame's middle.
    int32_t orientation = CToolPopout::kDown;
    QPoint at(rect.left() - 3, rect.bottom());
    if (m_bar.orientation() == Qt::Vertical) {
        // With a frame 1000 wide whose left edge is at screen x 200, the middle is 700: a button
        // centred at 215 opens to the right, one at 1180 to the left.
        const int32_t middle = m_frame.mapToGlobal(QPoint(m_frame.width() / 2, 0)).x();
        if (rect.center().x() < middle) {
            orientation = CToolPopout::kRight;
            at = QPoint(rect.right() - 2, rect.top());
        } else {
            orientation = CToolPopout::kLeft;
            at = QPoint(rect.left() - 38, rect.top());
        }
    }
    if (id == kIdToolCustom) {
        const QPoint menuAt = orientation == CToolPopout::kDown ? rect.bottomLeft() : rect.topRight();
        // The flag is up just for the length of the menu call and must be lowered on the way out.
        m_frame.m_bToolMenuOpen = true;
        TrackCustomToolMenu(menuAt.x(), menuAt.y(), &m_frame);
        m_frame.m_bToolMenuOpen = false;
        // A tool made or chosen there renames the Script View and the menus' items.
        m_frame.UpdateCommandStates();
        m_frame.activateWindow();
        m_held = 0;
        button->setDown(false);
        End(id, true);
        return;
    }
    const int32_t group = id == kIdArrowGroup ? kArrowGroup : kStraightGroup;
    m_chooser = new CToolPopout(group, at, orientation, &m_frame);
    // The callback carries the button and group by value, because the hold's own state may have
    // changed by the time the chooser closes.
    m_chooser->onClosed = [this, id, group](int32_t cell) { ChooserClosed(id, group, cell); };
    m_chooser->Show();
}

void CToolboxHold::ChooserClosed(int32_t id, int32_t group, int32_t cell)
{
    // The chooser is still running its callback here, so it is deleted later. The pointer is
    // cleared at once, which lets the next press through.
    if (m_chooser)
        m_chooser->deleteLater();
    m_chooser = nullptr;
    m_held = 0;
    if (QToolButton* button = m_bar.Button(id))
        button->setDown(false);
    // Cells count from 1: cell 2 of the arrow group is the command after translate, position 1.
    // Cell 0 selects, in palette group 0, the member numbered like the group; a negative cell
    // selects nothing.
    if (cell > 0) {
        SelectPaletteItem(group, cell);
        DocToolboxCommand(m_frame, (group == kArrowGroup ? kIdToolTranslate : kIdToolSegment) + cell - 1);
    } else if (cell == 0) {
        PaletteSelect(0, group);
    }
    End(id, true);
}

void CToolboxHold::End(int32_t id, bool chooserShown)
{
    // The active page may be null here. The scope lasts through the closing step, so the palette
    // and tool calls below run within it.
    SketchScope scope(ActivePage(m_frame));
    ToolboxPositions& positions = m_frame.m_toolbox;
    if (id == kIdToolCustom) {
        // The position moves to the custom tools only once the tool is really in use; on failure
        // the palette's selection is synchronised instead.
        if (ActivateCurrentTool())
            positions.toolButton = kPositionCustomTools;
        else
            PaletteSyncSelection();
    } else if (chooserShown) {
        // Whatever was chosen, or nothing, the buttons show the palette again.
        HostSyncToolboxTool();
    } else {
        DocToolboxCommand(m_frame, id);
    }
    ShowPositions(m_frame);
}

// ---- Middle presses

namespace {

// Sits on the application and so sees every widget's events; it acts on middle presses alone,
// including those on a window's frame area.
class ToolboxStepper : public QObject {
public:
    explicit ToolboxStepper(CMainFrame& frame) : QObject(&frame), m_frame(frame) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::NonClientAreaMouseButtonPress)
            return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        if (static_cast<QMouseEvent*>(event)->button() != Qt::MiddleButton || !widget || !OfFrame(widget) ||
            !HostIsToolboxVisible())
            return false;
        SketchScope scope(gFrontSketch);
        // Stepping is done by sending the core the cycling key, so the mouse and the keyboard
        // share one path.
        KeyNavigate(kKeyRight, kKeyCycleModifier);
        return true;
    }

private:
    bool OfFrame(QWidget* widget) const
    {
        // The parent chain crosses window borders, so a dialog or floating bar owned by the frame
        // counts as part of it.
        for (QWidget* w = widget; w; w = w->parentWidget())
            if (w == &m_frame)
                return true;
        return false;
    }

    CMainFrame& m_frame;
};

}  // namespace

void InstallToolboxStepping(CMainFrame& frame)
{
    qApp->installEventFilter(new ToolboxStepper(frame));
}

// ---- Text styles

namespace {

constexpr int16_t kStyleOff = 1;
constexpr int16_t kStyleOn = 2;
// Ordered like the size items from 32886 on: item 32889 is index 3, size 14.
constexpr int16_t kSizes[] = {9, 10, 12, 14, 18, 24};

// 1 and 2 swap; 0, a mixed selection, becomes on.
int16_t Toggled(int16_t field)
{
    return field == kStyleOn ? kStyleOff : kStyleOn;
}

int16_t* StyleField(TextStyle& style, int32_t id)
{
    switch (id) {
    case kIdStyleBold:
        return &style.weight;
    case kIdStyleUnderline:
        return &style.underline;
    case kIdStyleItalic:
        return &style.slant;
    default:
        return nullptr;
    }
}

// Clears the style first, so a failed read leaves zeros and not old values.
bool ReadStyle(TextStyle* style)
{
    *style = {};
    SketchScope scope(gFrontSketch);
    return TextEditGetStyle(style) != 0;
}

void ApplyStyle(const TextStyle& style, int32_t step)
{
    SketchScope scope(gFrontSketch);
    TextEditApplyStyle(style, step, CmdShiftFormsActive() ? 1 : 0);
    FlushSketchWindow(true);
}

}  // namespace

void DocTextStyleCommand(int32_t id)
{
    // Flushed before reading, so that the style being toggled is the one left after the flush.
    CmdFlush();
    TextStyle style{};
    if (!ReadStyle(&style))
        return;
    int32_t step = 0;
    if (id == kIdStylePlain) {
        // Fields not touched by a branch go back as they were read, since the whole style is
        // applied.
        style.weight = style.slant = style.underline = kStyleOff;
    } else if (int16_t* field = StyleField(style, id)) {
        *field = Toggled(*field);
    } else if (id >= kIdStyleSize9 && id < kIdStyleSize9 + static_cast<int32_t>(std::size(kSizes))) {
        style.size = kSizes[id - kIdStyleSize9];
    } else if (id == kIdStyleLarger || id == kIdStyleSmaller) {
        // A step carries no size of its own: size is 0 and the direction, 1 or -1, goes
        // separately.
        style.size = 0;
        step = id == kIdStyleLarger ? 1 : -1;
    } else {
        return;
    }
    ApplyStyle(style, step);
}

bool DocTextStyleState(int32_t id, bool* checked)
{
    *checked = false;
    TextStyle style{};
    if (!ReadStyle(&style))
        return false;
    // A mixed field reads 0, which is neither on nor off, so it leaves both its own item and Plain
    // unchecked.
    if (id == kIdStylePlain)
        *checked = style.weight == kStyleOff && style.slant == kStyleOff && style.underline == kStyleOff;
    else if (const int16_t* field = StyleField(style, id))
        *checked = *field == kStyleOn;
    else if (id >= kIdStyleSize9 && id < kIdStyleSize9 + static_cast<int32_t>(std::size(kSizes)))
        *checked = style.size == kSizes[id - kIdStyleSize9];
    return true;
}

void DocFontCommand(int32_t id)
{
    if (id < kIdFirstFont || id > kIdLastFont)
        return;
    TextStyle style{};
    if (!ReadStyle(&style))
        return;
    // The accepted range gives 2 for 32900 up to 1002 for 33900, which fits the 16-bit field.
    style.font = static_cast<int16_t>(id - 32898);
    ApplyStyle(style, 0);
}

void DocArcSegmentCommand()
{
    // Set before the command runs, since the command reads no argument here and the choice stays
    // in this global.
    gArcInteriorSector = 0;
    MenuRunCommand(CMD_INTERIOR);
}
