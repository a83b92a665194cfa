/*
 * Shows the current custom tool's script: a comment box over an owner-drawn list of rows, with
 * step buttons or a prompt below, or a help text when there is no tool. The bar keeps no script of
 * its own; Refresh reads the core's state and rebuilds as much as has changed, and stepping,
 * dropping and the row menu change the core first and then call Refresh. List items carry nothing
 * but a size, and measuring and painting both lay the row out again. Row numbers count from 1,
 * with 0 for no row, while list items count from 0.
 */
#include "shell/script_view_bar.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHideEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>

#include <algorithm>
#include <array>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/base/strings.h"
#include "core/base/string_lists.h"
#include "core/interaction/motion.h"
#include "core/interaction/script_view.h"
#include "core/model/clipboard_platform.h"
#include "core/model/object.h"
#include "core/model/sketch.h"
#include "core/text/font_lookup.h"
#include "core/text/layout.h"
#include "core/text/text_platform.h"
#include "platform/dc.h"
#include "platform/qt/code_page.h"
#include "platform/qt/graphics_port.h"
#include "platform/qt/menus.h"
#include "platform/qt/qt_dc.h"
#include "platform/qt/window_services.h"
#include "shell/app.h"
#include "shell/document.h"
#include "shell/main_frame.h"
#include "shell/printing.h"
#include "shell/resource_strings.h"
#include "shell/script_print.h"

namespace {

enum : uint16_t {
    kListId = 1293,
    kCommentId = 1253,
    kApplyId = 1355,
    kNextStepId = 1346,
    kAllStepsId = 1356,
    kPromptId = 1354,
    kHelpId = 1361,
};

// The pane's size as laid out below; the controls keep their places from it.
constexpr int kPaneWidth = 260;
constexpr int kPaneHeight = 340;
constexpr int kCommentMin = 18;
constexpr int kListMin = 36;
constexpr int kListGap = 2;
constexpr int kPlaceRight = 27;
constexpr int kPlaceTop = 47;

// HostLayoutDialogControls is given no count, so the row with id 0 must stay last. The third
// column holds the least height of the two boxes that share the pane's extra height.
constexpr std::array<LayoutAnchor, 8> kAnchors = {{
    {kCommentId, kAnchorStretchWidth | kAnchorStretchHeight | kAnchorUpperGroup, kCommentMin},
    {kListId, kAnchorStretchWidth | kAnchorStretchHeight | kAnchorLowerGroup, kListMin},
    {kHelpId, kAnchorStretchWidth | kAnchorStretchHeight, 0},
    {kApplyId, kAnchorMoveBottom, 0},
    {kNextStepId, kAnchorMoveBottom, 0},
    {kAllStepsId, kAnchorMoveBottom, 0},
    {kPromptId, kAnchorStretchWidth | kAnchorMoveBottom, 0},
    {0, 0, 0},
}};

constexpr int kRowMinHeight = 22;
constexpr int kBlankHeight = 4;
constexpr int kRowLeft = 4;
constexpr int kExtentMargin = 20;
constexpr int kListFontPixels = 12;  // 9 points
constexpr int kInsertLineHeight = 4;

constexpr QRgb kDoneTint = qRgb(153, 204, 255);
constexpr QRgb kCurrentPen = qRgb(255, 128, 128);

// Context menu ids: the line styles, the trace, the Properties item; the
// colour items keep the colour menus' ids.
enum : int32_t {
    // The three line styles take 1000 to 1002, so kMenuTrace is the first free id after them.
    // RunRowMenu tests the colours as a range ending below kMenuOtherColor, so their ids must stay
    // under it.
    kMenuFirstLineStyle = 1000,
    kMenuTrace = 1003,
    kMenuProperties = 1004,
    kMenuPageSetup = 1005,
    kMenuPrint = 1006,
    kMenuOtherColor = 32875,
};
enum : uint16_t {
    kEntryDashed = 138,
    kEntryTrace = 63,
    kEntryProperties = 133,
    kEntryOtherColor = 156,
};

const char kHelpText[] =
    "Choose a custom tool to display its Script View.\n\nWhen viewing a script--\n\n"
    "Double-click Givens or Steps to change Properties.\n\nDrag Givens up and down to change order.\n\n"
    "Right-click Givens or Steps for context menu.\n\nType comments to annotate the tool.";
const char kNoToolComment[] = "Create or choose a custom tool.";

QString MenuText(uint16_t entry)
{
    char text[256];
    GetListString(kListMenuTexts, entry, text, sizeof text);
    return CodePageToQString(text);
}

template <typename W>
W* Control(W* widget, uint16_t id, QRect place)
{
    widget->setProperty(kControlIdProperty, id);
    widget->setGeometry(place);
    return widget;
}

// Looks the given up by its object, because its index changes with the moves DropGiven makes; -1
// when the tool does not have it.
int GivenIndexOf(const Sketch* tool, const SketchObject* object)
{
    for (int i = 0; i < tool->givenCount; ++i)
        if (tool->givens[i].object == object)
            return i;
    return -1;
}

}  // namespace

