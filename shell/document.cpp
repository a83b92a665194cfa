#include "shell/document.h"

#include <QFileInfo>

#include <array>
#include <string>

#include "core/base/memory.h"
#include "core/base/stream.h"
#include "core/files/document_file.h"
#include "core/model/document.h"
#include "core/model/sketch.h"
#include "platform/qt/code_page.h"
#include "shell/view.h"

template <typename Visit>
static void ForEachView(void* owner, Visit visit)
{
    for (CVRKView* view : static_cast<CVellumoxDoc::Owner*>(owner)->doc->m_views)
        visit(view);
}

static constexpr ViewOwnerMethods kViewOwnerMethods = {
    .refreshViews = [](void* owner, Sketch*, bool) { ForEachView(owner, [](CVRKView* v) { v->update(); }); },
    .storeViewRect =
        [](void* owner, Sketch* sketch) {
            bool stored = false;
            ForEachView(owner, [&](CVRKView* v) {
                if (!stored)
                    sketch->window = v->VisibleSketchRect();
                stored = true;
            });
            return stored;
        },
    .stepTraceFading =
        [](void* owner) {
            ForEachView(owner, [](CVRKView* v) {
                PortFadeTraces(&v->m_port);
                v->update();
            });
        },
    .forEachPort = [](void* owner, void (*visit)(GraphicsPort* port, void* data),
                      void* data) { ForEachView(owner, [&](CVRKView* v) { visit(&v->m_port, data); }); },
    .currentPort =
        [](void* owner) -> GraphicsPort* {
            GraphicsPort* first = nullptr;
            ForEachView(owner, [&](CVRKView* v) { first = first ? first : &v->m_port; });
            return first;
        },
    .invalidateViews = [](void* owner) { ForEachView(owner, [](CVRKView* v) { v->update(); }); },
};

CVellumoxDoc::CVellumoxDoc() : m_viewOwner{.owner = {.methods = &kViewOwnerMethods}, .doc = this} {}

CVellumoxDoc::~CVellumoxDoc()
{
    FreeDocument(m_document);
}

void CVellumoxDoc::AttachPages()
{
    for (int32_t i = 0; i < DocPageCount(m_document); ++i)
        GetPage(m_document, i)->viewOwner = &m_viewOwner;
}

StatusCode CVellumoxDoc::OnNewDocument()
{
    Document* document = nullptr;
    StatusCode status = NewDocument(&document, this);
    Sketch* page = nullptr;
    if (status == kStatusOk)
        status = AddDocumentItem(document, &page, kDocSlotPages, &m_viewOwner);
    if (status != kStatusOk) {
        FreeDocument(document);
        return status;
    }
    std::array<char, 64> name{};
    MakeUntitledName(name.data(), static_cast<int32_t>(name.size()));
    m_untitled = QString::fromLatin1(name.data());
    FreeDocument(m_document);
    m_document = document;
    m_path.clear();
    return kStatusOk;
}

StatusCode CVellumoxDoc::OnOpenDocument(const QString& path)
{
    const QByteArray local = QFile::encodeName(path);
    StreamHandle stream = 0;
    StatusCode status = StreamOpenFileRead(local.constData(), &stream);
    if (status != kStatusOk)
        return status;
    Document* document = nullptr;
    int32_t asCopy = 0;
    char* notice = nullptr;
    status = DocFileRead(stream, &document, &asCopy, this, &notice, false);
    StreamClose(stream, nullptr);
    MemFree(notice);
    if (!document)
        return StatusIsFailure(status) ? status : kStatusMalformed;
    FreeDocument(m_document);
    m_document = document;
    AttachPages();
    if (!asCopy) {
        m_path = QFileInfo(path).absoluteFilePath();
        return status;
    }
    // Kept only under a new name: untitled, named "<file> copy".
    std::array<char, 256> name{};
    const std::string base = CodePageFromQString(QFileInfo(path).completeBaseName());
    base.copy(name.data(), name.size() - 1);
    MakeCopyName(name.data(), static_cast<int32_t>(name.size()));
    m_untitled = CodePageToQString(name.data());
    m_path.clear();
    SetDocumentModified(m_document, 1);
    return status;
}

StatusCode CVellumoxDoc::OnSaveDocument(const QString& path)
{
    const QByteArray local = QFile::encodeName(path);
    const StatusCode status = DocFileSave(local.constData(), m_document, false);
    if (!StatusIsFailure(status))
        m_path = QFileInfo(path).absoluteFilePath();
    return status;
}

bool CVellumoxDoc::IsModified() const
{
    return m_document && DocumentNeedsSave(m_document);
}

QString CVellumoxDoc::GetTitle() const
{
    return m_path.isEmpty() ? m_untitled : QFileInfo(m_path).fileName();
}

Sketch* CVellumoxDoc::CurrentPage() const
{
    return m_document ? m_document->currentPage : nullptr;
}

void CVellumoxDoc::UpdateAllViews()
{
    for (CVRKView* view : m_views)
        view->update();
}

void CVellumoxDoc::NotifyChanged() const
{
    if (m_onChanged)
        m_onChanged();
}
