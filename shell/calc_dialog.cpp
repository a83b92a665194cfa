/*
 * Runs the Calculator as a modal dialog over an expression model that lives in the core. Keypad,
 * keyboard, mouse and menus all become calls to the model's CalcEdit functions, each with a
 * drawing context from the expression view; AfterEdit then repaints the view, enables the keys the
 * model allows and rebuilds the result. The view draws into an off-screen image that its paint
 * event copies. A timer drives the caret and changing values while the dialog is shown.
 * RegisterCalculatorDialogs has to run before the core can open the dialog through gHostShell.
 */
#include "shell/calc_dialog.h"

#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QWidgetAction>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "core/base/string_lists.h"
#include "core/base/strings.h"
#include "core/interaction/commands.h"
#include "core/interaction/pick.h"
#include "core/model/motion_platform.h"
#include "core/model/sketch.h"
#include "core/text/font_lookup.h"
#include "core/text/layout.h"
#include "core/text/text_style_dialog.h"
#include "core/values/calculator.h"
#include "platform/colors.h"
#include "platform/qt/code_page.h"
#include "platform/qt/font_table.h"
#include "platform/qt/host_registry.h"
#include "platform/qt/menus.h"
#include "platform/qt/qt_dc.h"
#include "platform/qt/small_services.h"
#include "platform/qt/text_draw.h"
#include "shell/param_color_dlg.h"
#include "shell/popup_button.h"
#include "shell/resource_strings.h"
#include "shell/text_style_dlg.h"
#include "shell/value_button.h"

