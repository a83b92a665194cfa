// The host entries the core calls that the shell answers: the open documents,
// their names and views, page switches.
#include <QApplication>
#include <QCursor>
#include <QFileInfo>

#include <algorithm>

#include "core/model/document.h"
#include "core/model/document_host.h"
#include "platform/qt/code_page.h"
#include "shell/app.h"
#include "core/model/motion_platform.h"
#include "core/model/sketch.h"
#include "core/text/editor_platform.h"
#include "shell/child_frame.h"
#include "shell/document.h"
#include "shell/main_frame.h"
#include "shell/view.h"

void ShowCurrentPage(Document* document, int32_t, int32_t)
{
    auto* doc = static_cast<CVellumoxDoc*>(document->owner);
    if (!doc)
        return;
    doc->UpdateAllViews();
    doc->NotifyChanged();
}

int32_t CheckPageChange(Document*, int32_t)
{
    return 0;
}

static QList<CVellumoxDoc*> OpenDocuments()
{
    QList<CVellumoxDoc*> documents;
    if (CMainFrame* frame = TheApp().m_pMainWnd)
        for (CChildFrame* child : frame->Children())
            documents.append(child->m_pDocument);
    return documents;
}

void ForEachOpenSketch(OpenSketchCallback callback, void* data)
{
    for (CVellumoxDoc* doc : OpenDocuments())
        if (doc->CurrentPage())
            callback(doc->m_document, doc->CurrentPage(), data);
}

static CVellumoxDoc* CurrentDoc()
{
    for (CVellumoxDoc* doc : OpenDocuments())
        if (doc->m_document == gCurrentDocument || doc->CurrentPage() == gCurrentSketch)
            return doc;
    return nullptr;
}

void RedrawAfterChange(int32_t)
{
    if (CVellumoxDoc* doc = CurrentDoc())
        doc->UpdateAllViews();
}

GraphicsPort* GdiGetDrawDC(Sketch*, GraphicsPort* port)
{
    if (port)
        return port;
    CVellumoxDoc* doc = CurrentDoc();
    return doc && !doc->m_views.empty() ? &doc->m_views.front()->m_port : nullptr;
}

void GdiReleaseDrawDC(Sketch*, GraphicsPort*, GraphicsPort*) {}

void GdiCursorPos(IntPoint* point)
{
    *point = {};
    CVellumoxDoc* doc = CurrentDoc();
    if (!doc || doc->m_views.empty())
        return;
    const CVRKView* view = doc->m_views.front();
    const RealPoint p = view->ClientToSketch(view->mapFromGlobal(QCursor::pos()));
    *point = {static_cast<int16_t>(std::clamp(p.x, -30000.0, 30000.0)),
              static_cast<int16_t>(std::clamp(p.y, -30000.0, 30000.0))};
}

void HostBeep()
{
    QApplication::beep();
}

void HostFitViewsToSketch(Document*) {}

// Also the same file under another path (a link, "..").
static bool IsSameFile(const QString& path, const QString& canonical)
{
    return !canonical.isEmpty() && !path.isEmpty() && QFileInfo(path).canonicalFilePath() == canonical;
}

bool IsDocumentNameFree(const char* name)
{
    const QString wanted = CodePageToQString(name);
    const QString canonical = QFileInfo(wanted).canonicalFilePath();
    for (CVellumoxDoc* doc : OpenDocuments())
        if (doc->GetTitle().compare(wanted, Qt::CaseInsensitive) == 0 ||
            doc->GetPathName().compare(wanted, Qt::CaseInsensitive) == 0 || IsSameFile(doc->GetPathName(), canonical))
            return false;
    return true;
}
