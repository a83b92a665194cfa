#include "shell/child_frame.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QSplitter>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>

#include "core/base/alert.h"
#include "core/model/document.h"
#include "core/model/sketch.h"
#include "platform/qt/code_page.h"
#include "platform/qt/graphics_port.h"
#include "platform/qt/qt_dc.h"
#include "shell/document.h"
#include "shell/view.h"

// Scroll positions stay where sketch coordinates can reach.
static constexpr int kScrollLimit = 30000;
// One line of a scroll bar, and the lines one wheel notch scrolls.
static constexpr int kScrollLine = 8;
static constexpr int kWheelLines = 3;
static constexpr int kWheelNotch = 120;
// The tab area leaves this much of the first column's bar, and a drag this
// much of the column.
static constexpr int kTabsLeaveOfBar = 50;
static constexpr int kTabsDragLeave = 20;

CPageTabCtrl::CPageTabCtrl(QWidget* parent) : QTabBar(parent)
{
    setShape(QTabBar::RoundedSouth);
    setFocusPolicy(Qt::NoFocus);
    setExpanding(false);
    setDrawBase(false);
}

QString PageTabText(const char* name, int index)
{
    if (!name || !*name)
        return QString::number(index + 1);
    // The tab bar takes '&' for a mnemonic; doubled, it shows as itself.
    return CodePageToQString(name).replace('&', "&&");
}

// ---- Scrolling a view

// The marks of traced objects stay at their places on the page: the trace
// buffer's pixels move by (dx, dy). The back buffer is drawn anew with each
// paint, so it needs no shift.
static void ShiftTraces(GraphicsPort* port, int dx, int dy)
{
    const QImage* traces = QtDcImage(port->traceDc);
    QPainter* painter = QtDcPainter(port->traceDc);
    if (!traces || !painter || RectIsEmpty(port->traceRect))
        return;
    const QImage before = traces->copy();
    painter->save();
    painter->resetTransform();
    painter->setClipping(false);
    painter->setCompositionMode(QPainter::CompositionMode_Source);
    painter->drawImage(dx, dy, before);
    painter->restore();
}

// Moves the view's scroll origin; what comes into view is background (the
// port's own scroll) and the active view's visible area becomes its page's
// window rectangle.
static void MoveOrigin(CVRKView* view, int x, int y)
{
    x = std::clamp(x, -kScrollLimit, kScrollLimit);
    y = std::clamp(y, -kScrollLimit, kScrollLimit);
    if (view->m_port.scrollX == x && view->m_port.scrollY == y)
        return;
    const int dx = view->m_port.scrollX - x;
    const int dy = view->m_port.scrollY - y;
    Sketch* page = view->m_pDocument->CurrentPage();
    ShiftTraces(&view->m_port, dx, dy);
    // Before the origin moves, while the buffers still map as they were drawn.
    if (page)
        PortScroll(page, &view->m_port, dx, dy);
    view->m_port.scrollX = static_cast<int16_t>(x);
    view->m_port.scrollY = static_cast<int16_t>(y);
    view->update();
    if (page && view->m_pDocument->GetActiveView() == view)
        page->window = view->VisibleSketchRect();
}

// A bar over start..end that also holds the position with its page.
static void SetBar(QScrollBar* bar, int start, int end, int position, int page)
{
    const int low = std::max(std::min(start, position), -kScrollLimit);
    const int high = std::min(std::max(end, position + page), kScrollLimit);
    bar->setPageStep(std::max(page, 1));
    bar->setRange(low, std::max(low, high - page));
    bar->setValue(position);
}

CVrkSplitter* SplitterOfView(const CVRKView* view)
{
    for (QWidget* w = view ? view->parentWidget() : nullptr; w; w = w->parentWidget())
        if (auto* splitter = dynamic_cast<CVrkSplitter*>(w))
            return splitter;
    return nullptr;
}

void UpdateViewScrolling(CVRKView* view)
{
    if (CVrkSplitter* splitter = SplitterOfView(view))
        splitter->UpdateScrolling(view);
}

void ScrollViewToSketchOrigin(CVRKView* view)
{
    const Sketch* page = view->m_pDocument->CurrentPage();
    if (!page)
        return;
    const IntRect window = page->window;
    CVrkSplitter* splitter = SplitterOfView(view);
    // The row shares its vertical position.
    for (int c = 0; splitter && c < splitter->PaneCount(); ++c)
        if (splitter->Pane(c) != view)
            MoveOrigin(splitter->Pane(c), splitter->Pane(c)->m_port.scrollX, window.top);
    MoveOrigin(view, window.left, window.top);
    UpdateViewScrolling(view);
}

