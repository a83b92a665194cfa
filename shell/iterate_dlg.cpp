// The Iterate dialog and the frame of its map-table cells.
#include "shell/iterate_dlg.h"

#include <QApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <array>
#include <tuple>

#include "core/base/strings.h"
#include "platform/dc.h"
#include "platform/qt/code_page.h"
#include "platform/qt/graphics_port.h"
#include "platform/qt/qt_dc.h"
#include "shell/construction_dialogs.h"
#include "shell/popup_button.h"
#include "shell/prop_sheet.h"

namespace {

// Shows the core's iteration model as a dialog and turns clicks, popup menu choices and keys into
// changes of that model. The table widget measures and draws the model into an off-screen context,
// and its hit tests use the layout that measuring leaves in the model, so a measurement has to
// come before them. Menu items and keys end in RunCommand, which changes the model and then saves
// through ExchangeRecord; a click that hits the table saves too. UpdateData carries the Iterate
// button and the status line between the fields and the controls, and on a load it also repaints
// the table and picks the default button.
constexpr uint32_t kMenuTexts = 3;

// At file scope, so the position outlives each dialog and the next one opened in the same run can
// take it up.
DialogPositionSlot gIteratePosition;

// The palette is read anew at each call, so a changed colour scheme shows at the next paint.
ColorRef PaletteColor(QPalette::ColorRole role)
{
    const QColor c = QApplication::palette().color(role);
    return ColorRgb(c.red(), c.green(), c.blue());
}

// A frame of one pixel: topLeft along the top and left edges, bottomRight
// along the right and bottom ones.
void Frame3d(Dc* dc, DcRect r, ColorRef topLeft, ColorRef bottomRight)
{
    // The top and left strips stop one pixel short, which leaves the top-right and bottom-left
    // corners to bottomRight. In a rectangle from 0,0 to 10,6 the top strip covers x 0 to 8 and
    // the right strip has x 9 at full height.
    DcFillRect(dc, {r.left, r.top, r.right - 1, r.top + 1}, DcSolidBrush(topLeft));
    DcFillRect(dc, {r.left, r.top, r.left + 1, r.bottom - 1}, DcSolidBrush(topLeft));
    DcFillRect(dc, {r.right - 1, r.top, r.right, r.bottom}, DcSolidBrush(bottomRight));
    DcFillRect(dc, {r.left, r.bottom - 1, r.right, r.bottom}, DcSolidBrush(bottomRight));
}

DcRect Inset(DcRect r, int32_t by)
{
    return {r.left + by, r.top + by, r.right - by, r.bottom - by};
}

// Measures the table on the context; the model keeps the layout.
QSize MeasureTable(IterDialogModel* model, Dc* dc)
{
    // Only the context is set in the port; the rest stays zero.
    GraphicsPort port{};
    port.dc = dc;
    int32_t width = 0;
    int32_t height = 0;
    IterTableMeasure(model, &port, kIterTableFont, kIterTableSize, kIterTableSmallSize, &width, &height);
    return {width, height};
}

// A menu row: a title (id 0), a separator (entry 0) or an item.
struct MenuRow {
    uint16_t entry;
    int32_t id;
};

// The first number picks the text from string list 3. An item's id also needs a case in StateOf,
// or the item comes up disabled.
constexpr std::array kStructureMenu = {
    MenuRow{32, 0},    MenuRow{33, 1000}, MenuRow{34, 1001}, MenuRow{0, 0},    MenuRow{35, 0},
    MenuRow{36, 1002}, MenuRow{37, 1003}, MenuRow{0, 0},     MenuRow{38, 1004}, MenuRow{0, 0},
    MenuRow{39, 0},    MenuRow{40, 1005}, MenuRow{41, 1006},
};
constexpr std::array kDisplayMenu = {
    MenuRow{42, 0}, MenuRow{43, 1007}, MenuRow{44, 1008}, MenuRow{0, 0}, MenuRow{45, 0}, MenuRow{46, 1009},
    MenuRow{47, 1010},
};

bool Enabled(const ControlField& field)
{
    return (field.flags & kFieldEnabled) != 0;
}

struct ItemState {
    bool enabled;
    bool checkable;
    bool checked;
};

// Each pair of alternatives shares one field, and comparing two truths checks exactly one of them.
// With kIterFieldNonPoint at 1, item 1003 is checked; at any other value 1002 is. The
// kIterFieldRandom pair differs: any nonzero value checks 1006. Items 1007 and 1008 go disabled
// when the depth reaches its upper or lower bound, so with bounds 1 and 5 a depth of 5 leaves only
// 1008 enabled.
ItemState StateOf(int32_t id, const ControlField* f)
{
    const ControlField& depth = f[kIterFieldDepth];
    switch (id) {
    case 1000:
        return {Enabled(f[kIterFieldAddMap]), false, false};
    case 1001:
        return {Enabled(f[kIterFieldRemoveMap]), false, false};
    case 1002:
    case 1003:
        return {Enabled(f[kIterFieldNonPoint]), true, (f[kIterFieldNonPoint].value.whole == 1) == (id == 1003)};
    case 1004:
        return {Enabled(f[kIterFieldTabulate]), true, f[kIterFieldTabulate].value.whole != 0};
    case 1005:
    case 1006:
        return {Enabled(f[kIterFieldRandom]), true, (f[kIterFieldRandom].value.whole != 0) == (id == 1006)};
    case 1007:
        return {Enabled(depth) && depth.value.whole < depth.upper, false, false};
    case 1008:
        return {Enabled(depth) && depth.value.whole > depth.lower, false, false};
    case 1009:
    case 1010:
        return {Enabled(f[kIterFieldDisplay]), true, (f[kIterFieldDisplay].value.whole == 1) == (id == 1010)};
    default:
        return {false, false, false};
    }
}

// The chosen item's id, 0 for none.
template <size_t N>
int32_t TrackMenu(const std::array<MenuRow, N>& rows, const ControlField* fields, QWidget* under)
{
    // The menu lives on the stack and owns its actions, so the chosen id is read out before the
    // function returns. A title is added as a disabled action, which keeps it from being chosen.
    QMenu menu(under);
    for (const MenuRow& row : rows) {
        if (row.entry == 0) {
            menu.addSeparator();
            continue;
        }
        QAction* action = menu.addAction(CodePageToQString(ListString(kMenuTexts, row.entry)));
        const ItemState state = row.id ? StateOf(row.id, fields) : ItemState{false, false, false};
        action->setEnabled(state.enabled);
        action->setCheckable(state.checkable);
        action->setChecked(state.checked);
        action->setData(row.id);
    }
    const QAction* chosen = menu.exec(under->mapToGlobal(QPoint(0, 0)));
    return chosen ? chosen->data().toInt() : 0;
}

}  // namespace

