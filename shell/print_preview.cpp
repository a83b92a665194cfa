/*
 * Shows the printed pages of a sketch in a window of their own, whole or enlarged, and lets the
 * user change the scale before printing. Most actions change the zoom state, the current page or
 * the print settings and then run SetPages, which lays the sketch out again, bounds the current
 * page and drops the cached pictures. The canvas paints through PaintPages, which places each
 * sheet with PageRect and takes its picture from PageImage; a press is matched to a page by the
 * same PageRect. The print settings belong to the view, and the option handlers also write to the
 * sketch's own copy.
 */
#include "shell/print_preview.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "core/base/alert.h"
#include "core/model/clipboard_platform.h"
#include "core/model/sketch.h"
#include "platform/qt/host_idle.h"
#include "platform/qt/host_services.h"
#include "shell/document.h"
#include "shell/printing.h"
#include "shell/view.h"

namespace {

constexpr StatusCode kAlertNothingToPrint = 414;
// Pixels left around the sheets and between two of them.
constexpr int32_t kGap = 16;
// How much larger than the whole page each zoom state draws it.
constexpr int32_t kZoomFactors[kPreviewZoomStates] = {1, 2, 4};
static_assert(std::size(kZoomFactors) == kPreviewZoomStates);

// Replaceable through PreviewSetBeepHook; a null hook makes Beep silent.
PreviewBeepHook gBeep = HostBeep;

void Beep()
{
    if (gBeep)
        gBeep();
}

int32_t Rounded(double scale)
{
    return static_cast<int32_t>(std::floor(scale + 0.5));
}

// Size of the whole sheet, margins included. PrintableOffset gives the corner inside it where the
// printable area, and so the page picture, begins.
QSize PaperPixels(int32_t resolution)
{
    return PrintPrinter().pageLayout().fullRectPixels(resolution).size();
}

QPoint PrintableOffset(int32_t resolution)
{
    return PrintPrinter().pageLayout().paintRectPixels(resolution).topLeft();
}

// Tags a control with the id that FindControlById looks for, and returns it with its own type so
// that it can be used inside an initializer.
template <typename Control>
Control* WithId(Control* control, int32_t id)
{
    control->setProperty(kControlIdProperty, id);
    return control;
}

}  // namespace

// With WA_OpaquePaintEvent Qt does not clear the background, so PaintPages has to cover the whole
// canvas at every paint, which its first fill does.
class CVrkPreview::Canvas : public QWidget {
public:
    explicit Canvas(CVrkPreview* owner) : owner_(owner) { setAttribute(Qt::WA_OpaquePaintEvent); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        owner_->PaintPages(&painter);
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton)
            owner_->PressAt(event->position().toPoint());
    }

private:
    CVrkPreview* owner_;
};

// Returns the previous hook so that the caller can put it back.
PreviewBeepHook PreviewSetBeepHook(PreviewBeepHook hook)
{
    const PreviewBeepHook old = gBeep;
    gBeep = hook;
    return old;
}

CVrkPreview* OpenPrintPreview(CVRKView* view, QWidget* parent)
{
    Sketch* sketch = view ? view->m_pDocument->CurrentPage() : nullptr;
    if (!PrintCanPrint(sketch)) {
        ReportAlert(kAlertNothingToPrint, 1);
        return nullptr;
    }
    // The window deletes itself when closed, so the returned pointer must not be used after that.
    auto* preview = new CVrkPreview(view, parent);
    preview->show();
    return preview;
}