namespace {

// Set at the end of the constructor and cleared by the destructor, so Current never returns a
// dialog that is still being built.
CCalcDialog* gOpenCalculator = nullptr;

// Outlives the dialog, so the next Calculator can open where the last one was. valid tells a
// stored position from the initial (0, 0).
struct PositionSlot {
    QPoint point;
    bool valid = false;
};
PositionSlot gCalcPosition;


// The client area, by hand (see the header).
constexpr int kWidth = 290;
constexpr int kHeight = 356;
constexpr int kMargin = 8;
constexpr int kKeyWidth = 30;
constexpr int kKeyHeight = 24;
// The steps are the key size plus a gap of 4 pixels: 30 + 4 across and 24 + 4 down.
constexpr int kKeyStepX = 34;
constexpr int kKeyStepY = 28;
constexpr int kKeypadTop = 204;
constexpr int kMenuButtonLeft = 186;
constexpr int kMenuButtonWidth = 96;
constexpr int kButtonWidth = 75;
constexpr int kButtonTop = 324;
constexpr int kMenuCheckWidth = 13;  // the width of a menu's check mark
constexpr int kIdleMs = 50;

// The id links a key to its command in OnKey and to its group in kKeyGroups. The face is UTF-8 and
// is read with fromUtf8.
struct KeyFace {
    int32_t id;
    const char* face;
};

// The keypad, row by row.
constexpr std::array<std::array<KeyFace, 5>, 4> kKeypad = {{
    {{{1087, "7"}, {1088, "8"}, {1089, "9"}, {1093, "+"}, {1097, "^"}}},
    {{{1084, "4"}, {1085, "5"}, {1086, "6"}, {1094, "-"}, {1091, "("}}},
    {{{1081, "1"}, {1082, "2"}, {1083, "3"}, {1095, "*"}, {1092, ")"}}},
    {{{1080, "0"}, {1090, "."}, {1099, "x"}, {1096, "/"}, {1098, "\u2190"}}},
}};

// The variable key's face by the expression's form: x, y, theta, r.
constexpr std::array<const char*, 4> kVariableFaces = {"x", "y", "\u03B8", "r"};

struct MenuButtonRow {
    int32_t id;
    const char* text;
};
// The position of a row is the menu type that its button passes to OnMenu, so the order has to
// match the model's menu types.
constexpr std::array<MenuButtonRow, 4> kMenuButtons = {{
    {kCalcValuesId, "&Values"},
    {kCalcFunctionsId, "&Functions"},
    {kCalcUnitsId, "&Units"},
    {kCalcEquationId, "E&quation"},
}};

// The controls each key group of the model enables; the minus key follows
// the operators, so that it can stay usable alone.
struct KeyGroupRow {
    // Both ends belong to the range.
    int32_t first;
    int32_t last;
    int32_t group;
};
// RefreshKeys applies the rows from top to bottom, and a later row overrides an earlier one. The
// operators' range, from "+" (1093) to "^" (1097), includes "-" (1094), which is why the minus row
// has to come after it.
constexpr KeyGroupRow kKeyGroups[] = {
    {kCalcFirstKeyId, kCalcFirstKeyId + 9, kCalcKeyDigits},
    {kCalcPointKeyId, kCalcPointKeyId, kCalcKeyPoint},
    {kCalcPlusKeyId, kCalcPowerKeyId, kCalcKeyOperators},
    {kCalcMinusKeyId, kCalcMinusKeyId, kCalcKeyMinus},
    {kCalcCloseKeyId, kCalcCloseKeyId, kCalcKeyClose},
    {kCalcOpenKeyId, kCalcOpenKeyId, kCalcKeyOpen},
    {kCalcValuesId, kCalcFunctionsId, kCalcKeyOpen},
    {kCalcVariableKeyId, kCalcVariableKeyId, kCalcKeyOpen},
    {kCalcUnitsId, kCalcUnitsId, kCalcKeyUnits},
    {kCalcDeleteKeyId, kCalcDeleteKeyId, kCalcKeyDelete},
    {kIdOk, kIdOk, kCalcKeyOk},
};

// The keys that move through the expression.
struct NavigationRow {
    int key;
    int32_t command;
};
// Compared by key alone, so Ctrl or Shift does not stop a match; Shift is passed on as the wish to
// extend the selection.
constexpr NavigationRow kNavigationKeys[] = {
    {Qt::Key_End, kCalcEnd},     {Qt::Key_Home, kCalcStart}, {Qt::Key_Left, kCalcLeft}, {Qt::Key_Up, kCalcUp},
    {Qt::Key_Right, kCalcRight}, {Qt::Key_Down, kCalcDown},  {Qt::Key_Delete, kCalcDeleteForward},
};

// A text style of the widget's font: its face's font number (1 when it is
// not installed) and its character height.
TextStyle StyleOfFont(const QWidget* widget)
{
    TextStyle style{};
    const int32_t number = FindFontByName(widget->font().family().toStdString().c_str());
    style.font = static_cast<int16_t>(number > 0 ? number : 1);
    style.size = static_cast<int16_t>(widget->fontMetrics().height());
    return style;
}

// Packs red into the lowest byte and blue into the third: (255, 128, 0) becomes 0x0080FF.
ColorRef ToColorRef(QColor c)
{
    return static_cast<ColorRef>(c.red() | (c.green() << 8) | (c.blue() << 16));
}

// Null when the id is missing or the control has another type.
template <typename T>
T* Control(QWidget* dialog, int32_t id)
{
    return qobject_cast<T*>(FindControlById(dialog, id));
}

// The id is stored as a property, which is how FindControlById, the anchors and EnableDlgItem can
// refer to the control. The dialog is the parent and deletes it.
template <typename T>
T* AddControl(QWidget* dialog, int32_t id, QRect geometry)
{
    auto* control = new T(dialog);
    control->setProperty(kControlIdProperty, id);
    control->setGeometry(geometry);
    return control;
}

// The Windows-1252 byte a key press types, or 0.
char TypedByte(const QKeyEvent* event)
{
    const std::string bytes = CodePageFromQString(event->text());
    // Accepts exactly one byte. The cast keeps bytes from 0x80 up, such as 0xE9 for an accented e,
    // from looking negative and being refused as control characters.
    if (bytes.size() != 1 || static_cast<unsigned char>(bytes[0]) < 0x20 || bytes[0] == 0x7F)
        return 0;
    return bytes[0];
}

// Whether the Ctrl key press is the shortcut of Select All.
bool IsSelectAllShortcut(const QKeyEvent* event)
{
    const int key = event->key();
    uint32_t id = 0;
    uint16_t slot = 0;
    // Follows the menu's own table instead of a fixed letter: key to menu id, id to slot, slot to
    // command code. Each step runs only if the one before it found something.
    return key >= Qt::Key_A && key <= Qt::Key_Z &&
           MenuFindCtrlShortcut(key, event->modifiers() & Qt::ShiftModifier, &id) && MenuIdToSlot(id, &slot) &&
           CmdRecordCode(slot) == CMD_SELECT_ALL;
}

// One owner-drawn item of the Calculator's menus: the layout the model
// gives it, after a check mark's room.
class CalcMenuItem : public QWidget {
public:
    CalcMenuItem(QMenu* menu, QAction* action, LayoutNode* node)
        : QWidget(menu), m_menu(menu), m_action(action), m_node(node)
    {
        // The menu itself takes the mouse, as it does for its plain items.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // The port stays null because this context only measures; paintEvent puts its own port
        // into a copy.
        m_ctx = {.port = nullptr, .style = StyleOfFont(menu), .x = 0, .y = 0};
        // Marked dirty so that the node is measured in this menu's font even if it already has a
        // layout. This has to happen before sizeHint, which reads the node's width and heights.
        LayMarkSubtreeDirty(m_node);
        LayNodeLayout(m_node, &m_ctx);
    }