// ---- The list

CScriptStepListBox::CScriptStepListBox(CScriptViewBar* bar, QWidget* parent) : QListWidget(parent), m_bar(bar)
{
    // Qt's selection is off: the highlighted row is the list's own m_highlightRow, painted by
    // DrawRow. Mouse tracking delivers moves without a button held, which UpdateCursor needs.
    setSelectionMode(QAbstractItemView::NoSelection);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setUniformItemSizes(false);
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
}

int32_t CScriptStepListBox::RowAt(QPoint point) const
{
    const QListWidgetItem* it = itemAt(point);
    return it ? row(it) + 1 : 0;
}

void CScriptStepListBox::EnsureVisible(int32_t row)
{
    // A row outside the list has no item and is ignored. While a custom tool is in use the row
    // goes to the bottom edge, which keeps the rows before it in view; otherwise the list scrolls
    // no further than needed.
    QListWidgetItem* it = item(row - 1);
    if (!it)
        return;
    const bool toolInUse = (gModeFlags & kModeCustomTool) != 0;
    scrollToItem(it, toolInUse ? QAbstractItemView::PositionAtBottom : QAbstractItemView::EnsureVisible);
}

// A drag may begin on a given that the model lets move.
void CScriptStepListBox::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // A press elsewhere leaves m_dragRow 0, which means neither a highlight nor a drag. The base
    // handler is not called, so Qt starts no selection or drag of its own.
    const int32_t row = RowAt(event->position().toPoint());
    m_dragRow = ScriptRowIsDraggableGiven(row) ? row : 0;
    m_highlightRow = m_dragRow;
    m_pressAt = event->position().toPoint();
    viewport()->update();
    UpdateCursor(m_pressAt);
}

void CScriptStepListBox::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    if (m_dragRow && (event->buttons() & Qt::LeftButton)) {
        if (!m_dragging && (at - m_pressAt).manhattanLength() >= QApplication::startDragDistance())
            m_dragging = true;
        if (m_dragging) {
            const int32_t row = RowAt(at);
            // The line goes above the row under the pointer, above row 1 when the pointer has left
            // at the top, and otherwise after the last row: with 12 rows that is 13, which
            // paintEvent draws below row 12.
            m_insertRow = row ? row : (at.y() < 0 ? 1 : count() + 1);
            viewport()->update();
        }
    }
    UpdateCursor(at);
}

void CScriptStepListBox::mouseReleaseEvent(QMouseEvent* event)
{
    // The drag state is copied and cleared first, because DropGiven refreshes the bar and may
    // rebuild the items; a repaint from there on must show no insertion line.
    const int32_t from = m_dragRow;
    const bool dropped = m_dragging;
    const QPoint at = event->position().toPoint();
    const int32_t over = RowAt(at);
    m_dragRow = 0;
    m_dragging = false;
    m_highlightRow = 0;
    m_insertRow = -1;
    viewport()->update();
    if (from && dropped)
        m_bar->DropGiven(from, over ? over : (at.y() < 0 ? 1 : count()));
    UpdateCursor(at);
}

void CScriptStepListBox::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        m_bar->OpenRow(RowAt(event->position().toPoint()));
}

void CScriptStepListBox::contextMenuEvent(QContextMenuEvent* event)
{
    const int32_t row = RowAt(event->pos());
    ScriptRow r;
    if (!ScriptRowDescribe(row, &r) || !r.object)
        return;
    m_highlightRow = row;
    viewport()->update();
    m_bar->RunRowMenu(row, event->globalPos());
    m_highlightRow = 0;
    viewport()->update();
}