// m_settings points into the view, so changes made in the preview are changes to the view's own
// print settings.
CVrkPreview::CVrkPreview(CVRKView* view, QWidget* parent)
    : QWidget(parent, Qt::Window),
      m_view(view),
      m_sketch(view->m_pDocument->CurrentPage()),
      m_settings(&view->m_printSettings),
      m_idleHold(std::make_unique<HostIdleHold>()),
      m_canvas(new Canvas(this)),
      m_scroll(new QScrollArea),
      m_pageBar(new QScrollBar(Qt::Vertical)),
      m_scaleEdit(WithId(new QLineEdit, kPreviewScale)),
      m_largePlots(WithId(new QCheckBox(tr("Print &Large Plots")), kPreviewLargePlots))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(view->m_pDocument->GetTitle() + tr(" - Print Preview"));
    auto* bar = new QWidget;
    createBar(bar);
    m_scroll->setWidget(m_canvas);
    m_scroll->setWidgetResizable(true);
    m_scroll->setBackgroundRole(QPalette::Dark);
    auto* pages = new QHBoxLayout;
    pages->addWidget(m_scroll, 1);
    pages->addWidget(m_pageBar);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(bar);
    layout->addLayout(pages, 1);
    // Scrolling changes no setting, so the layout and the cached pictures are kept and SetPages is
    // not needed. The bar counts only in zoom state 0.
    connect(m_pageBar, &QScrollBar::valueChanged, this, [this](int value) {
        if (m_zoom == 0 && value != m_current) {
            m_current = value;
            UpdateControls();
            Invalidate();
        }
    });
    // The preview cannot outlive the page it shows.
    connect(view, &QObject::destroyed, this, [this] {
        // Cleared before closing because WA_DeleteOnClose deletes the window later, and PageImage
        // draws nothing for a null sketch.
        m_sketch = nullptr;
        close();
    });
    resize(900, 700);
    SetPages();
    ShowScale();
}

CVrkPreview::~CVrkPreview() = default;

void CVrkPreview::changeEvent(QEvent* event)
{
    // The sketch or the view's settings may have changed while another window was active, so the
    // layout is done afresh on return.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        SetPages();
        ShowScale();
        Invalidate();
    }
    QWidget::changeEvent(event);
}

void CVrkPreview::createBar(QWidget* bar)
{
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    const auto button = [this, row](const QString& text, int32_t id, void (CVrkPreview::*slot)()) {
        auto* b = WithId(new QPushButton(text), id);
        connect(b, &QPushButton::clicked, this, slot);
        row->addWidget(b);
        return b;
    };
    button(tr("&Next Page"), kPreviewNextPage, &CVrkPreview::OnNextPage)->setIcon(QIcon::fromTheme("go-next"));
    button(tr("Pre&v Page"), kPreviewPrevPage, &CVrkPreview::OnPrevPage)->setIcon(QIcon::fromTheme("go-previous"));
    button(tr("Zoom &In"), kPreviewZoomIn, &CVrkPreview::OnZoomIn)->setIcon(QIcon::fromTheme("zoom-in"));
    button(tr("Zoom &Out"), kPreviewZoomOut, &CVrkPreview::OnZoomOut)->setIcon(QIcon::fromTheme("zoom-out"));
    button(tr("&Fit To Page"), kPreviewFitToPage, &CVrkPreview::OnFitToPage);
    row->addWidget(new QLabel(tr("Scale:")));
    // The validator admits digits and an empty field only; the range is checked in OnScaleEdited.
    m_scaleEdit->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), m_scaleEdit));
    m_scaleEdit->setMaximumWidth(60);
    // Both textEdited here and clicked below answer the user alone, so the setText in ShowScale
    // and the setChecked in UpdateControls do not call the handlers back.
    connect(m_scaleEdit, &QLineEdit::textEdited, this, &CVrkPreview::OnScaleEdited);
    row->addWidget(m_scaleEdit);
    connect(m_largePlots, &QCheckBox::clicked, this, &CVrkPreview::OnLargePlots);
    row->addWidget(m_largePlots);
    button(tr("&Print..."), kPreviewPrint, &CVrkPreview::OnPrint);
    auto* close = WithId(new QPushButton(tr("&Close")), kPreviewClose);
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    connect(new QShortcut(QKeySequence::Cancel, this), &QShortcut::activated, this, &QWidget::close);
    row->addWidget(close);
    row->addStretch(1);
}