    QSize sizeHint() const override
    {
        // A node 60 pixels wide asks for 13 + 60 + 4 = 77, which leaves room for the check mark
        // and a small margin.
        return {kMenuCheckWidth + m_node->width + 4, m_node->ascent + m_node->descent};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // The model draws through a Dc and not through QPainter, so the item is drawn into an
        // image first and then copied to the widget.
        Dc* dc = QtDcCreate(width(), height());
        if (!dc)
            return;
        // The colours depend on the menu's active item, so a change of that item needs a repaint;
        // RepaintItems sees to it.
        const bool selected = m_menu->activeAction() == m_action;
        const QPalette& p = m_menu->palette();
        const QColor text = p.color(selected ? QPalette::HighlightedText : QPalette::WindowText);
        const QColor back = p.color(selected ? QPalette::Highlight : QPalette::Window);
        DcFillRect(dc, {0, 0, width(), height()}, DcSolidBrush(ToColorRef(back)));
        DcSetBkMode(dc, kBkTransparent);
        DcSetTextColor(dc, ToColorRef(text));
        GraphicsPort port{};
        port.dc = dc;
        // A copy, so that the port, which lives only for this call, is not left behind in m_ctx.
        LayDrawContext ctx = m_ctx;
        ctx.port = &port;
        StyleColorFromRGB(static_cast<int32_t>(ToColorRef(text)), &ctx.style);
        ctx.x = static_cast<int16_t>(kMenuCheckWidth + 3);
        ctx.y = static_cast<int16_t>(m_node->ascent - 1);
        LayNodeDraw(m_node, &ctx);
        QPainter painter(this);
        // The image belongs to the Dc and must be copied before the Dc is freed.
        painter.drawImage(0, 0, *QtDcImage(dc));
        QtDcFree(dc);
        // Drawn last and on the widget itself, from x = 3 to 11, inside the 13 pixels kept free
        // for it.
        if (m_action->isChecked()) {
            painter.setPen(QPen(text, 2));
            const int mid = height() / 2;
            painter.drawPolyline(QPolygon({QPoint(3, mid), QPoint(6, mid + 3), QPoint(11, mid - 4)}));
        }
    }

private:
    QMenu* m_menu;
    QAction* m_action;
    LayoutNode* m_node;  // the model's
    LayDrawContext m_ctx{};
};

// The model appends plain items that carry their ids; each becomes an item
// that draws its layout.
void MakeItemsOwnerDrawn(QMenu* menu)
{
    // actions() returns a copy of the list, so items can be added and removed during the loop.
    for (QAction* plain : menu->actions()) {
        const int32_t id = plain->data().toInt();
        // Separators, items with id 0 and items for which the model has no layout stay as they
        // are.
        LayoutNode* node = id != 0 && !plain->isSeparator() ? CalcEditMenuItemLayout(id) : nullptr;
        if (!node)
            continue;
        auto* item = new QWidgetAction(menu);
        // The new item takes over the id, because hovering and choosing identify an item by its
        // data alone.
        item->setData(id);
        item->setCheckable(plain->isCheckable());
        item->setChecked(plain->isChecked());
        item->setDefaultWidget(new CalcMenuItem(menu, item, node));
        // Inserted in front of the plain item, which is then removed, so the order of the menu
        // does not change.
        menu->insertAction(plain, item);
        menu->removeAction(plain);
        delete plain;
    }
}

// The items ignore the mouse and do not notice a change of the active one. All of them are
// updated, so that the one just left loses its highlight.
void RepaintItems(QMenu* menu)
{
    for (QAction* action : menu->actions())
        if (auto* item = qobject_cast<QWidgetAction*>(action); item && item->defaultWidget())
            item->defaultWidget()->update();
}

// The sketch highlights the object a hovered item stands for.
void HoverObjectOf(int32_t id)
{
    // Without a current sketch there is nothing to highlight or flush.
    if (!gCurrentSketch)
        return;
    // Id 0 takes the highlight away, which OnMenu uses once the menu has closed.
    PickSetHoverObject(id != 0 ? CalcEditMenuObject(id) : nullptr);
    FlushSketchWindow(true);
}

}  // namespace

// ---- The expression display

CalcExpressionView::CalcExpressionView(QWidget* parent) : QWidget(parent)
{
    setProperty(kControlIdProperty, kCalcExpressionId);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::IBeamCursor);
    // The image covers the whole widget, so Qt need not clear the background first, which would
    // flicker with each blink of the caret.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_style = StyleOfFont(this);
}

CalcExpressionView::~CalcExpressionView()
{
    // The view owns the Dc in its port; resizeEvent replaces it and this frees the last one.
    QtDcFree(m_port.dc);
}

// A new context for each call, starting at (0, 0), so what the model changes in it does not reach
// the next call.
LayDrawContext CalcExpressionView::Context()
{
    return {.port = &m_port, .style = m_style, .x = 0, .y = 0};
}

