// The shell's side of the host services: each slot of gHostShell answers from
// the main frame, its documents and their views. A document is the
// CVellumoxDoc behind the opaque pointer; a sketch belongs to the open
// document whose core document holds it as a page.
#include "shell/shell_host.h"

#include <QStatusBar>

#include <cstring>
#include <string>

#include "core/base/rect.h"
#include "core/model/document.h"
#include "core/model/sketch.h"
#include "core/model/sketch_view.h"
#include "platform/qt/code_page.h"
#include "platform/qt/graphics_port.h"
#include "platform/qt/host_registry.h"
#include "shell/app.h"
#include "shell/calc_dialog.h"
#include "shell/child_frame.h"
#include "shell/construction_dialogs.h"
#include "shell/doc_commands.h"
#include "shell/document.h"
#include "shell/main_frame.h"
#include "shell/palette_bars.h"
#include "shell/script_view_bar.h"
#include "shell/text_palette.h"
#include "shell/view.h"

namespace {

// Before the main frame exists or after it is gone the list is empty, so documentCount answers 0
// and fitViewsToSketch does nothing.
QList<CChildFrame*> Children()
{
    CMainFrame* frame = TheApp().m_pMainWnd;
    return frame ? frame->Children() : QList<CChildFrame*>();
}

// The cast is unchecked: doc has to be a pointer that the document slot handed out, since the
// slots use the result without testing it for null.
CVellumoxDoc* Doc(void* doc)
{
    return static_cast<CVellumoxDoc*>(doc);
}

// The result can be null, and the callers here that use the view test it first.
CVRKView* ActiveView(void* doc)
{
    return Doc(doc)->GetActiveView();
}

// The active view scrolls to the page's origin; the others show it on their
// next paint.
void SyncActiveViewScroll(void* doc)
{
    Doc(doc)->UpdateAllViews();
    if (CVRKView* view = ActiveView(doc))
        ScrollViewToSketchOrigin(view);
}

// Runs over the document's own view list, so visit must not open or close views while the loop is
// under way.
template <typename Visit>
void ForEachView(void* doc, Visit visit)
{
    for (CVRKView* view : Doc(doc)->m_views)
        visit(view);
}

// Does nothing until both the main frame and its text palette exist.
void UpdateTextPalette(bool enabled)
{
    CMainFrame* frame = TheApp().m_pMainWnd;
    if (frame && frame->m_textPalette)
        frame->m_textPalette->UpdateFromStyle(enabled);
}

}  // namespace