QWidget* CVrkPreview::PageArea() const
{
    return m_canvas;
}

int32_t CVrkPreview::PagesShown() const
{
    return m_zoom == 0 && m_pages > 1 ? 2 : 1;
}

// Pixels per inch at which sheets are drawn. Two 8.5 by 11 inch pages in an 880 by 600 viewport
// allow 568 / 11 = 51.6 by height and 832 / 17 = 48.9 by width, so the whole page uses 48 and the
// zoom states 96 and 192, up to kPrintMaxResolution. The width is shared by two sheets even when
// zoomed, so the factors keep the same base.
int32_t CVrkPreview::RenderResolution() const
{
    const QSizeF inches = PrintPrinter().pageLayout().fullRect(QPageLayout::Inch).size();
    const QSize area = m_scroll->viewport()->size();
    const int32_t across = m_pages > 1 ? 2 : 1;
    if (inches.isEmpty())
        return 1;
    const double byHeight = (area.height() - 2.0 * kGap) / inches.height();
    const double byWidth = (area.width() - (across + 1.0) * kGap) / (across * inches.width());
    // A viewport smaller than the gaps gives a negative result, which is raised to 1.
    const int32_t whole = std::max(1, static_cast<int32_t>(std::min(byHeight, byWidth)));
    return std::clamp(whole * kZoomFactors[m_zoom], 1, kPrintMaxResolution);
}

// Returns an empty rectangle for a page not on show. At 48 pixels per inch two letter sheets of
// 408 pixels and the gap make 832, so on an 880 pixel canvas they start at 24 and 448. A canvas
// too small to centre them keeps kGap at the left and top.
QRect CVrkPreview::PageRect(int32_t page) const
{
    const int32_t index = page - m_current;
    if (page < 1 || page > m_pages || index < 0 || index >= PagesShown())
        return {};
    const QSize paper = PaperPixels(RenderResolution());
    const int32_t shown = PagesShown();
    const int32_t total = shown * paper.width() + (shown - 1) * kGap;
    const int32_t left = std::max(kGap, (m_canvas->width() - total) / 2);
    const int32_t top = std::max(kGap, (m_canvas->height() - paper.height()) / 2);
    return {QPoint(left + index * (paper.width() + kGap), top), paper};
}

int32_t CVrkPreview::PageAt(QPoint point) const
{
    for (int32_t page = m_current; page < m_current + PagesShown(); ++page)
        if (PageRect(page).contains(point))
            return page;
    // Pages count from 1, so 0 is free to mean no page.
    return 0;
}

// The cache holds pictures for one resolution only and is emptied when that changes. The returned
// reference lasts no longer than the next clearing.
const QImage& CVrkPreview::PageImage(int32_t page)
{
    const int32_t resolution = RenderResolution();
    if (resolution != m_cachedResolution) {
        m_cache.clear();
        m_cachedResolution = resolution;
    }
    auto found = m_cache.find(page);
    if (found != m_cache.end())
        return found->second;
    QImage image;
    // A local copy takes the layout for screen resolution, so the view's settings keep the one
    // made for the printer. If this layout has fewer pages than asked for, an empty picture is
    // cached and the sheet stays white.
    PrintSettings settings{};
    if (m_sketch && PrintLayoutForDevice(m_sketch, resolution, PrintPrintableSize(PrintPrinter(), resolution),
                                         &settings) >= page)
        image = PrintRenderPage(m_sketch, settings, page);
    return m_cache.emplace(page, std::move(image)).first->second;
}

void CVrkPreview::PaintPages(QPainter* painter)
{
    painter->fillRect(m_canvas->rect(), palette().color(QPalette::Dark));
    const QPoint offset = PrintableOffset(RenderResolution());
    for (int32_t page = m_current; page < m_current + PagesShown(); ++page) {
        const QRect paper = PageRect(page);
        if (paper.isEmpty())
            continue;
        painter->fillRect(paper.translated(4, 4), Qt::black);
        painter->fillRect(paper, Qt::white);
        painter->drawImage(paper.topLeft() + offset, PageImage(page));
        painter->setPen(Qt::black);
        painter->drawRect(paper.adjusted(0, 0, -1, -1));
    }
}