// Has the model draw the whole expression into the off-screen image and then asks for a paint.
// Calling update alone shows the image as it is, which is enough after calls that were given a
// context to draw with.
void CalcExpressionView::Redraw()
{
    if (!m_port.dc)
        return;
    LayDrawContext ctx = Context();
    const IntRect rect = {0, 0, static_cast<int16_t>(width()), static_cast<int16_t>(height())};
    CalcEditDraw(&ctx, &rect);
    update();
}

// Press, double click and release all go to onMouse and not to the base class. They stay accepted,
// so the dialog behind never sees them as its own clicks.
void CalcExpressionView::mousePressEvent(QMouseEvent* event)
{
    if (onMouse)
        onMouse(event);
}

void CalcExpressionView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (onMouse)
        onMouse(event);
}

void CalcExpressionView::mouseReleaseEvent(QMouseEvent* event)
{
    if (onMouse)
        onMouse(event);
}

void CalcExpressionView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (m_port.dc)
        painter.drawImage(0, 0, *QtDcImage(m_port.dc));
    painter.setPen(palette().color(QPalette::Mid));
    // drawRect's outline reaches one pixel past the given width and height, so both are reduced to
    // keep it inside.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void CalcExpressionView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The image has to match the widget's size, so it is replaced and drawn again on each resize.
    // If the new Dc cannot be made, the pointer is null, and Redraw and paintEvent skip the image.
    QtDcFree(m_port.dc);
    // At least one pixel each way, for a widget laid out with no width or height.
    m_port.dc = QtDcCreate(std::max(1, width()), std::max(1, height()));
    m_port.windowDc = m_port.dc;
    if (m_port.dc)
        DcSetBkMode(m_port.dc, kBkTransparent);
    Redraw();
}

// ---- The dialog

CCalcDialog::CCalcDialog(int32_t helpTopic) : CVRKDialog(nullptr, nullptr, true)
{
    SetHelpTopic(helpTopic);
    setWindowTitle("Calculator");
    setMouseTracking(true);
    // The controls come first: resizing reaches resizeEvent and ShiftSplitter, which use the
    // frames. ArrangeForKind then moves keys, and this must be done before SetAnchors is given the
    // layout to work from.
    CreateControls();
    resize(kWidth, kHeight);
    ArrangeForKind();
    static constexpr uint16_t kKeyRule = kAnchorMoveRight | kAnchorMoveBottom;
    static constexpr uint16_t kLowerRule = kAnchorStretchWidth | kAnchorStretchHeight | kAnchorLowerGroup;
    static constexpr uint16_t kUpperRule = kAnchorStretchWidth | kAnchorStretchHeight | kAnchorUpperGroup;
    std::vector<LayoutAnchor> anchors;
    for (const auto& row : kKeypad)
        for (const KeyFace& key : row)
            anchors.push_back({static_cast<uint16_t>(key.id), kKeyRule, 0});
    for (int32_t id : std::initializer_list<int32_t>{kCalcValuesId, kCalcFunctionsId, kCalcUnitsId, kCalcEquationId,
                                                     kIdHelp, kIdCancel, kIdOk})
        anchors.push_back({static_cast<uint16_t>(id), kKeyRule, 0});
    anchors.push_back({kCalcExpressionId, kLowerRule, kCalcSplitMinimum});
    anchors.push_back({kCalcExpressionFrameId, kLowerRule, 0});
    anchors.push_back({kCalcResultId, kUpperRule, kCalcSplitMinimum});
    anchors.push_back({kCalcResultFrameId, kUpperRule, 0});
    anchors.push_back({kCalcMessageId, kAnchorCentreX | kAnchorStretchHeight | kAnchorUpperGroup, 0});
    // The list is passed without a length, so a row of zeros has to end it.
    anchors.push_back({0, 0, 0});
    SetAnchors(anchors.data(), true);
    gOpenCalculator = this;
    RefreshKeys();
    RefreshResult();
}

CCalcDialog::~CCalcDialog()
{
    // The caret must let go of the expression's drawing surface before the view, a child of this
    // dialog, is destroyed.
    GdiSetCaretDc(nullptr);
    if (gOpenCalculator == this)
        gOpenCalculator = nullptr;
}

CCalcDialog* CCalcDialog::Current()
{
    return gOpenCalculator;
}

