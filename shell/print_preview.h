// The print preview: the pages of a view's sketch as the core's print layout
// cuts them on the printer's page set-up, two side by side (one for a single
// page or while zoomed), under the preview bar: "&Next Page", "Pre&v Page",
// "Zoom &In", "Zoom &Out", "&Fit To Page", "Scale:" in percent, "Print
// &Large Plots", "&Print..." and "&Close". A press on a page zooms in at that
// point, twice, and the third press zooms out again.
//
// What the bar changes goes into the view's print settings and the sketch's
// own, so that printing afterwards uses it. While a preview is open the idle
// driver runs no step.
#pragma once

#include <QPointer>
#include <QWidget>

#include <map>
#include <memory>

#include "core/model/print_layout.h"

class CVRKView;
class HostIdleHold;
class QCheckBox;
class QLineEdit;
class QScrollArea;
class QScrollBar;
struct Sketch;

// The bar's control ids.
enum : int32_t {
    kPreviewClose = 58112,
    kPreviewNextPage = 58114,
    kPreviewPrevPage = 58115,
    kPreviewPrint = 58116,
    kPreviewZoomIn = 58117,
    kPreviewZoomOut = 58118,
    kPreviewFitToPage = 58119,
    kPreviewScale = 1252,
    kPreviewLargePlots = 1261,
};

inline constexpr int32_t kPreviewZoomStates = 3;

class CVrkPreview : public QWidget {
public:
    CVrkPreview(CVRKView* view, QWidget* parent);
    ~CVrkPreview() override;
    CVrkPreview(const CVrkPreview&) = delete;
    CVrkPreview& operator=(const CVrkPreview&) = delete;

    int32_t PageCount() const { return m_pages; }
    // The first page shown, from 1.
    int32_t CurrentPage() const { return m_current; }
    int32_t PagesShown() const;
    // 0 whole pages, 1 and 2 zoomed in.
    int32_t ZoomState() const { return m_zoom; }
    // The widget the pages are drawn on.
    QWidget* PageArea() const;
    // The page at a point of the page area; 0 for none.
    int32_t PageAt(QPoint point) const;
    // The rectangle of a shown page on the page area; empty when it is not shown.
    QRect PageRect(int32_t page) const;

    // A press on the page area: the zoom goes round at that page and point.
    void PressAt(QPoint point);

protected:
    // Coming to the front: the scale shown and the pages counted again, as
    // the page set-up may have changed.
    void changeEvent(QEvent* event) override;

private:
    void createBar(QWidget* bar);
    void OnNextPage();
    void OnPrevPage();
    void OnZoomIn();
    void OnZoomOut();
    void OnFitToPage();
    void OnScaleEdited(const QString& text);
    void OnLargePlots(bool checked);
    void OnPrint();
    // Counts the pages at the printer's resolution and brings the bar and the
    // page range up to date.
    void SetPages();
    void SetZoom(int32_t state, int32_t page, QPointF where);
    void ShowScale();
    void UpdateControls();
    void Invalidate();
    // The resolution the pages are drawn at in the zoom state.
    int32_t RenderResolution() const;
    // The page drawn at the render resolution, made when first needed.
    const QImage& PageImage(int32_t page);
    void PaintPages(QPainter* painter);

    class Canvas;
    friend class Canvas;

    QPointer<CVRKView> m_view;
    Sketch* m_sketch;
    PrintSettings* m_settings;
    std::unique_ptr<HostIdleHold> m_idleHold;
    Canvas* m_canvas;
    QScrollArea* m_scroll;
    QScrollBar* m_pageBar;
    QLineEdit* m_scaleEdit;
    QCheckBox* m_largePlots;
    int32_t m_pages = 0;
    int32_t m_current = 1;
    int32_t m_zoom = 0;
    bool m_largePlotsMatter = false;
    int32_t m_cachedResolution = 0;
    std::map<int32_t, QImage> m_cache;
};

// Opens the preview of the view's page; alert 414 and null when the page has
// nothing to print. The preview deletes itself when closed.
CVrkPreview* OpenPrintPreview(CVRKView* view, QWidget* parent);

// What the preview calls to beep at a limit (the host's beep); returns the
// previous one.
using PreviewBeepHook = void (*)();
PreviewBeepHook PreviewSetBeepHook(PreviewBeepHook hook);