// The rows, then the insertion line of a drag: a halftone band between rows.
void CScriptStepListBox::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), Qt::white);
    // The base paintEvent is not called; the bar draws the rows. Those outside the update area are
    // skipped, since DrawRow lays a row out anew each time.
    for (int i = 0; i < count(); ++i) {
        const QRect place = visualItemRect(item(i));
        if (place.intersects(event->rect()))
            m_bar->DrawRow(&painter, place, i + 1, i + 1 == m_highlightRow);
    }
    if (m_insertRow < 1)
        return;
    // A line after the last row has no item of its own and takes the bottom of the last one. The
    // band is 4 high and centred, 2 pixels on either side of the boundary.
    const int y = m_insertRow <= count() ? visualItemRect(item(m_insertRow - 1)).top()
                                         : visualItemRect(item(count() - 1)).bottom() + 1;
    painter.fillRect(QRect(0, y - kInsertLineHeight / 2, viewport()->width(), kInsertLineHeight),
                     QBrush(Qt::black, Qt::Dense4Pattern));
}

void CScriptStepListBox::UpdateCursor(QPoint point)
{
    const int32_t row = RowAt(point);
    ScriptRow r;
    const bool hasObject = ScriptRowDescribe(row, &r) && r.object;
    if (m_dragging)
        viewport()->setCursor(row ? Qt::SizeVerCursor : Qt::ForbiddenCursor);
    else if (ScriptRowIsDraggableGiven(row))
        viewport()->setCursor(Qt::OpenHandCursor);
    else if (hasObject)
        viewport()->setCursor(Qt::PointingHandCursor);
    else
        viewport()->unsetCursor();
}

// ---- The bar

CScriptViewBar::CScriptViewBar(QWidget* parent)
    : QDockWidget(ResourceQString(kStrScriptViewTitle), parent),
      m_pane(new QWidget(this)),
      m_lastSize{kPaneWidth, kPaneHeight},
      m_measureDc(QtDcCreate(1, 1))
{
    setObjectName("ScriptView");
    setAllowedAreas(Qt::NoDockWidgetArea);
    const int listTop = 4 + 60 + kListGap;
    m_comment = Control(new QPlainTextEdit(m_pane), kCommentId, QRect(4, 4, 252, 60));
    m_list = Control(new CScriptStepListBox(this, m_pane), kListId, QRect(4, listTop, 252, 292 - listTop));
    // The help label covers the comment and the list, and the prompt covers the buttons; this
    // works because ShowScript and UpdateStepButtons show at most one side of each pair. The list
    // takes what is left above y 292: 292 - 66 = 226.
    m_help = Control(new QLabel(CodePageToQString(kHelpText), m_pane), kHelpId, QRect(4, 4, 252, 330));
    m_apply = Control(new QLabel(tr("Apply:"), m_pane), kApplyId, QRect(4, 300, 44, 24));
    m_next = Control(new QPushButton(tr("Next Step"), m_pane), kNextStepId, QRect(50, 298, 100, 28));
    m_all = Control(new QPushButton(tr("All Steps"), m_pane), kAllStepsId, QRect(154, 298, 100, 28));
    m_prompt = Control(new QLabel(m_pane), kPromptId, QRect(4, 296, 252, 40));
    m_help->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    m_help->setWordWrap(true);
    m_prompt->setWordWrap(true);
    m_list->setFont(QFont("Arial", 9));
    const int32_t arial = FindFontByName("Arial");
    m_fontNumber = static_cast<int16_t>(arial > 0 ? arial : 1);
    m_pane->setMinimumSize(120, 120);
    m_pane->resize(kPaneWidth, kPaneHeight);
    m_pane->setMouseTracking(true);
    // The pane is a plain QWidget, so the filter is how the bar sees its resizes and the mouse in
    // the gap. m_lastSize already holds the size set above, from which the first layout starts.
    m_pane->installEventFilter(this);
    setWidget(m_pane);
    connect(m_next, &QPushButton::clicked, this, [this] { OnStep(false); });
    connect(m_all, &QPushButton::clicked, this, [this] { OnStep(true); });
    connect(m_comment, &QPlainTextEdit::textChanged, this, [this] { OnCommentChanged(); });
    ShowScript(0, {});
}

CScriptViewBar::~CScriptViewBar()
{
    QtDcFree(m_measureDc);
}