void CCalcDialog::CreateControls()
{
    const int inner = kWidth - 2 * kMargin;
    m_resultFrame = AddControl<QGroupBox>(this, kCalcResultFrameId, {kMargin, 4, inner, 100});
    m_result = AddControl<CValueButton>(this, kCalcResultId, {kMargin + 6, 18, inner - 12, 80});
    TextStyle resultStyle{};
    resultStyle.font = 1;
    resultStyle.size = 16;
    m_result->setFont(CreateTextStyleFont(resultStyle));
    // Nothing in the dialog but the expression should hold the focus for long, so that typing
    // continues after a click.
    m_result->setFocusPolicy(Qt::NoFocus);
    // Lies exactly over the result; RefreshResult shows one of the two and hides the other.
    m_message = AddControl<QLabel>(this, kCalcMessageId, m_result->geometry());
    m_message->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_message->setWordWrap(true);
    m_expressionFrame = AddControl<QGroupBox>(this, kCalcExpressionFrameId, {kMargin, 108, inner, 88});
    m_expression = new CalcExpressionView(this);
    m_expression->setGeometry(kMargin + 6, 122, inner - 12, 66);
    m_expression->onMouse = [this](QMouseEvent* event) { OnExpressionMouse(event); };

    for (size_t r = 0; r < kKeypad.size(); ++r)
        for (size_t c = 0; c < kKeypad[r].size(); ++c) {
            // Placed by row and column: "9" in row 0, column 2 stands at x = 8 + 2 * 34 = 76, y =
            // 204.
            const KeyFace& key = kKeypad[r][c];
            auto* button = AddControl<QPushButton>(
                this, key.id,
                {kMargin + static_cast<int>(c) * kKeyStepX, kKeypadTop + static_cast<int>(r) * kKeyStepY, kKeyWidth,
                 kKeyHeight});
            button->setText(QString::fromUtf8(key.face));
            button->setFocusPolicy(Qt::NoFocus);
            // An auto-default button would become the dialog's default one in place of OK.
            button->setAutoDefault(false);
            // The id is copied into the handler, because key refers to a loop variable.
            connect(button, &QPushButton::clicked, this, [this, id = key.id] { OnKey(id); });
        }
    for (size_t i = 0; i < kMenuButtons.size(); ++i) {
        auto* button = AddControl<CPopupMenuButton>(
            this, kMenuButtons[i].id,
            {kMenuButtonLeft, kKeypadTop + static_cast<int>(i) * kKeyStepY, kMenuButtonWidth, kKeyHeight});
        button->setText(kMenuButtons[i].text);
        button->setFocusPolicy(Qt::NoFocus);
        button->setAutoDefault(false);
        button->Attach();
        button->onCommand = [this, type = static_cast<int32_t>(i)](int32_t, CPopupMenuButton* from) {
            OnMenu(type, from);
        };
    }
    auto* help = AddControl<QPushButton>(this, kIdHelp, {kMargin, kButtonTop, kButtonWidth, kKeyHeight});
    help->setText("&Help");
    help->setAutoDefault(false);
    // Placed from the right edge: Cancel starts at 290 - 8 - 150 - 8 = 124 and OK at 207, which
    // leaves 8 pixels between them.
    m_cancel = AddControl<QPushButton>(
        this, kIdCancel, {kWidth - kMargin - 2 * kButtonWidth - kMargin, kButtonTop, kButtonWidth, kKeyHeight});
    m_cancel->setText("Cancel");
    m_cancel->setAutoDefault(false);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    m_ok = AddControl<QPushButton>(this, kIdOk,
                                   {kWidth - kMargin - kButtonWidth, kButtonTop, kButtonWidth, kKeyHeight});
    m_ok->setText("OK");
    m_ok->setAutoDefault(false);
    m_ok->setDefault(true);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    // Only created here; showEvent starts it, when there is something to blink.
    m_idle = new QTimer(this);
    m_idle->setInterval(kIdleMs);
    connect(m_idle, &QTimer::timeout, this, [this] { OnIdle(); });
}

// A plain calculation has no variable and no form: the decimal point takes
// the variable key's place and "0" widens over the point's old one.
void CCalcDialog::ArrangeForKind()
{
    SetVariableFace();
    if (CalcEditGetKind() != kExprCalculation)
        return;
    QWidget* equation = FindControlById(this, kCalcEquationId);
    QWidget* variable = FindControlById(this, kCalcVariableKeyId);
    QWidget* point = FindControlById(this, kCalcPointKeyId);
    QWidget* zero = FindControlById(this, kCalcFirstKeyId);
    equation->hide();
    equation->setEnabled(false);
    variable->hide();
    // Saved before the point key moves, since "0" needs its old place. "0" then reaches from x = 8
    // to the old right edge at 71, 64 pixels in place of 30.
    const QRect pointPlace = point->geometry();
    point->setGeometry(variable->geometry());
    zero->setGeometry(QRect(zero->geometry().topLeft(), pointPlace.bottomRight()));
}

