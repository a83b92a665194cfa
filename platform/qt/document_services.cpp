// The document and view services that the core declares and its tests fake:
// open documents and their names, page switches, the views' ports, the
// scroll origin, the symbol bar and the view-extent timer. Kept apart from
// the other host services, so that a program linking the fakes never needs
// this file.
#include <QCoreApplication>
#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>

#include "core/base/clock.h"
#include "core/base/idle.h"
#include "core/base/memory.h"
#include "core/interaction/commands.h"
#include "core/model/document.h"
#include "core/model/document_host.h"
#include "core/model/host_calls.h"
#include "core/model/motion_platform.h"
#include "core/model/sketch.h"
#include "core/text/editor_platform.h"
#include "platform/qt/code_page.h"
#include "platform/qt/window_services.h"

namespace {

constexpr int32_t kViewTimerPriority = 10;
// The refresh bucket of the commands that follow what the front sketch shows.
constexpr int32_t kBucketSketchShown = 13;
constexpr int32_t kViewTimerDelayMs = 500;

// The view-extent task of a document; the task comes first, so the callback
// finds the record from it.
struct ViewTimer {
    IdleTask task;
    Deadline deadline;
    void* doc;
};

std::map<void*, ViewTimer> gViewTimers;

int32_t DocumentCount()
{
    return gHostShell.documentCount && gHostShell.document ? gHostShell.documentCount() : 0;
}

bool IsOpen(const void* doc)
{
    for (int32_t i = 0; i < DocumentCount(); ++i)
        if (gHostShell.document(i) == doc)
            return true;
    return false;
}

void* DocumentOf(const Sketch* sketch)
{
    return sketch ? sketch->viewOwner : nullptr;
}

// Keeps its place in the list until the deadline has passed; a document
// closed meanwhile is not touched.
int32_t ViewTimerTask(IdleTask* task, int32_t)
{
    auto* timer = reinterpret_cast<ViewTimer*>(task);
    if (!DeadlinePassed(timer->deadline))
        return 1;
    if (IsOpen(timer->doc) && gHostShell.recalcViewExtents)
        gHostShell.recalcViewExtents(timer->doc);
    return 0;
}

// Also the same file under another path (a link, "..").
bool IsSameFile(const QString& path, const QString& canonical)
{
    return !canonical.isEmpty() && !path.isEmpty() && QFileInfo(path).canonicalFilePath() == canonical;
}

}  // namespace

int32_t StartViewIdleTimer()
{
    void* doc = DocumentOf(gCurrentSketch);
    if (!doc)
        return 0;
    // Records of finished tasks go; a running one keeps its deadline.
    std::erase_if(gViewTimers, [](const auto& entry) { return !entry.second.task.active; });
    ViewTimer& timer = gViewTimers.try_emplace(doc, ViewTimer{.task = {}, .deadline = 0, .doc = doc}).first->second;
    if (timer.task.active)
        return 1;
    SetDeadline(&timer.deadline, kViewTimerDelayMs);
    IdleAdd(&timer.task, ViewTimerTask, kViewTimerPriority);
    return 1;
}

void ForEachOpenSketch(OpenSketchCallback callback, void* data)
{
    if (!gHostShell.coreDocument)
        return;
    for (int32_t i = 0; i < DocumentCount(); ++i) {
        Document* document = gHostShell.coreDocument(gHostShell.document(i));
        if (document && document->currentPage)
            callback(document, document->currentPage, data);
    }
}

bool IsDocumentNameFree(const char* name)
{
    if (!gHostShell.documentName)
        return true;
    const QString wanted = CodePageToQString(name ? name : "");
    const QString canonical = QFileInfo(wanted).canonicalFilePath();
    for (int32_t i = 0; i < DocumentCount(); ++i) {
        void* doc = gHostShell.document(i);
        const QString path = gHostShell.documentName(doc, true);
        if (gHostShell.documentName(doc, false).compare(wanted, Qt::CaseInsensitive) == 0 ||
            path.compare(wanted, Qt::CaseInsensitive) == 0 || IsSameFile(path, canonical))
            return false;
    }
    return true;
}

void GetDocumentTitle(const Document* document, char* buffer, int32_t length)
{
    if (!buffer || length <= 0)
        return;
    QString name;
    if (document && IsOpen(document->owner) && gHostShell.documentName)
        name = gHostShell.documentName(document->owner, false);
    if (!name.isEmpty())
        name[0] = name[0].toUpper();
    std::string title = CodePageFromQString(name);
    title.resize(std::min(title.size(), static_cast<size_t>(length - 1)));
    std::memcpy(buffer, title.c_str(), title.size() + 1);
}

char* GetDocumentPath(const Document* document, bool cutFolder)
{
    QString path;
    if (!document)
        path = QCoreApplication::applicationFilePath();
    else if (IsOpen(document->owner) && gHostShell.documentName)
        path = gHostShell.documentName(document->owner, true);
    std::string text = CodePageFromQString(path);
    if (cutFolder)
        text.erase(text.rfind('/') + 1);
    if (text.empty())
        return nullptr;
    auto* copy = static_cast<char*>(MemAlloc(text.size() + 1, 0));
    if (copy)
        std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

void HostFitViewsToSketch(Document* document)
{
    if (document && document->owner && gHostShell.fitViewsToSketch)
        gHostShell.fitViewsToSketch(document->owner, document);
}

void ShowCurrentPage(Document* document, int32_t oldIndex, int32_t newIndex)
{
    if (document && document->owner && gHostShell.showCurrentPage)
        gHostShell.showCurrentPage(document->owner, oldIndex, newIndex);
}

int32_t CheckPageChange(Document*, int32_t)
{
    return 0;
}

void RedrawAfterChange(int32_t)
{
    HostInvalidateCurrentViews();
    if (gCurrentSketch && gCurrentSketch == gFrontSketch)
        CmdMarkDirty(kBucketSketchShown);
}

void EraseDocumentTraces(void* viewOwner)
{
    for (int32_t i = 0; i < DocumentCount() && gHostShell.eraseTraces; ++i) {
        void* doc = gHostShell.document(i);
        Document* document = gHostShell.coreDocument ? gHostShell.coreDocument(doc) : nullptr;
        if (document && document->currentPage && document->currentPage->viewOwner == viewOwner)
            gHostShell.eraseTraces(doc);
    }
}

void SetSketchScrollOrigin(IntPoint origin)
{
    Sketch* sketch = gCurrentSketch;
    if (!sketch)
        return;
    sketch->window.left = origin.x;
    sketch->window.top = origin.y;
    void* doc = DocumentOf(sketch);
    if (doc && gHostShell.syncActiveViewScroll)
        gHostShell.syncActiveViewScroll(doc, true);
}

GraphicsPort* GdiGetDrawDC(Sketch* sketch, GraphicsPort* port)
{
    return port ? port : GetSketchPort(sketch ? sketch : gCurrentSketch);
}

void GdiReleaseDrawDC(Sketch*, GraphicsPort*, GraphicsPort*) {}

void GdiCursorPos(IntPoint* point)
{
    HostCursorToSketch(point);
}

int32_t HostShowSymbolBar(int32_t show)
{
    return HostShowBar(kBarSymbols, show != 0) ? 1 : 0;
}