void CScriptViewBar::SetStepCount(int32_t n)
{
    m_list->clear();
    for (int32_t i = 0; i < n; ++i)
        m_list->addItem(new QListWidgetItem);
    // MeasureRows counts by m_rows, so the new count must be set after the items are made and
    // before it is called.
    m_rows = n;
    MeasureRows();
    if (n == 0) {
        // Setting the text would otherwise raise textChanged, and OnCommentChanged would write
        // this notice into the current tool as its comment.
        const QSignalBlocker quiet(m_comment);
        m_comment->setPlainText(kNoToolComment);
    }
}

void CScriptViewBar::ShowScript(int32_t n, const QString& comment)
{
    const bool script = n > 0;
    SetStepCount(n);
    if (script) {
        const QSignalBlocker quiet(m_comment);
        m_comment->setPlainText(comment);
    }
    for (QWidget* control : std::initializer_list<QWidget*>{m_list, m_comment, m_apply, m_prompt, m_next, m_all})
        control->setVisible(script);
    m_help->setVisible(!script);
    if (script)
        UpdateStepButtons();
}

void CScriptViewBar::UpdateStepButtons()
{
    bool hidden = true;
    char text[256];
    // ScriptPromptText sets both the text and the flag. The prompt and the step buttons share one
    // place, so while there is a script either the one or the others show; without rows neither
    // does.
    ScriptPromptText(&hidden, text);
    const bool script = m_rows > 0;
    m_prompt->setText(CodePageToQString(text));
    m_prompt->setVisible(script && !hidden);
    for (QWidget* control : std::initializer_list<QWidget*>{m_apply, m_next, m_all})
        control->setVisible(script && hidden);
}

void CScriptViewBar::Refresh()
{
    // A hidden bar catches up when it is shown.
    if (!isVisible()) {
        m_stale = true;
        return;
    }
    ScriptTrackSelection();
    Sketch* tool = ScriptCurrentTool(nullptr);
    const int32_t rows = tool ? ScriptRowCount() : 0;
    // m_stale forces the full rebuild even for the same tool, as its comment may have changed
    // while the bar was hidden. The other two branches leave the comment box alone, so the caret
    // stays where the user put it.
    if (tool != m_tool || m_stale) {
        m_stale = false;
        m_tool = tool;
        ShowScript(rows, CodePageToQString(ScriptComment()));
    } else if (rows != m_rows) {
        SetStepCount(rows);
    } else {
        MeasureRows();
    }
    FollowCurrentRow();
    const char* title = ScriptTitle();
    SetScriptViewTitle(tool && title[0] ? title : ResourceString(kStrScriptViewTitle));
    UpdateStepButtons();
    m_list->viewport()->update();
}

// A new current row (a given to click, the next step) scrolls into view.
void CScriptViewBar::FollowCurrentRow()
{
    int32_t current = 0;
    ScriptRow r;
    for (int32_t row = 1; row <= m_rows && !current; ++row)
        if (ScriptRowDescribe(row, &r) && r.highlight == 1)
            current = row;
    // Scrolls only when the current row has changed, so that an ordinary refresh does not pull the
    // list back to it after the user has scrolled away.
    if (current && current != m_currentRow)
        m_list->EnsureVisible(current);
    m_currentRow = current;
}

void CScriptViewBar::OnCommentChanged()
{
    // Runs on each edit by the user; the bar's own setPlainText calls are kept out by their signal
    // blockers. Without a current tool there is nowhere to store the text.
    if (!ScriptCurrentTool(nullptr))
        return;
    ScriptSetCommentText(CodePageFromQString(m_comment->toPlainText()).c_str());
    ScriptMarkToolChanged();
}

void CScriptViewBar::AfterChange()
{
    CMainFrame* frame = TheApp().m_pMainWnd;
    if (CVellumoxDoc* document = frame ? frame->ActiveDocument() : nullptr) {
        document->UpdateAllViews();
        document->NotifyChanged();
    }
    Refresh();
}

void CScriptViewBar::OnStep(bool all)
{
    {
        // The block ends the scope before AfterChange, so the views and the bar do not update
        // under the sketch set for the step.
        SketchScope scope(gFrontSketch);
        ScriptStep(all);
    }
    AfterChange();
}