void CCalcDialog::SetVariableFace()
{
    const int32_t kind = CalcEditGetKind();
    // A kind beyond the table keeps the face the key already has.
    if (kind >= 0 && kind < static_cast<int32_t>(kVariableFaces.size()))
        Control<QPushButton>(this, kCalcVariableKeyId)->setText(QString::fromUtf8(kVariableFaces[kind]));
}

void CCalcDialog::SetTitleNumber(int32_t titleNumber)
{
    SetTitle(CodePageToQString(ListString(kListMotionWords, static_cast<uint16_t>(titleNumber))));
}

// Stores when store is true, otherwise reads. With nothing stored yet it returns false and leaves
// the point untouched, so the caller's own value stands.
bool CCalcDialog::RememberedPosition(bool store, QPoint* point)
{
    if (store) {
        gCalcPosition = {*point, true};
        return true;
    }
    if (gCalcPosition.valid)
        *point = gCalcPosition.point;
    return gCalcPosition.valid;
}

// ---- Input

void CCalcDialog::OnKey(int32_t id)
{
    if (id == kCalcDeleteKeyId) {
        Navigate(kCalcDeleteBack, IsShiftDown());
        return;
    }
    ExprToken token = 0;
    if (id == kCalcVariableKeyId) {
        // The variable key is hidden for a plain calculation, and a call for it is ignored here as
        // well.
        if (CalcEditGetKind() == kExprCalculation)
            return;
        token = kExprVariable;
    } else if (id < kCalcPlusKeyId) {
        // Ids below "+" count up from the "0" key, so "7" gives 1087 - 1080 = 7. Ids from "+" on
        // count up from kExprPlus, so the order of the ids has to stay in step with the model's
        // tokens.
        token = static_cast<ExprToken>(id - kCalcFirstKeyId);
    } else {
        token = static_cast<ExprToken>(kExprPlus + (id - kCalcPlusKeyId));
    }
    LayDrawContext ctx = m_expression->Context();
    CalcEditInsertToken(token, &ctx);
    AfterEdit();
}

// Shared by the movement, selection and deletion commands. extend carries the Shift key.
void CCalcDialog::Navigate(int32_t command, bool extend)
{
    LayDrawContext ctx = m_expression->Context();
    CalcEditNavigate(command, extend, &ctx);
    AfterEdit();
}

// The keys that the focused control leaves come here (the keypad and the
// menu buttons never take the focus). True when the key was taken.
bool CCalcDialog::OnKeyPress(QKeyEvent* event)
{
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    const int key = event->key();
    // Swallowed without effect, so that a space neither enters the expression nor presses a
    // button.
    if (key == Qt::Key_Space)
        return true;
    for (const NavigationRow& row : kNavigationKeys)
        if (row.key == key) {
            Navigate(row.command, shift);
            return true;
        }
    // Comes after the navigation keys, so Ctrl+Left still moves. Other Ctrl shortcuts go back to
    // the base class, except Select All.
    if (event->modifiers() & Qt::ControlModifier) {
        if (!IsSelectAllShortcut(event))
            return false;
        Navigate(kCalcSelectAll, false);
        return true;
    }
    switch (key) {
    case Qt::Key_Backspace:
        Navigate(kCalcDeleteBack, shift);
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Only an expression that OK would take ends the dialog.
        if (m_ok->isEnabled())
            accept();
        // Taken even while OK is disabled; otherwise the base class would get the key and could
        // act on it.
        return true;
    case Qt::Key_Escape:
        reject();
        return true;
    default:
        break;
    }
    const char c = TypedByte(event);
    if (c == 0)
        return false;
    LayDrawContext ctx = m_expression->Context();
    bool handled = false;
    const bool inserted = CalcEditTypeChar(c, &ctx, &handled);
    // A character counts as taken if the model inserted it or dealt with it in another way; only
    // one refused on both counts goes on to the base class.
    if (!inserted && !handled)
        return false;
    AfterEdit();
    return true;
}

// A click is handed to the model once the button is up: it watches the
// button itself and would wait for a release that no event can bring while
// it waits. A drag selects from the press to the release.
void CCalcDialog::OnExpressionMouse(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint at = event->position().toPoint();
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
        // The press is only recorded, with its Shift state; the model hears of it at the release.
        m_pressAt = at;
        m_pressExtend = event->modifiers() & Qt::ShiftModifier;
        m_pressed = true;
        m_expression->setFocus();
        return;
    }
    // A release without a recorded press, for instance one that began elsewhere, is ignored.
    if (event->type() != QEvent::MouseButtonRelease || !m_pressed)
        return;
    m_pressed = false;
    const auto point = [](QPoint p) { return IntPoint{static_cast<int16_t>(p.x()), static_cast<int16_t>(p.y())}; };
    LayDrawContext ctx = m_expression->Context();
    // A shaky click is not a drag: a move of (2, 2) adds up to 4 and is a click, (3, 2) adds up to
    // 5 and selects.
    const bool dragged = (at - m_pressAt).manhattanLength() > 4;
    CalcEditClick(point(dragged ? m_pressAt : at), m_pressExtend, &ctx);
    // The first click has set the anchor at the press; this one extends the selection from there
    // to the release.
    if (dragged)
        CalcEditClick(point(at), true, &ctx);
    AfterEdit();
}