// ---- The splitter

// What every pane gets: the smallest size a split leaves it.
static void PreparePane(CVRKView* view)
{
    view->setMinimumSize(kSplitterMinPane, kSplitterMinPane);
}

static QScrollBar* MakeBar(Qt::Orientation orientation, QWidget* parent)
{
    auto* bar = new QScrollBar(orientation, parent);
    bar->setSingleStep(kScrollLine);
    bar->setFocusPolicy(Qt::NoFocus);
    return bar;
}

CVrkSplitter::CVrkSplitter(CVellumoxDoc* document, QWidget* parent)
    : QWidget(parent),
      m_pDocument(document),
      m_pTabs(new CPageTabCtrl(this)),
      m_panes(new QSplitter(Qt::Horizontal, this)),
      m_vBar(MakeBar(Qt::Vertical, this)),
      m_hBars{MakeBar(Qt::Horizontal, this), MakeBar(Qt::Horizontal, this)},
      m_splitBox(new QWidget(this))
{
    m_panes->setChildrenCollapsible(true);
    m_panes->setOpaqueResize(true);
    auto* first = new CVRKView(document, m_panes);
    // The window keeps room for one view of the view's own smallest size.
    const int bar = ScrollBarExtent();
    setMinimumSize(first->minimumSize() + QSize(bar, bar));
    PreparePane(first);
    m_panes->addWidget(first);
    m_hBars[1]->hide();
    m_pTabs->hide();
    m_splitBox->setCursor(Qt::SplitHCursor);
    m_splitBox->installEventFilter(this);
    setMouseTracking(true);
    // The tabs' font scales with the bars: two thirds of their height.
    QFont font = m_pTabs->font();
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(std::max(8, (2 * ScrollBarExtent() + 1) / 3));
    m_pTabs->setFont(font);
    // Tabs as high as the bar beside them, at least 20 pixels wide; the
    // current page's tab white.
    m_pTabs->setStyleSheet(QString("QTabBar::tab { height: %1px; min-width: 20px; padding: 0px 4px;"
                                   " background: palette(button); border: 1px solid palette(dark); }"
                                   "QTabBar::tab:selected { background: white; }")
                               .arg(std::max(1, ScrollBarExtent() - 4)));
    connect(m_vBar, &QScrollBar::valueChanged, this, [this](int y) { ScrollRow(y); });
    for (int c = 0; c < 2; ++c)
        connect(m_hBars[c], &QScrollBar::valueChanged, this, [this, c](int x) { ScrollColumn(c, x); });
    connect(m_panes, &QSplitter::splitterMoved, this, [this] { OnPaneMoved(); });
}

CVrkSplitter::~CVrkSplitter()
{
    // The views leave their document while the splitter is still whole.
    while (PaneCount() > 0)
        delete Pane(PaneCount() - 1);
}

int CVrkSplitter::PaneCount() const
{
    return m_panes->count();
}

CVRKView* CVrkSplitter::Pane(int column) const
{
    return column >= 0 && column < m_panes->count() ? static_cast<CVRKView*>(m_panes->widget(column)) : nullptr;
}

QScrollBar* CVrkSplitter::HorzBar(int column) const
{
    return column >= 0 && column < 2 ? m_hBars[column] : nullptr;
}

int CVrkSplitter::ScrollBarExtent() const
{
    return style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
}

int CVrkSplitter::FirstColumnWidth() const
{
    return PaneCount() > 1 ? Pane(0)->width() : m_panes->width();
}

CVRKView* CVrkSplitter::SplitColumn(int x)
{
    const int total = m_panes->width();
    const int second = total - x - m_panes->handleWidth();
    if (PaneCount() != 1 || x < kSplitterMinPane || second < kSplitterMinPane)
        return nullptr;
    CVRKView* first = Pane(0);
    auto* view = new CVRKView(m_pDocument, m_panes);
    PreparePane(view);
    m_panes->addWidget(view);
    m_panes->setSizes({x, second});
    view->m_port.scrollX = first->m_port.scrollX;
    view->m_port.scrollY = first->m_port.scrollY;
    view->show();
    m_hBars[1]->show();
    RecalcLayout();
    if (m_onPanesChanged)
        m_onPanesChanged();
    return view;
}