void CScriptViewBar::DropGiven(int32_t from, int32_t to)
{
    Sketch* tool = ScriptCurrentTool(nullptr);
    ScriptRow r;
    if (!tool || !ScriptRowDescribe(from, &r) || r.kind != kScriptRowGiven)
        return;
    SketchObject* moving = r.object;
    // The target: the given at or below the drop row, else the last given.
    int target = tool->givenCount - 1;
    for (int32_t row = to; row <= m_rows; ++row) {
        ScriptRow t;
        if (ScriptRowDescribe(row, &t) && t.kind == kScriptRowGiven) {
            target = t.given;
            break;
        }
    }
    // Each move either exchanges two neighbours or takes the given into the
    // other block, so it arrives within twice as many moves as there are givens.
    for (int moves = 0; moves < 2 * tool->givenCount; ++moves) {
        // The index is looked up again after each move. Taking a given from index 0 to target 2 is
        // two moves of +1; dropping it on its own row makes none, and a refused move ends the loop
        // where it stands.
        const int at = GivenIndexOf(tool, moving);
        if (at < 0 || at == target)
            break;
        int32_t rows = 0;
        if (!ScriptReorderGiven(at, at + (target > at ? 1 : -1), &rows))
            break;
        if (rows != m_rows)
            SetStepCount(rows);
    }
    Refresh();
}

void CScriptViewBar::OpenRow(int32_t row)
{
    ScriptRow r;
    if (!ScriptRowDescribe(row, &r) || !r.object)
        return;
    ScriptOpenRowObject(r.object);
    Refresh();
}

void CScriptViewBar::RunRowMenu(int32_t row, QPoint global)
{
    ScriptRow r;
    if (!ScriptRowDescribe(row, &r) || !r.object)
        return;
    SketchObject* object = r.object;
    bool canHide = false, hasLineStyle = false, canTrace = false, isStep = false;
    ScriptRowInfo(object, &canHide, &hasLineStyle, &canTrace, &isStep);
    QMenu menu(this);
    if (hasLineStyle) {
        QMenu* width = menu.addMenu(tr("Line &Width"));
        for (int32_t style = 0; style < 3; ++style) {
            QAction* item = width->addAction(MenuText(static_cast<uint16_t>(kEntryDashed + style)));
            item->setData(kMenuFirstLineStyle + style);
            item->setCheckable(true);
            item->setChecked(object->lineStyle == style);
        }
    }
    if (isStep) {
        QMenu* colors = menu.addMenu(tr("&Color"));
        for (int32_t k = 0; k < kMenuColorCount; ++k) {
            // ColorRef keeps red in the lowest byte and blue in the third: 0x0000FF is pure red.
            const ColorRef rgb = MenuCustomColor(k);
            QPixmap swatch(20, 14);
            swatch.fill(QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF));
            QAction* item = colors->addAction(QIcon(swatch), QString());
            item->setData(static_cast<int32_t>(kMenuFirstColorId) + k);
            item->setCheckable(true);
            item->setChecked(static_cast<ColorRef>(object->color) == rgb);
        }
        colors->addSeparator();
        colors->addAction(MenuText(kEntryOtherColor))->setData(kMenuOtherColor);
    }
    if (canTrace) {
        QAction* trace = menu.addAction(MenuText(kEntryTrace));
        trace->setData(kMenuTrace);
        trace->setCheckable(true);
        trace->setChecked(object->traced != 0);
    }
    if (isStep)
        menu.addAction(MenuText(kEntryProperties))->setData(kMenuProperties);
    if (!menu.isEmpty())
        menu.addSeparator();
    menu.addAction(tr("Page &Setup..."))->setData(kMenuPageSetup);
    menu.addAction(tr("&Print..."))->setData(kMenuPrint);
    const QAction* chosen = menu.exec(global);
    if (!chosen)
        return;
    const int32_t id = chosen->data().toInt();
    bool changed = false;
    if (id >= kMenuFirstLineStyle && id < kMenuFirstLineStyle + 3) {
        // Compared before it is stored, so choosing the value already checked does not mark the
        // tool as changed. The menu's fixed colours do the same.
        changed = object->lineStyle != id - kMenuFirstLineStyle;
        object->lineStyle = static_cast<uint8_t>(id - kMenuFirstLineStyle);
    } else if (id >= static_cast<int32_t>(kMenuFirstColorId) && id < kMenuOtherColor) {
        const auto rgb = static_cast<int32_t>(MenuCustomColor(id - static_cast<int32_t>(kMenuFirstColorId)));
        changed = object->color != rgb;
        object->color = rgb;
    } else if (id == kMenuOtherColor) {
        int32_t rgb = object->color;
        changed = RunColorPicker(&rgb) && rgb != object->color;
        object->color = rgb;
    } else if (id == kMenuTrace) {
        object->traced = object->traced ? 0 : 1;
        changed = true;
    } else if (id == kMenuProperties) {
        OpenRow(row);
    } else if (id == kMenuPageSetup) {
        PrintPageSetup(this);
    } else if (id == kMenuPrint) {
        ScriptPrintWithDialog(ScriptPrintJobOfShownTool(), this);
    }
    if (changed)
        ScriptMarkToolChanged();
    Refresh();
}