int32_t CCalcDialog::ApplyToRecord(PickAfterFn continuation)
{
    // The continuation changes the expression with the picked object. It gets no drawing context,
    // so the view has to be drawn anew afterwards.
    if (continuation)
        continuation(PickUserData());
    m_expression->Redraw();
    AfterEdit();
    return 0;
}

void CCalcDialog::OnPickMouse(QEvent::Type type, QWidget* under, QPoint global)
{
    if (m_pickUsable) {
        CVRKDialog::OnPickMouse(type, under, global);
        return;
    }
    // Only the press beeps; moves and releases are dropped silently while picking is off.
    if (type == QEvent::MouseButtonPress)
        DialogBeep();
}

// Picking follows the model; switching it off drops the candidate but keeps
// the picking itself, which the core ends when the Calculator closes.
void CCalcDialog::SetPickUsable(bool usable)
{
    if (m_pickUsable && !usable && gCurrentSketch) {
        // A point far outside the sketch, so that no object is under it and the candidate is
        // dropped.
        PickTrack(IntPoint{INT16_MIN, INT16_MIN});
        FlushSketchWindow(true);
    }
    m_pickUsable = usable;
}

// ---- Menus

void CCalcDialog::OnMenu(int32_t type, CPopupMenuButton* button)
{
    QMenu menu(this);
    // The button's text serves as a heading that cannot be chosen.
    menu.addAction(button->text().left(80))->setEnabled(false);
    menu.addSeparator();
    int32_t nextId = 1;
    if (CalcEditBuildMenu(&menu, type, &nextId)) {
        MakeItemsOwnerDrawn(&menu);
        QAction* chosen = nullptr;
        // The choice is only noted here and carried out after exec returns, when the menu is
        // closed and the hover highlight is gone.
        connect(&menu, &QMenu::triggered, &menu, [&chosen](QAction* action) { chosen = action; });
        connect(&menu, &QMenu::hovered, &menu, [&menu](QAction* action) {
            HoverObjectOf(action->data().toInt());
            // Runs on each hover, since the items' colours follow the active item.
            RepaintItems(&menu);
        });
        menu.exec(button->mapToGlobal(QPoint(0, 0)));
        HoverObjectOf(0);
        repaint();
        LayDrawContext ctx = m_expression->Context();
        // Nothing chosen, an item with id 0 or a command the model refuses leaves the expression
        // alone.
        if (chosen && chosen->data().toInt() != 0 && CalcEditMenuCommand(chosen->data().toInt(), &ctx)) {
            if (type == kCalcMenuEquation)
                SetVariableFace();
            m_expression->Redraw();
            AfterEdit();
        }
    }
    // Called whether or not the menu could be built. It must not come earlier, because the items
    // draw layouts that belong to the model.
    CalcEditFreeMenu();
}

// ---- Refreshing

void CCalcDialog::AfterEdit()
{
    m_expression->update();
    RefreshKeys();
    RefreshResult();
}

void CCalcDialog::RefreshKeys()
{
    bool keys[kCalcKeyCount] = {};
    bool menus = false;
    // When the model has no states to give, the buttons keep their present ones.
    if (!CalcEditGetKeyStates(keys, &menus))
        return;
    for (const KeyGroupRow& row : kKeyGroups)
        for (int32_t id = row.first; id <= row.last; ++id)
            EnableDlgItem(id, keys[row.group]);
    // OK is the default button only while the expression can be accepted.
    m_ok->setDefault(keys[kCalcKeyOk]);
    m_cancel->setDefault(false);
    // Objects in the sketch can be picked exactly when the model allows its menus.
    SetPickUsable(menus);
}

void CCalcDialog::RefreshResult()
{
    int32_t status = 0;
    if (CalcEditGetStatus(&status)) {
        LayoutNode* node = CalcEditBuildResult();
        // An empty or too complex expression has no value to show, so a text takes the place of
        // the result.
        const bool message = status == kExprEmpty || status == kExprTooComplex;
        if (message) {
            // This node will not be displayed and is freed here; the value button is given null in
            // its place.
            LayNodeFree(node);
            node = nullptr;
            m_message->setText(ResourceQString(status == kExprEmpty ? kStrCalcHowTo : kStrCalcTooComplex));
        }
        m_message->setVisible(message);
        m_result->setVisible(!message);
        m_result->SetValue(node);
    }
    // Done whatever the status is, so each edit ends with the focus back in the expression.
    m_expression->setFocus();
}