void CVrkSplitter::DeleteColumn(int column)
{
    CVRKView* view = Pane(column);
    if (PaneCount() < 2 || !view)
        return;
    const bool hadFocus = view->hasFocus();
    delete view;
    m_hBars[1]->hide();
    CVRKView* left = Pane(0);
    if (hadFocus)
        left->setFocus();
    m_pDocument->SetActiveView(m_pDocument->GetActiveView());
    RecalcLayout();
    left->update();
    if (m_onPanesChanged)
        m_onPanesChanged();
}

// A pane dragged narrower than the smallest pane closes once the drag has let
// go of the handle (the handle goes with its pane).
void CVrkSplitter::OnPaneMoved()
{
    const QList<int> sizes = m_panes->sizes();
    for (int c = 0; PaneCount() > 1 && c < sizes.size(); ++c) {
        if (sizes[c] >= kSplitterMinPane)
            continue;
        QPointer<CVRKView> closing = Pane(c);
        QTimer::singleShot(0, this, [this, closing] {
            if (closing)
                DeleteColumn(m_panes->indexOf(closing));
        });
        return;
    }
    RecalcLayout();
}

void CVrkSplitter::RecalcLayout()
{
    const int bar = ScrollBarExtent();
    const int paneWidth = std::max(0, width() - bar);
    const int paneHeight = std::max(0, height() - bar);
    const QRect panes(0, 0, paneWidth, paneHeight);
    if (m_panes->geometry() != panes) {
        m_panes->setGeometry(panes);
        m_panes->refresh();
    }
    m_vBar->setGeometry(paneWidth, 0, bar, paneHeight);
    if (m_pTabs->count() < 2)
        m_tabWidth = 0;
    m_tabWidth = std::clamp(m_tabWidth, 0, std::max(0, FirstColumnWidth() - kTabsLeaveOfBar));
    const bool split = PaneCount() > 1;
    for (int c = 0; c < PaneCount(); ++c) {
        const QRect pane = Pane(c)->geometry();
        const int left = pane.left() + (c == 0 ? m_tabWidth : 0);
        const int right = split ? pane.right() + 1 : paneWidth - kSplitBoxWidth;
        m_hBars[c]->setGeometry(left, paneHeight, std::max(0, right - left), bar);
    }
    m_splitBox->setGeometry(paneWidth - kSplitBoxWidth, paneHeight, kSplitBoxWidth, bar);
    m_splitBox->setVisible(!split);
    if (m_tabWidth > 0)
        m_pTabs->setGeometry(0, paneHeight, std::max(0, m_tabWidth - kTabBoundaryWidth),
                             std::max(0, height() - 2 - paneHeight));
    for (int c = 0; c < PaneCount(); ++c)
        UpdateScrolling(Pane(c));
    update();
}

void CVrkSplitter::UpdateScrolling(CVRKView* view)
{
    const int column = m_panes->indexOf(view);
    if (column < 0)
        return;
    const DcRect& extent = m_pDocument->m_extent;
    SetBar(m_hBars[column], extent.left, extent.right, view->m_port.scrollX, view->width());
    SetBar(m_vBar, extent.top, extent.bottom, view->m_port.scrollY, view->height());
}

void CVrkSplitter::ScrollColumn(int column, int x)
{
    if (CVRKView* view = Pane(column))
        MoveOrigin(view, x, view->m_port.scrollY);
}

void CVrkSplitter::ScrollRow(int y)
{
    for (int c = 0; c < PaneCount(); ++c)
        MoveOrigin(Pane(c), Pane(c)->m_port.scrollX, y);
}

int CVrkSplitter::NaturalTabWidth() const
{
    return m_pTabs->count() > 0 ? m_pTabs->sizeHint().width() + 8 : 0;
}

void CVrkSplitter::ShowTabs(bool show)
{
    m_bTabsShown = show;
    m_bTabWidthDragged = false;
    // Before the window is shown its size is not yet known.
    m_bTabWidthPending = show && !isVisible();
    m_pTabs->setVisible(show);
    if (show) {
        m_tabWidth = std::min(NaturalTabWidth(), FirstColumnWidth() - kTabsLeaveOfBar);
    } else {
        m_tabWidth = kTabBoundaryWidth;
    }
    RecalcLayout();
}