// The caller owns the node and must give it to LayNodeFree; null when the row has no layout.
// MeasureRow and DrawRow both come here, so a row is painted with the font and size it was
// measured with.
LayoutNode* CScriptViewBar::LaidOutRow(int32_t row)
{
    LayoutNode* node = ScriptRowLayout(row);
    if (!node)
        return nullptr;
    GraphicsPort port{};
    port.dc = m_measureDc;
    LayDrawContext ctx{.port = &port, .style = {}, .x = 0, .y = 0};
    ctx.style.font = m_fontNumber;
    ctx.style.size = kListFontPixels;
    SketchScope scope(ScriptCurrentTool(nullptr));
    LayMarkSubtreeDirty(node);
    LayNodeLayout(node, &ctx);
    return node;
}

QSize CScriptViewBar::MeasureRow(int32_t row)
{
    ScriptRow r;
    if (!ScriptRowDescribe(row, &r))
        return {0, 1};
    LayoutNode* node = LaidOutRow(row);
    if (!node)
        return {0, r.kind == kScriptRowBlank ? kBlankHeight : 1};
    // A text 11 above and 3 below its baseline would be 14 high and is raised to 22; taller rows
    // keep their own height.
    const QSize size(node->width + kRowLeft, std::max(kRowMinHeight, node->ascent + node->descent));
    LayNodeFree(node);
    return size;
}

// Every row as high as its layout; all as wide as the widest, so that the
// list scrolls sideways that far.
void CScriptViewBar::MeasureRows()
{
    // Two passes, since the widest row is known only at the end. With a widest row of 300 the size
    // hints are all 320 wide.
    std::vector<QSize> sizes;
    int widest = 0;
    for (int32_t row = 1; row <= m_rows; ++row) {
        sizes.push_back(MeasureRow(row));
        widest = std::max(widest, sizes.back().width());
    }
    for (int32_t i = 0; i < m_rows; ++i)
        if (QListWidgetItem* it = m_list->item(i))
            it->setSizeHint(QSize(widest + kExtentMargin, sizes[static_cast<size_t>(i)].height()));
}

