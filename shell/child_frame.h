// A document window: a splitter of one or two sketch views of the document
// side by side, with the scroll bars they share (one vertical bar for the row,
// one horizontal bar per pane) and the page tabs left of the first horizontal
// bar, one tab per page, shown while the document has two or more pages and
// its show-page-tabs option is on. A click on a tab switches the document to
// that page; the boundary between the tabs and the scroll bar can be dragged,
// and dragging it to the far left hides the tabs and turns the option off.
#pragma once

#include <QTabBar>
#include <QWidget>

#include <functional>
#include <memory>

class CVellumoxDoc;
class CVRKView;
class QScrollBar;
class QSplitter;

class CPageTabCtrl : public QTabBar {
public:
    explicit CPageTabCtrl(QWidget* parent);
};

// A page name as a tab shows it: the Windows-1252 text, '&' kept visible;
// the page's number (from 1) when the page has no name.
QString PageTabText(const char* name, int index);

// Pane width below which a dragged split closes that pane.
inline constexpr int kSplitterMinPane = 10;
// Width of the strip between the tabs and the scroll bar; the tab area is this
// wide while the tabs are hidden by the option, so that it can be dragged out.
inline constexpr int kTabBoundaryWidth = 7;
// Width of the box at the right end of the horizontal bar that splits the window.
inline constexpr int kSplitBoxWidth = 7;

class CVrkSplitter : public QWidget {
public:
    CVrkSplitter(CVellumoxDoc* document, QWidget* parent);
    ~CVrkSplitter() override;
    CVrkSplitter(const CVrkSplitter&) = delete;
    CVrkSplitter& operator=(const CVrkSplitter&) = delete;

    int PaneCount() const;
    // The view of the column (0 or 1); null for a column not shown.
    CVRKView* Pane(int column) const;
    // Splits at x (splitter pixels) into a second view of the same document,
    // scrolled as the first; null when already split or x leaves either pane
    // narrower than kSplitterMinPane.
    CVRKView* SplitColumn(int x);
    // Closes the column's view; the last view is never closed.
    void DeleteColumn(int column);

    // Places panes, bars, tabs and boxes for the current size and tab width.
    void RecalcLayout();
    // The view's bars follow the document's extent and the view's position.
    void UpdateScrolling(CVRKView* view);
    // Shows the tabs at the width of their text, or hides them behind the
    // boundary strip.
    void ShowTabs(bool show);
    bool TabsShown() const { return m_bTabsShown; }
    // Shown tabs keep the width of their text as pages come, go and are
    // renamed, until the user drags the boundary strip.
    void FitTabs();
    // The tabs' own width and the strip after them.
    int NaturalTabWidth() const;
    // Width of the first column (its pane, or the whole area when unsplit).
    int FirstColumnWidth() const;
    int ScrollBarExtent() const;

    QScrollBar* HorzBar(int column) const;
    QScrollBar* VertBar() const { return m_vBar; }
    QWidget* SplitBox() const { return m_splitBox; }
    QSplitter* Panes() const { return m_panes; }

    CVellumoxDoc* m_pDocument;
    CPageTabCtrl* m_pTabs;
    int m_tabWidth = 0;
    bool m_bDraggingTabs = false;
    // After panes were added or removed.
    std::function<void()> m_onPanesChanged;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Whether x (splitter pixels, in the bottom row) is on the tab boundary.
    bool OnTabBoundary(QPoint point) const;
    void ScrollColumn(int column, int x);
    void ScrollRow(int y);
    void OnPaneMoved();

    QSplitter* m_panes;
    QScrollBar* m_vBar;
    QScrollBar* m_hBars[2];
    QWidget* m_splitBox;
    bool m_bTabsShown = false;
    bool m_bTabWidthPending = false;
    bool m_bTabWidthDragged = false;
};

// The frame owns its document: closing the window frees it. canClose, when
// set, is asked first (the save prompt).
class CChildFrame : public QWidget {
public:
    CChildFrame(std::unique_ptr<CVellumoxDoc> document, QWidget* parent);
    ~CChildFrame() override;
    CChildFrame(const CChildFrame&) = delete;
    CChildFrame& operator=(const CChildFrame&) = delete;

    // Rebuilds the tabs from the document's pages and selects the current one.
    void UpdatePageTabs();
    // The window's title: the document's title with its page part
    // ("Doc - 2", "Doc - Proof") and the modified mark's place holder.
    QString FrameTitle() const;
    // Once: the views scroll to the page's stored origin and the window is
    // sized so that the panes show the document's stored window size.
    void FitToSketch();
    // The panes' size without the scroll bars becomes the document's stored
    // window size.
    void StoreWindowSize() const;

    std::function<bool(CVellumoxDoc*)> m_canClose;
    std::unique_ptr<CVellumoxDoc> m_document;
    CVellumoxDoc* m_pDocument;
    CVrkSplitter* m_splitter;
    // The first pane.
    CVRKView* m_pView;
    CPageTabCtrl* m_pTabs;
    bool m_bFitted = false;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // Switching to the next or previous window waits while a view of this
    // frame holds the mouse.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool m_bFilling = false;
};

// The splitter holding the view; null for a view outside a frame.
CVrkSplitter* SplitterOfView(const CVRKView* view);
// The view's bars follow the document's extent (nothing outside a frame).
void UpdateViewScrolling(CVRKView* view);
// The view scrolls to the top-left corner of its page's stored window
// rectangle; its bars follow.
void ScrollViewToSketchOrigin(CVRKView* view);