// Prepares one cell and leaves the clip set for whatever is drawn into it next. A cell that is no
// image gets the clip alone; an image cell also gets a fill, lighter or darker by whether it is
// current, and two nested one-pixel frames.
void DrawIterationMapItem(GraphicsPort* port, const IntRect& rect, bool image, bool, bool current)
{
    Dc* dc = port->dc;
    const DcRect r = {rect.left, rect.top, rect.right, rect.bottom};
    // Setting a clip intersects it with the one before: the last cell's goes first.
    DcSetClipRect(dc, nullptr);
    DcSetClipRect(dc, &r);
    if (!image)
        return;
    const ColorRef fill = PaletteColor(current ? QPalette::Base : QPalette::Button);
    DcFillRect(dc, r, DcSolidBrush(fill));
    Frame3d(dc, r, PaletteColor(QPalette::ButtonText), PaletteColor(QPalette::Light));
    Frame3d(dc, Inset(r, 1), PaletteColor(QPalette::Dark), PaletteColor(QPalette::Midlight));
    DcSetBkColor(dc, fill);
    // Two pixels in, past both frames, so the cell's content cannot paint over them: a cell 20
    // wide leaves 16 for the content.
    const DcRect inside = Inset(r, 2);
    DcSetClipRect(dc, &inside);
}

void EmptyDrawHook() {}

// ---- The table

IterMapTable::IterMapTable(IterDialogModel* model) : m_model(model)
{
    setProperty(kControlIdProperty, kIterTableId);
    // Without tracking, Qt reports moves only while a button is held, and the cursor would not
    // change on hovering.
    setMouseTracking(true);
    // Each dimension takes the larger value: a table measured at 260 by 40 gives a minimum of 260
    // by 50. If no context could be made, TableSize returns an invalid size and the designed one
    // stands. The minimum is set only here, so a table that grows later does not raise it.
    setMinimumSize(QSize(kIterTableWidth, kIterTableHeight).expandedTo(TableSize()));
}