// Each slot looks the main frame up again when it is called instead of keeping a pointer to it, so
// a call without a frame gets null, zero or no effect.
void ShellRegisterHostServices()
{
    RegisterConstructionDialogs();
    gHostShell.mainWindow = []() -> QWidget* { return TheApp().m_pMainWnd; };
    gHostShell.setStatusText = [](const char* text) {
        if (CMainFrame* frame = TheApp().m_pMainWnd)
            frame->SetStatusText(CodePageToQString(text));
    };
    gHostShell.bar = [](HostBar which) -> QWidget* {
        CMainFrame* frame = TheApp().m_pMainWnd;
        return frame ? frame->Bar(which) : nullptr;
    };
    gHostShell.updateTextPalette = UpdateTextPalette;
    gHostShell.showToolboxTool = [](int32_t position) {
        if (CMainFrame* frame = TheApp().m_pMainWnd)
            DocShowToolboxTool(*frame, position);
    };
    gHostShell.refreshMotionItem = [](int32_t index) {
        if (CMainFrame* frame = TheApp().m_pMainWnd; frame && frame->m_motionBar)
            frame->m_motionBar->UpdateButtonState(index);
    };
    // Counts child frames, not distinct documents: a document with two frames counts twice, and
    // the document slot uses the same numbering.
    gHostShell.documentCount = [] { return static_cast<int32_t>(Children().size()); };
    gHostShell.document = [](int32_t index) -> void* { return Children().value(index)->m_pDocument; };
    gHostShell.coreDocument = [](void* doc) { return Doc(doc)->m_document; };
    gHostShell.documentName = [](void* doc, bool path) { return path ? Doc(doc)->GetPathName() : Doc(doc)->GetTitle(); };
    gHostShell.documentReadOnly = [](void* doc) { return IsFileReadOnly(Doc(doc)->GetPathName()); };
    gHostShell.openDocument = [](const QString& path) { return TheApp().OpenDocumentFile(path) != nullptr; };
    gHostShell.activeView = [](void* doc) -> QWidget* { return ActiveView(doc); };
    gHostShell.activePort = [](void* doc) -> GraphicsPort* {
        CVRKView* view = ActiveView(doc);
        return view ? &view->m_port : nullptr;
    };
    // Matches by pointer among this document's views only, so a view of another document, or a
    // child widget inside a view, gives null.
    gHostShell.viewOfWidget = [](void* doc, QWidget* widget) -> QWidget* {
        for (CVRKView* view : Doc(doc)->m_views)
            if (view == widget)
                return view;
        return nullptr;
    };
    // The widget must really be a CVRKView, such as viewOfWidget or activeView returns; the cast
    // does not check it.
    gHostShell.viewToSketch = [](QWidget* view, int32_t x, int32_t y, int32_t* sx, int32_t* sy) {
        const IntPoint p = static_cast<CVRKView*>(view)->SketchPixel(QPointF(x, y));
        *sx = p.x;
        *sy = p.y;
    };
    // The views draw the whole page on every paint, so every invalidation is whole.
    gHostShell.invalidateViews = [](void* doc, int32_t, int32_t, int32_t) { Doc(doc)->UpdateAllViews(); };
    // The dirty area is emptied only after an immediate redraw. With now at 0 it stays, so a later
    // immediate call still covers it. The answer is 1 in either case, also without a page.
    gHostShell.refreshViews = [](void* doc, int32_t now) {
        Sketch* page = Doc(doc)->CurrentPage();
        if (!page)
            return 1;
        Doc(doc)->RedrawArea(page->dirty, now != 0);
        if (now)
            RectSetEmpty(&page->dirty);
        return 1;
    };
    // Stores the active view's visible part in the page's window; without a view or a page it
    // answers false and leaves the window as it was.
    gHostShell.updateVisibleRect = [](void* doc) {
        CVRKView* view = ActiveView(doc);
        if (!view || !Doc(doc)->CurrentPage())
            return false;
        Doc(doc)->CurrentPage()->window = view->VisibleSketchRect();
        return true;
    };
    // Once no view has fading steps left, the page's traces are over.
    gHostShell.stepTraceFading = [](void* doc) {
        bool fading = false;
        // Every view is faded one step, even when an earlier one has already set fading. If two
        // views end at 0 and 2 steps left, fading is true and the page is not reset until a later
        // call brings both to 0.
        ForEachView(doc, [&fading](CVRKView* v) {
            PortFadeTraces(&v->m_port);
            v->update();
            fading = fading || v->m_port.fadeStepsLeft > 0;
        });
        if (!fading && Doc(doc)->CurrentPage())
            SkResetView(Doc(doc)->CurrentPage());
    };
    // Mode 1 releases the buffers of all views. In any other mode the view drawing on the same
    // window DC as port keeps its buffers, and a null port spares none.
    gHostShell.releaseViewBuffers = [](void* doc, Sketch*, int32_t mode, GraphicsPort* port) {
        bool freed = false;
        ForEachView(doc, [&](CVRKView* v) {
            // The release call stands left of the || on purpose: with freed first, the short
            // circuit would skip the remaining views once one had freed something.
            if (mode == 1 || !port || v->m_port.windowDc != port->windowDc)
                freed = PortReleaseBuffers(&v->m_port, mode == 1) || freed;
        });
        return freed;
    };
    gHostShell.syncActiveViewScroll = [](void* doc, bool) { SyncActiveViewScroll(doc); };
    gHostShell.recalcViewExtents = [](void* doc) { Doc(doc)->RecalcViewExtents(); };
    gHostShell.viewsLagMotion = [](void* doc, const Sketch* sketch) { return Doc(doc)->ViewsLagMotion(sketch); };
    // A document can have several child frames, so all are searched and each one showing it is
    // fitted; the core document argument is not used.
    gHostShell.fitViewsToSketch = [](void* doc, Document*) {
        for (CChildFrame* child : Children())
            if (child->m_pDocument == doc)
                child->FitToSketch();
    };
    // The two numbers are ignored, so what appears is whatever page the document holds as current
    // at the time of the call.
    gHostShell.showCurrentPage = [](void* doc, int32_t, int32_t) {
        SyncActiveViewScroll(doc);
        Doc(doc)->RecalcViewExtents();
        ForEachView(doc, [](CVRKView* v) { v->ChooseHighlight(); });
        Doc(doc)->NotifyChanged();
    };
    gHostShell.eraseTraces = [](void* doc) { ForEachView(doc, [](CVRKView* v) { PortClearTraces(&v->m_port); }); };
    RegisterCalculatorDialogs();
}