// Everything that alters the zoom, the page or the settings ends up here. The layout uses the
// printer's own resolution, and m_pages must be set before PagesShown is asked.
void CVrkPreview::SetPages()
{
    PrintSettings& settings = *m_settings;
    const int32_t resolution = PrintDeviceResolution(PrintPrinter());
    m_pages = m_sketch ? PrintLayoutForDevice(m_sketch, resolution, PrintPrintableSize(PrintPrinter(), resolution),
                                              &settings)
                       : 0;
    // The last page that may come first: with five pages shown in pairs it is 4, so that 4 and 5
    // stand together; zoomed in it is 5.
    const int32_t last = m_zoom == 0 ? std::max(1, m_pages - PagesShown() + 1) : std::max(1, m_pages);
    m_current = std::clamp(m_current, 1, last);
    m_cache.clear();
    // Without the blocker, setRange and setValue would run the valueChanged handler in the middle
    // of this update.
    const QSignalBlocker block(m_pageBar);
    m_pageBar->setRange(1, last);
    m_pageBar->setValue(m_current);
    m_pageBar->setVisible(m_zoom == 0 && m_pages > PagesShown());
    UpdateControls();
}

// Call this after SetPages, since the layout fills in the settings that the scale is read from.
void CVrkPreview::ShowScale()
{
    m_scaleEdit->setText(QString::number(Rounded(m_settings->scale)));
}

void CVrkPreview::UpdateControls()
{
    // With five pages in pairs, page 3 shows up to 4 and Next stays enabled; page 4 shows the last
    // one and disables it.
    FindControlById(this, kPreviewNextPage)->setEnabled(m_current + PagesShown() - 1 < m_pages);
    FindControlById(this, kPreviewPrevPage)->setEnabled(m_current > 1);
    IntRect unclipped;
    IntRect clipped;
    m_largePlotsMatter = m_sketch && !PrintCompareExtents(m_sketch, &unclipped, &clipped);
    m_largePlots->setChecked(m_settings->largePlotsOff == 0);
    m_largePlots->setEnabled(m_largePlotsMatter);
}

void CVrkPreview::Invalidate()
{
    m_canvas->update();
}

// The argument where is a point on the sheet as fractions of its size, 0.5 and 0.5 being the
// middle. In state 0 both page and where are unused: the current page stays, bounded by SetPages.
// m_zoom must be set first because RenderResolution reads it.
void CVrkPreview::SetZoom(int32_t state, int32_t page, QPointF where)
{
    m_zoom = state;
    if (state > 0)
        m_current = page;
    // In state 0 the canvas fills the viewport; otherwise it gets the sheet's size plus a gap on
    // each side, so that the scroll bars have something to move.
    m_scroll->setWidgetResizable(state == 0);
    if (state > 0) {
        const QSize paper = PaperPixels(RenderResolution());
        m_canvas->resize(paper.width() + 2 * kGap, paper.height() + 2 * kGap);
    }
    SetPages();
    if (state > 0) {
        // The point pressed comes to the middle of the window.
        const QRect paper = PageRect(m_current);
        const QSize area = m_scroll->viewport()->size();
        // For a sheet at 16, 816 wide, and a viewport 600 wide, a middle press scrolls to 16 + 408
        // - 300 = 124. The bar itself limits values beyond its range.
        m_scroll->horizontalScrollBar()->setValue(
            static_cast<int>(paper.left() + where.x() * paper.width() - area.width() / 2.0));
        m_scroll->verticalScrollBar()->setValue(
            static_cast<int>(paper.top() + where.y() * paper.height() - area.height() / 2.0));
    }
    Invalidate();
}