// Measuring draws nothing that is kept, so a context of one pixel is enough. The call also
// refreshes the model's layout, which EnsureLaidOut relies on.
QSize IterMapTable::TableSize() const
{
    Dc* dc = QtDcCreate(1, 1);
    if (!dc)
        return {};
    const QSize size = MeasureTable(m_model, dc);
    QtDcFree(dc);
    return size;
}

void IterMapTable::paintEvent(QPaintEvent*)
{
    Dc* dc = QtDcCreate(width(), height());
    if (!dc)
        return;
    DcFillRect(dc, {0, 0, width(), height()}, DcSolidBrush(PaletteColor(QPalette::Button)));
    DcSetBkMode(dc, kBkTransparent);
    DcSetTextColor(dc, PaletteColor(QPalette::ButtonText));
    // Measured again before drawing, because a command may have changed the table since the last
    // layout.
    MeasureTable(m_model, dc);
    GraphicsPort port{};
    port.dc = dc;
    IterTableDraw(m_model, &port, 0, 0);
    QPainter painter(this);
    // The image is reached through the context, so it is copied to the widget before the context
    // is freed.
    painter.drawImage(0, 0, *QtDcImage(dc));
    QtDcFree(dc);
}

void IterMapTable::EnsureLaidOut() const
{
    // TableSize is called for its effect on the model; the size itself is dropped.
    if (!m_model->laidOut)
        TableSize();
}

void IterMapTable::mousePressEvent(QMouseEvent* event)
{
    EnsureLaidOut();
    if (event->button() == Qt::LeftButton && onClick)
        onClick(event->position().toPoint());
}