void CVrkSplitter::FitTabs()
{
    if (m_bTabsShown && !m_bTabWidthDragged && !m_bTabWidthPending)
        m_tabWidth = std::min(NaturalTabWidth(), FirstColumnWidth() - kTabsLeaveOfBar);
    RecalcLayout();
}

// Tabs shown before the window had its size get their width once it is shown.
void CVrkSplitter::resizeEvent(QResizeEvent*)
{
    if (m_bTabWidthPending && isVisible())
        ShowTabs(true);
    else
        RecalcLayout();
}

void CVrkSplitter::showEvent(QShowEvent*)
{
    if (m_bTabWidthPending)
        ShowTabs(true);
}

bool CVrkSplitter::OnTabBoundary(QPoint point) const
{
    return point.y() >= m_panes->geometry().bottom() && point.x() >= m_tabWidth - kTabBoundaryWidth + 2 &&
           point.x() < m_tabWidth + 2;
}

// The strip between the tabs and the bar, drawn as a splitter bar, and the
// split box.
void CVrkSplitter::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const int top = m_panes->geometry().bottom() + 1;
    const auto drawStrip = [&](int left, int stripWidth) {
        const QRect strip(left, top, stripWidth, height() - top);
        painter.fillRect(strip, palette().button());
        painter.setPen(palette().color(QPalette::Light));
        painter.drawLine(strip.topLeft(), strip.bottomLeft());
        painter.setPen(palette().color(QPalette::Dark));
        painter.drawLine(strip.topRight(), strip.bottomRight());
    };
    painter.fillRect(QRect(m_vBar->x(), top, width() - m_vBar->x(), height() - top), palette().window());
    if (m_tabWidth > 0)
        drawStrip(m_tabWidth - kTabBoundaryWidth, kTabBoundaryWidth);
    if (m_splitBox->isVisible())
        drawStrip(m_splitBox->x(), kSplitBoxWidth);
}

void CVrkSplitter::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !OnTabBoundary(event->position().toPoint())) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_bDraggingTabs = true;
}

void CVrkSplitter::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    if (!m_bDraggingTabs) {
        if (OnTabBoundary(at))
            setCursor(Qt::SplitHCursor);
        else
            unsetCursor();
        return;
    }
    int tabWidth = std::min(at.x(), FirstColumnWidth() - kTabsDragLeave);
    tabWidth = tabWidth < 6 ? kTabBoundaryWidth : tabWidth + 2;
    if (m_pTabs->isHidden() && m_pTabs->count() >= 2)
        m_pTabs->show();
    if (tabWidth != m_tabWidth) {
        m_tabWidth = tabWidth;
        RecalcLayout();
    }
}

// Let go near the far left, the tabs hide and the document's option is off;
// else they show at least their first tab.
void CVrkSplitter::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_bDraggingTabs || event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    m_bDraggingTabs = false;
    const int count = m_pTabs->count();
    const int limit = (count > 0 ? m_pTabs->tabRect(0).right() : 0) + (count < 2 ? 9 : 39);
    const bool show = m_tabWidth >= limit / 2;
    m_bTabsShown = show && count >= 2;
    m_bTabWidthDragged = m_bTabsShown;
    m_pTabs->setVisible(m_bTabsShown);
    m_tabWidth = show ? std::max(m_tabWidth, limit) : kTabBoundaryWidth;
    if (Document* document = m_pDocument->m_document)
        document->showPageTabs = show ? 1 : 0;
    RecalcLayout();
}

// A notch scrolls three lines: up and down the row, across the pane under
// the mouse.
void CVrkSplitter::wheelEvent(QWheelEvent* event)
{
    const QPoint delta = event->angleDelta();
    const auto lines = [](int units) { return -units * kWheelLines * kScrollLine / kWheelNotch; };
    if (delta.y() != 0)
        m_vBar->setValue(m_vBar->value() + lines(delta.y()));
    if (delta.x() != 0) {
        const int column = PaneCount() > 1 && event->position().x() >= Pane(1)->x() ? 1 : 0;
        m_hBars[column]->setValue(m_hBars[column]->value() + lines(delta.x()));
    }
    event->accept();
}