// Blinks the caret and keeps the result up to date with values that are
// dragged or animated meanwhile.
void CCalcDialog::OnIdle()
{
    LayDrawContext ctx = m_expression->Context();
    // The result is rebuilt only when the model reports a change, while the view is repainted at
    // each tick for the caret.
    if (CalcEditIdle(&ctx))
        RefreshResult();
    m_expression->update();
}

// ---- Events

void CCalcDialog::keyPressEvent(QKeyEvent* event)
{
    if (OnKeyPress(event)) {
        event->accept();
        return;
    }
    CVRKDialog::keyPressEvent(event);
}

void CCalcDialog::showEvent(QShowEvent* event)
{
    CVRKDialog::showEvent(event);
    // The caret gets its surface only now, before the first drawing and before the timer starts to
    // blink it.
    GdiSetCaretDc(m_expression->Port());
    m_expression->Redraw();
    m_idle->start();
    m_expression->setFocus();
}

void CCalcDialog::resizeEvent(QResizeEvent* event)
{
    CVRKDialog::resizeEvent(event);
    // A shift of 0 still applies the limits, so a result area that a smaller window has squeezed
    // below its minimum grows back.
    ShiftSplitter(0);
}

bool CCalcDialog::InSplitterBand(int y) const
{
    // The strip between the two areas. In the first layout the result frame ends at 103 and the
    // expression starts at 122, so it covers y from 104 to 121.
    return y >= m_resultFrame->geometry().bottom() + 1 && y < m_expression->geometry().top();
}

// Moves the border between the areas by dy pixels, down when positive. The limits keep both at
// kCalcSplitMinimum: a result frame 100 high can shrink by no more than 100 less that minimum. If
// both limits cannot be met, the result's one wins, because it is applied last.
void CCalcDialog::ShiftSplitter(int dy)
{
    const int least = kCalcSplitMinimum - m_resultFrame->height();
    const int most = m_expression->height() - kCalcSplitMinimum;
    const int delta = std::max(least, std::min(dy, most));
    if (delta == 0)
        return;
    const int oldBottom = m_result->geometry().bottom();
    // The upper controls keep their tops and change height; the lower ones move their tops and
    // keep their bottoms, so the total height stays the same.
    for (QWidget* upper : {m_resultFrame, static_cast<QWidget*>(m_result), static_cast<QWidget*>(m_message)})
        upper->setGeometry(upper->geometry().adjusted(0, 0, 0, delta));
    for (QWidget* lower : {static_cast<QWidget*>(m_expression), m_expressionFrame})
        lower->setGeometry(lower->geometry().adjusted(0, delta, 0, 0));
    // The smaller of the old and new bottoms, so that the repaint covers the strip in both
    // directions of the move.
    const int top = std::min(oldBottom, m_result->geometry().bottom());
    update(QRect(m_resultFrame->x(), top, m_resultFrame->width(), m_expressionFrame->geometry().bottom() - top + 1));
}

void CCalcDialog::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && InSplitterBand(event->position().toPoint().y())) {
        m_splitting = true;
        m_splitY = event->position().toPoint().y();
        return;
    }
    CVRKDialog::mousePressEvent(event);
}

void CCalcDialog::mouseMoveEvent(QMouseEvent* event)
{
    const int y = event->position().toPoint().y();
    if (m_splitting) {
        ShiftSplitter(y - m_splitY);
        // Each move shifts by the distance since the last one, not since the press.
        m_splitY = y;
        return;
    }
    setCursor(InSplitterBand(y) ? Qt::SizeVerCursor : Qt::ArrowCursor);
    CVRKDialog::mouseMoveEvent(event);
}

void CCalcDialog::mouseReleaseEvent(QMouseEvent* event)
{
    // Any release ends the drag, whichever button it was and wherever it happens.
    m_splitting = false;
    CVRKDialog::mouseReleaseEvent(event);
}

// ---- Runners

bool RunCalculatorDialog(int32_t helpTopic, int32_t titleNumber)
{
    CCalcDialog dialog(helpTopic);
    dialog.SetTitleNumber(titleNumber);
    // DoModal returns after the dialog has closed, and only OK gives true; the dialog itself is
    // destroyed on return.
    return dialog.DoModal() == kIdOk;
}

void RegisterCalculatorDialogs()
{
    // The core knows no dialog classes and reaches these runners through the table, so this has to
    // be done before the first one is requested.
    gHostShell.runCalculator = RunCalculatorDialog;
    gHostShell.dialogs[kDialogTextStyle] = RunTextStyleDlg;
    gHostShell.dialogs[kDialogColorOneValue] = RunParamColorDlg;
    gHostShell.dialogs[kDialogColorThreeValues] = RunParamColor3Dlg;
}