void IterMapTable::mouseMoveEvent(QMouseEvent* event)
{
    EnsureLaidOut();
    const QPoint at = event->position().toPoint();
    const IntPoint point{static_cast<int16_t>(at.x()), static_cast<int16_t>(at.y())};
    // The third argument is false here, where the answer only chooses the cursor; OnTableClick
    // passes true and follows a hit with a save.
    setCursor(IterTableHitTest(m_model, point, false, 0, 0) ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

// ---- The dialog

CIterateDlg::CIterateDlg(IterDialog* dialog, DialogApplyFn apply) : CVRKDialog(dialog->fields, apply, true)
{
    setWindowTitle("Iterate");
    auto* column = new QVBoxLayout(this);
    m_table = new IterMapTable(IterModelOf(dialog));
    m_table->onClick = [this](QPoint at) { OnTableClick(at); };
    // The stretch of 1 gives extra height to the table, while the frame and buttons below keep
    // theirs.
    column->addWidget(m_table, 1);

    auto* frame = new QGroupBox;
    frame->setProperty(kControlIdProperty, kIterFrameId);
    auto* lower = new QVBoxLayout(frame);
    auto* status = new QLabel;
    status->setProperty(kControlIdProperty, kIterStatusId);
    status->setWordWrap(true);
    // Room for two lines from the start, so a prompt that wraps once does not shift the layout.
    status->setMinimumHeight(2 * status->fontMetrics().height());
    lower->addWidget(status);
    auto* popups = new QHBoxLayout;
    m_display = new CPopupMenuButton;
    m_structure = new CPopupMenuButton;
    for (const auto& [button, id, text] : {std::tuple{m_display, kIterDisplayId, "&Display"},
                                           std::tuple{m_structure, kIterStructureId, "&Structure"}}) {
        button->setText(text);
        button->setProperty(kControlIdProperty, id);
        // An auto-default button becomes the default when it gets the focus, and Enter would then
        // open its menu instead of pressing Iterate or Cancel.
        button->setAutoDefault(false);
        button->Attach();
        button->onCommand = [this](int32_t menu, CPopupMenuButton*) { OnMenu(menu); };
        popups->addWidget(button);
    }
    popups->addStretch();
    lower->addLayout(popups);
    column->addWidget(frame);

    auto* buttons = new QHBoxLayout;
    auto* help = new QPushButton("&Help");
    help->setProperty(kControlIdProperty, kIdHelp);
    help->setAutoDefault(false);
    m_cancel = new QPushButton("Cancel");
    m_cancel->setProperty(kControlIdProperty, kIdCancel);
    m_iterate = new QPushButton("Iterate");
    m_iterate->setProperty(kControlIdProperty, kIdOk);
    m_iterate->setDefault(true);
    connect(m_cancel, &QPushButton::clicked, this, [this] { reject(); });
    connect(m_iterate, &QPushButton::clicked, this, [this] { accept(); });
    buttons->addWidget(help);
    buttons->addStretch();
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_iterate);
    column->addLayout(buttons);
}

IterDialog* CIterateDlg::Dialog() const
{
    // The cast is unchecked: it holds only while Record() gives the IterDialog whose fields the
    // constructor passed to the base.
    return static_cast<IterDialog*>(Record());
}

bool CIterateDlg::RememberedPosition(bool store, QPoint* point)
{
    return gIteratePosition.Remember(store, point);
}

bool CIterateDlg::UpdateData(bool save)
{
    ControlField* f = Dialog()->fields;
    // Set before each exchange, in both directions, so the status line is never exchanged as a
    // disabled field.
    f[kIterFieldPrompt].flags |= kFieldEnabled;
    // The exchange stops at the first failure: if the button's fails, the status line is not
    // exchanged. On a load the repaint and the default button below still follow.
    const bool ok = ExchangeControlField(this, kIdOk, &f[kIterFieldConfirm], !save, true) &&
                    ExchangeControlField(this, kIterStatusId, &f[kIterFieldPrompt], !save, true);
    if (save)
        return ok;
    m_table->update();
    const bool iterate = Enabled(f[kIterFieldConfirm]);
    // Enter goes to Iterate while the model allows it and to Cancel otherwise. Both flags move
    // together, since an auto-default button could take the default back on getting the focus.
    m_cancel->setDefault(!iterate);
    m_cancel->setAutoDefault(!iterate);
    m_iterate->setDefault(iterate);
    m_iterate->setAutoDefault(iterate);
    return ok;
}

void CIterateDlg::RunCommand(int32_t command)
{
    IterDialogCommand(Dialog(), command);
    ExchangeRecord(true);
}

void CIterateDlg::OnMenu(int32_t id)
{
    const ControlField* f = Dialog()->fields;
    int32_t chosen = 0;
    if (id == kIterStructureMenu)
        chosen = TrackMenu(kStructureMenu, f, m_structure);
    else if (id == kIterDisplayMenu)
        chosen = TrackMenu(kDisplayMenu, f, m_display);
    // Turns an item id into its command, so 1003 runs command 3. The 0 of a menu closed without a
    // choice fails the first test, and the second keeps ids beyond the last command out.
    if (chosen >= kIterFirstItem && chosen - kIterFirstItem < int32_t{kIterCommandCount})
        RunCommand(chosen - kIterFirstItem);
}

void CIterateDlg::OnTableClick(QPoint at)
{
    const IntPoint point{static_cast<int16_t>(at.x()), static_cast<int16_t>(at.y())};
    if (IterTableHitTest(IterModelOf(Dialog()), point, true, 0, 0))
        ExchangeRecord(true);
}

int32_t CIterateDlg::KeyCommand(const QKeyEvent* event)
{
    // Tested before the switch, which ignores modifiers: A without Ctrl falls through to -1, while
    // Delete acts the same with or without Ctrl.
    if (event->key() == Qt::Key_A && (event->modifiers() & Qt::ControlModifier))
        return kIterCmdAddMap;
    switch (event->key()) {
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        return kIterCmdClearCell;
    case Qt::Key_Left:
        return kIterCmdNextMap;
    case Qt::Key_Up:
        return kIterCmdPreviousRow;
    case Qt::Key_Right:
        return kIterCmdPreviousMap;
    case Qt::Key_Down:
        return kIterCmdNextRow;
    case Qt::Key_Plus:
        return kIterCmdMoreIterations;
    case Qt::Key_Minus:
        return kIterCmdFewerIterations;
    default:
        return -1;
    }
}

bool CIterateDlg::eventFilter(QObject* watched, QEvent* event)
{
    // The base sees every event first, but its answer is not used: only a key that maps to a
    // command is held back below.
    CVRKDialog::eventFilter(watched, event);
    auto* w = qobject_cast<QWidget*>(watched);
    // An open popup menu is a window of its own, so its arrow keys fail the window test and still
    // move through the menu.
    if (event->type() != QEvent::KeyPress || !w || w->window() != this)
        return false;
    const int32_t command = KeyCommand(static_cast<QKeyEvent*>(event));
    if (command < 0)
        return false;
    RunCommand(command);
    // Consuming the key keeps the focused control from acting on it too; an arrow would otherwise
    // also move the focus between the buttons.
    return true;
}