void CVrkPreview::PressAt(QPoint point)
{
    const int32_t page = PageAt(point);
    if (!page)
        return;
    const QRect paper = PageRect(page);
    const QPointF where((point.x() - paper.left()) / double(paper.width()),
                        (point.y() - paper.top()) / double(paper.height()));
    // Presses go through the states in a ring: 0, 1, 2 and back to the whole page.
    SetZoom((m_zoom + 1) % kPreviewZoomStates, page, where);
}

void CVrkPreview::OnNextPage()
{
    if (m_current + PagesShown() - 1 >= m_pages)
        return Beep();
    // Moves by one page even when two are shown, so 1 and 2 become 2 and 3.
    ++m_current;
    SetPages();
    Invalidate();
}

void CVrkPreview::OnPrevPage()
{
    if (m_current <= 1)
        return Beep();
    --m_current;
    SetPages();
    Invalidate();
}

void CVrkPreview::OnZoomIn()
{
    if (m_zoom == kPreviewZoomStates - 1)
        return Beep();
    SetZoom(m_zoom + 1, m_current, {0.5, 0.5});
}

void CVrkPreview::OnZoomOut()
{
    if (m_zoom == 0)
        return Beep();
    SetZoom(m_zoom - 1, m_current, {0.5, 0.5});
}

// The flags are set before SetPages because the layout works from them, and the scale is copied to
// the sketch afterwards because the layout supplies it.
void CVrkPreview::OnFitToPage()
{
    if (!m_sketch)
        return;
    m_settings->fitToPage = 1;
    m_settings->noMargin = 0;
    m_sketch->printSettings.fitToPage = 1;
    SetPages();
    ShowScale();
    m_sketch->printSettings.scale = Rounded(m_settings->scale);
    Invalidate();
}

void CVrkPreview::OnScaleEdited(const QString& text)
{
    // An emptied field is being retyped: nothing to take yet.
    if (text.isEmpty() || !m_sketch)
        return;
    bool ok = false;
    const qlonglong typed = text.toLongLong(&ok);
    // The number is capped before it is narrowed, so a huge one cannot wrap into the valid range.
    // Text too long even for 64 bits fails to convert and counts as too large.
    int32_t scale = ok ? static_cast<int32_t>(std::min<qlonglong>(typed, kPrintScaleMax + 1)) : kPrintScaleMax + 1;
    if (scale < kPrintScaleMin || scale > kPrintScaleMax) {
        // Too small a number becomes 100, not the minimum; too large a one becomes the maximum.
        scale = scale < kPrintScaleMin ? 100 : kPrintScaleMax;
        m_scaleEdit->setText(QString::number(scale));
        Beep();
    }
    m_settings->fitToPage = 0;
    m_settings->noMargin = 0;
    m_sketch->printSettings.fitToPage = 0;
    m_sketch->printSettings.scale = scale;
    // ShowScale is left out here, as it would rewrite the field while the user is typing.
    SetPages();
    Invalidate();
}

void CVrkPreview::OnLargePlots(bool checked)
{
    if (!m_sketch)
        return;
    // The box says print and the flag says off, so the value is inverted.
    m_settings->largePlotsOff = checked ? 0 : 1;
    m_sketch->printSettings.largePlotsOff = m_settings->largePlotsOff;
    SetPages();
    m_sketch->printSettings.scale = Rounded(m_settings->scale);
    ShowScale();
    Invalidate();
}

// Closing leads to the preview's deletion, so what the delayed call needs is copied to locals
// first and this is not captured. The timer belongs to the owner and waits for the event loop, and
// the QPointer turns null if the view is gone by then.
void CVrkPreview::OnPrint()
{
    QWidget* owner = parentWidget();
    const QPointer<CVRKView> view = m_view;
    close();
    QTimer::singleShot(0, owner, [view, owner] {
        if (view)
            PrintWithDialog(view->m_pDocument->CurrentPage(), &view->m_printSettings, PrintPdfFile(view->m_pDocument),
                            owner);
    });
}