// The split box: let go left of it, the window splits there.
bool CVrkSplitter::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_splitBox || event->type() != QEvent::MouseButtonRelease)
        return QWidget::eventFilter(watched, event);
    const auto* release = static_cast<QMouseEvent*>(event);
    const int x = m_splitBox->mapTo(this, release->position().toPoint()).x();
    if (release->button() == Qt::LeftButton && x < m_splitBox->x() - kSplitterMinPane)
        SplitColumn(x);
    return true;
}

// ---- The frame

CChildFrame::CChildFrame(std::unique_ptr<CVellumoxDoc> document, QWidget* parent)
    : QWidget(parent),
      m_document(std::move(document)),
      m_pDocument(m_document.get()),
      m_splitter(new CVrkSplitter(m_pDocument, this)),
      m_pView(m_splitter->Pane(0)),
      m_pTabs(m_splitter->m_pTabs)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_splitter, 1);
    m_splitter->m_onPanesChanged = [this] { m_pView = m_splitter->Pane(0); };
    connect(m_pTabs, &QTabBar::currentChanged, this, [this](int index) {
        if (m_bFilling || index < 0 || index == CurrentPageIndex(m_pDocument->m_document))
            return;
        ReportAlert(GoToPage(m_pDocument->m_document, index), 1);
    });
    UpdatePageTabs();
    qApp->installEventFilter(this);
}

CChildFrame::~CChildFrame()
{
    // The views leave their document, so they go first.
    delete m_splitter;
}

void CChildFrame::closeEvent(QCloseEvent* event)
{
    if (m_canClose && !m_canClose(m_pDocument))
        event->ignore();
    else
        event->accept();
}

// Ctrl+Tab, Ctrl+Shift+Tab and Ctrl+F6 step between the windows.
static bool IsWindowStepKey(const QKeyEvent* key)
{
    const bool control = key->modifiers() & Qt::ControlModifier;
    return control && (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab || key->key() == Qt::Key_F6);
}

bool CChildFrame::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride)
        return QWidget::eventFilter(watched, event);
    if (!IsWindowStepKey(static_cast<QKeyEvent*>(event)))
        return false;
    for (int c = 0; c < m_splitter->PaneCount(); ++c)
        if (m_splitter->Pane(c)->IsPressed())
            return true;
    return false;
}

void CChildFrame::showEvent(QShowEvent*)
{
    FitToSketch();
}

void CChildFrame::resizeEvent(QResizeEvent*)
{
    StoreWindowSize();
}

void CChildFrame::FitToSketch()
{
    if (m_bFitted)
        return;
    m_bFitted = true;
    m_pDocument->RecalcViewExtents();
    ScrollViewToSketchOrigin(m_pView);
    const Document* document = m_pDocument->m_document;
    if (!document || document->windowWidth == 0 || document->windowHeight == 0) {
        StoreWindowSize();
        return;
    }
    const int bar = m_splitter->ScrollBarExtent();
    const QSize wanted(document->windowWidth + bar, document->windowHeight + bar);
    // The MDI window around the frame keeps its border.
    QWidget* window = parentWidget() ? parentWidget() : this;
    window->resize(window->size() + wanted - size());
}

void CChildFrame::StoreWindowSize() const
{
    Document* document = m_pDocument->m_document;
    if (!m_bFitted || !document)
        return;
    const int bar = m_splitter->ScrollBarExtent();
    document->windowWidth = static_cast<uint16_t>(std::max(0, width() - bar));
    document->windowHeight = static_cast<uint16_t>(std::max(0, height() - bar));
}

void CChildFrame::UpdatePageTabs()
{
    const Document* doc = m_pDocument->m_document;
    m_bFilling = true;
    while (m_pTabs->count() > 0)
        m_pTabs->removeTab(0);
    const int32_t count = DocPageCount(doc);
    for (int32_t i = 0; i < count; ++i)
        m_pTabs->addTab(PageTabText(GetPage(doc, i)->name, i));
    m_pTabs->setCurrentIndex(CurrentPageIndex(doc));
    const bool shown = count >= 2 && doc->showPageTabs;
    if (shown != m_splitter->TabsShown() || m_pTabs->isHidden() == shown)
        m_splitter->ShowTabs(shown);
    else
        m_splitter->FitTabs();
    m_bFilling = false;
}

QString CChildFrame::FrameTitle() const
{
    return m_pDocument->GetTitle() + m_pDocument->PageTitleSuffix() + "[*]";
}
