#include "shell/child_frame.h"

#include <QCloseEvent>
#include <QVBoxLayout>

#include "core/base/alert.h"
#include "core/model/document.h"
#include "core/model/sketch.h"
#include "platform/qt/code_page.h"
#include "shell/document.h"
#include "shell/view.h"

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

CChildFrame::CChildFrame(std::unique_ptr<CVellumoxDoc> document, QWidget* parent)
    : QWidget(parent),
      m_document(std::move(document)),
      m_pDocument(m_document.get()),
      m_pView(new CVRKView(m_pDocument, this)),
      m_pTabs(new CPageTabCtrl(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_pView, 1);
    layout->addWidget(m_pTabs, 0, Qt::AlignLeft);
    connect(m_pTabs, &QTabBar::currentChanged, this, [this](int index) {
        if (m_bFilling || index < 0 || index == CurrentPageIndex(m_pDocument->m_document))
            return;
        ReportAlert(GoToPage(m_pDocument->m_document, index), 1);
    });
    UpdatePageTabs();
}

CChildFrame::~CChildFrame()
{
    // The view leaves its document, so it goes first.
    delete m_pView;
}

void CChildFrame::closeEvent(QCloseEvent* event)
{
    if (m_canClose && !m_canClose(m_pDocument))
        event->ignore();
    else
        event->accept();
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
    m_pTabs->setVisible(count >= 2 && doc->showPageTabs);
    m_bFilling = false;
}

QString CChildFrame::FrameTitle() const
{
    return m_pDocument->GetTitle() + m_pDocument->PageTitleSuffix() + "[*]";
}