// The row through the Dc: the window colour, the layout, the done tint (an
// AND with light blue), the current row's red frame, a blank row's rule.
void CScriptViewBar::DrawRow(QPainter* painter, const QRect& rect, int32_t row, bool dropTarget)
{
    ScriptRow r;
    if (rect.isEmpty() || !ScriptRowDescribe(row, &r))
        return;
    Dc* dc = QtDcCreate(rect.width(), rect.height());
    if (!dc)
        return;
    const QColor window = dropTarget ? palette().color(QPalette::Highlight) : QColor(Qt::white);
    DcFillRect(dc, {0, 0, rect.width(), rect.height()},
               DcSolidBrush(static_cast<ColorRef>(window.red() | (window.green() << 8) | (window.blue() << 16))));
    if (LayoutNode* node = LaidOutRow(row)) {
        GraphicsPort port{};
        port.dc = dc;
        LayDrawContext ctx{.port = &port, .style = {}, .x = kRowLeft, .y = 0};
        ctx.style.font = m_fontNumber;
        ctx.style.size = kListFontPixels;
        // Centres the text and gives its baseline: in a row 22 high with ascent 11 and descent 3
        // it is (22 - 14) / 2 + 11 = 15.
        ctx.y = static_cast<int16_t>((rect.height() - (node->ascent + node->descent)) / 2 + node->ascent);
        DcSetBkMode(dc, kBkTransparent);
        SketchScope scope(ScriptCurrentTool(nullptr));
        LayNodeDraw(node, &ctx);
        LayNodeFree(node);
    }
    // The image belongs to the Dc, so it is copied before the Dc is freed.
    QImage image = QtDcImage(dc)->copy();
    QtDcFree(dc);
    QPainter p(&image);
    if (r.highlight == 2) {
        // The AND tints the ground and keeps the text: white 255, 255, 255 becomes 153, 204, 255,
        // and black stays black. The normal mode must be back before the lines below are drawn.
        p.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
        p.fillRect(image.rect(), QColor(kDoneTint));
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
    if (r.highlight == 1) {
        p.setPen(QPen(QColor(kCurrentPen), 3));
        // The frame is open on the right: three strokes run from the top right round to the bottom
        // right, with their ends one pixel past the image. The pen is 3 wide, so an inset of 1
        // keeps the left and top strokes whole.
        const QRect frame = image.rect().adjusted(1, 1, 1, -2);
        p.drawPolyline(QPolygon({frame.topRight(), frame.topLeft(), frame.bottomLeft(), frame.bottomRight()}));
    }
    if (r.kind == kScriptRowBlank) {
        // A blank value of 2 gets a solid rule, other values a dotted one; y 2 is about the middle
        // of a row 4 high.
        p.setPen(QPen(Qt::black, 1, r.blank == 2 ? Qt::SolidLine : Qt::DotLine));
        p.drawLine(0, 2, image.width(), 2);
    }
    p.end();
    painter->drawImage(rect.topLeft(), image);
}

bool CScriptViewBar::TrackSplitter(QEvent* event)
{
    if (!m_comment->isVisible())
        return false;
    auto* mouse = static_cast<QMouseEvent*>(event);
    const int y = mouse->position().toPoint().y();
    const QRect comment = m_comment->geometry();
    const QRect list = m_list->geometry();
    // As first laid out the comment ends at 63 and the list starts at 66, so the gap is y 64 and
    // 65.
    const bool inGap = y > comment.bottom() && y < list.top();
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        m_splitting = inGap && mouse->button() == Qt::LeftButton;
        return m_splitting;
    case QEvent::MouseMove:
        m_pane->setCursor(m_splitting || inGap ? Qt::SizeVerCursor : Qt::ArrowCursor);
        if (m_splitting) {
            // boundary is the comment's new end, held so that both boxes keep their least height;
            // as first laid out it may go from 22 to 254. At 100 the comment becomes 96 high and
            // the list starts at 102, 190 high, so its lower edge stays at 292.
            const int boundary = std::clamp(y, comment.top() + kCommentMin, list.bottom() + 1 - kListGap - kListMin);
            m_comment->setGeometry(comment.left(), comment.top(), comment.width(), boundary - comment.top());
            m_list->setGeometry(list.left(), boundary + kListGap, list.width(), list.bottom() + 1 - boundary - kListGap);
        }
        return m_splitting;
    case QEvent::MouseButtonRelease:
        if (!m_splitting)
            return false;
        m_splitting = false;
        return true;
    default:
        return false;
    }
}

bool CScriptViewBar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_pane) {
        switch (event->type()) {
        case QEvent::Resize:
            HostLayoutDialogControls(m_pane, kAnchors.data(), &m_lastSize, m_pane->width(), m_pane->height());
            break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseMove:
        case QEvent::MouseButtonRelease:
            if (TrackSplitter(event))
                return true;
            break;
        default:
            break;
        }
    }
    return QDockWidget::eventFilter(watched, event);
}

// First shown near the top right corner of the main window.
void CScriptViewBar::showEvent(QShowEvent* event)
{
    QDockWidget::showEvent(event);
    // The widget already counts as visible here, so Refresh gets past its own check and clears
    // m_stale.
    if (m_stale)
        Refresh();
    if (m_placed || !parentWidget() || !isFloating())
        return;
    // Done once, so that a place the user chooses later is kept. With the main window's right edge
    // at 1279 and a bar 270 wide, the left edge is 1279 - 27 - 270 = 982.
    m_placed = true;
    const QRect main = parentWidget()->frameGeometry();
    move(main.right() - kPlaceRight - frameGeometry().width(), main.top() + kPlaceTop);
}

// Stepping ends whenever the bar goes away.
void CScriptViewBar::hideEvent(QHideEvent* event)
{
    QDockWidget::hideEvent(event);
    // A spontaneous hide comes from the window system, as when the window is minimized, and leaves
    // the stepping as it is.
    if (!event->spontaneous())
        ScriptStopStepping();
}

void CScriptViewBar::closeEvent(QCloseEvent* event)
{
    // An accepted close hides the bar as well, so ScriptStopStepping can run a second time from
    // hideEvent and must bear that.
    ScriptStopStepping();
    QDockWidget::closeEvent(event);
}
