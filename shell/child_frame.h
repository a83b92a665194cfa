// A document window: the sketch view over the page tabs, one tab per page,
// shown while the document has two or more pages and its show-page-tabs
// option is on. A click on a tab switches the document to that page.
#pragma once

#include <QTabBar>
#include <QWidget>

#include <functional>
#include <memory>

class CVellumoxDoc;
class CVRKView;

class CPageTabCtrl : public QTabBar {
public:
    explicit CPageTabCtrl(QWidget* parent);
};

// A page name as a tab shows it: the Windows-1252 text, '&' kept visible;
// the page's number (from 1) when the page has no name.
QString PageTabText(const char* name, int index);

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

    std::function<bool(CVellumoxDoc*)> m_canClose;
    std::unique_ptr<CVellumoxDoc> m_document;
    CVellumoxDoc* m_pDocument;
    CVRKView* m_pView;
    CPageTabCtrl* m_pTabs;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    bool m_bFilling = false;
};
