/*
 * Ties a core document to its file, its title and its views. Creating and opening build the new
 * core document completely before the old one is freed, so a failure leaves the old one in place.
 * A save goes to the document format, the second format or a web page, and only the first of these
 * gives the document its path. The views share one extent and one paint stamp, which tells whether
 * the picture has fallen behind the motion of the current page.
 */
#include "shell/document.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <utility>
#include <string>

#include "core/base/memory.h"
#include "core/base/rect.h"
#include "core/base/stream.h"
#include "core/files/document_file.h"
#include "core/files/html_export.h"
#include "core/files/links.h"
#include "core/files/old_document.h"
#include "core/interaction/buttons.h"
#include "core/model/document.h"
#include "core/model/document_host.h"
#include "core/model/sketch.h"
#include "core/base/alert.h"
#include "core/base/file_util.h"
#include "platform/qt/code_page.h"
#include "shell/app.h"
#include "shell/child_frame.h"
#include "shell/doc_manager.h"
#include "shell/message_dialog.h"
#include "shell/view.h"

CVellumoxDoc::CVellumoxDoc() = default;

CVellumoxDoc::~CVellumoxDoc()
{
    // The core document belongs to this object, which frees it here and whenever another takes its
    // place.
    FreeDocument(m_document);
}

// Needed after a read, to make this object the view owner of every page; OnNewDocument passes it
// along when it adds its page.
void CVellumoxDoc::AttachPages()
{
    for (int32_t i = 0; i < DocPageCount(m_document); ++i)
        GetPage(m_document, i)->viewOwner = this;
}

StatusCode CVellumoxDoc::OnNewDocument()
{
    Document* document = nullptr;
    StatusCode status = NewDocument(&document, this);
    Sketch* page = nullptr;
    if (status == kStatusOk)
        status = AddDocumentItem(document, &page, kDocSlotPages, this);
    if (status != kStatusOk) {
        FreeDocument(document);
        return status;
    }
    // The title is made only once nothing can fail any more; the old document goes after that.
    std::array<char, 64> name{};
    MakeUntitledName(name.data(), static_cast<int32_t>(name.size()));
    m_untitled = QString::fromLatin1(name.data());
    FreeDocument(m_document);
    m_document = document;
    m_path.clear();
    return kStatusOk;
}

// Notice: another document is already open with this title.
static constexpr StatusCode kStatusAlreadyOpen = 6;
static constexpr StatusCode kStatusOldScript = 38;

// A read that failed on a file not named as a document says what it is: an
// old script (38) or not a document at all (33).
static StatusCode RefineReadFailure(const QString& path, StatusCode status)
{
    static constexpr std::array<const char*, 4> kDocumentSuffixes = {"vk4", "vrk", "vkx", "vkt"};
    const QString suffix = QFileInfo(path).suffix().toLower();
    // Decided by the name alone, whatever the reader reported.
    if (suffix == "vks")
        return kStatusOldScript;
    // A file named as a document keeps the reader's own status, which says more. The suffix was
    // lowered above, so "PLAN.VRK" counts too.
    for (const char* known : kDocumentSuffixes)
        if (suffix == known)
            return status;
    return kStatusNotADocument;
}

// A missing file is not read-only, so a save under a new name passes. A file without any write
// permission bit counts as read-only even if the system would let this user write to it.
bool IsFileReadOnly(const QString& path)
{
    const QFileInfo info(path);
    constexpr QFile::Permissions kWrite = QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther;
    return info.exists() && (!info.isWritable() || !(info.permissions() & kWrite));
}

// The file a save writes: the target of a symbolic link (the link stays), else
// the path itself.
static QString SaveTarget(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isSymLink())
        return path;
    // Empty when the link points to a file that does not exist; the link's own target is then
    // used, so the save creates that file.
    const QString resolved = info.canonicalFilePath();
    return resolved.isEmpty() ? info.symLinkTarget() : resolved;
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
    // The notice is copied and its memory released here; the copy waits for ShowOpenNotice.
    m_openNotice = notice ? CodePageToQString(notice) : QString();
    MemFree(notice);
    // Without a document the caller must get a failure, so a status that is none becomes
    // kStatusMalformed.
    if (!document)
        return RefineReadFailure(path, StatusIsFailure(status) ? status : kStatusMalformed);
    if (!document->currentPage) {
        FreeDocument(document);
        return kStatusNoSketches;
    }
    FreeDocument(m_document);
    m_document = document;
    AttachPages();
    const QString absolute = QFileInfo(path).absoluteFilePath();
    // The reader may already ask for a copy; a name that is taken has the same effect, and the
    // notice about it does not replace a worse status.
    if (!asCopy && !IsDocumentNameFree(CodePageFromQString(absolute).c_str())) {
        asCopy = 1;
        StatusKeepWorse(&status, kStatusAlreadyOpen);
    }
    m_bSecondFormat = QFileInfo(path).suffix().compare("vk4", Qt::CaseInsensitive) == 0;
    if (!asCopy) {
        m_path = absolute;
        m_bHasWritableFile = !IsFileReadOnly(path);
        return status;
    }
    // Kept only under a new name: untitled, named "<file> copy".
    std::array<char, 256> name{};
    const std::string base = CodePageFromQString(QFileInfo(path).completeBaseName());
    // At most 255 bytes are copied into the zeroed array, so the name stays terminated. "a.b.vrk"
    // gives "a.b", as only the last suffix is dropped.
    base.copy(name.data(), name.size() - 1);
    MakeCopyName(name.data(), static_cast<int32_t>(name.size()));
    m_untitled = CodePageToQString(name.data());
    m_path.clear();
    // No file holds the copy under its new name yet.
    SetDocumentModified(m_document, 1);
    return status;
}

void CVellumoxDoc::ShowOpenNotice()
{
    if (m_openNotice.isEmpty())
        return;
    // Emptied before the box opens, so the notice appears once even if this is called again while
    // the box is up.
    const QString text = std::exchange(m_openNotice, QString());
    TheApp().DoMessageBox(
        {.caption = "Planimond", .text = text, .icon = QMessageBox::Warning, .buttons = QMessageBox::Ok});
}

// A notice takes the place of the general alert. With a document open it is left for OnOpenShown;
// without one it is shown now.
void CVellumoxDoc::ReportOpenStatus(StatusCode status, const QString& path)
{
    if (m_openNotice.isEmpty())
        ReportFileAlert(status, path);
    else if (!m_document)
        ShowOpenNotice();
}

// The notice comes last, because its box waits for the user and the page should be set up by then.
void CVellumoxDoc::OnOpenShown()
{
    for (CVRKView* view : m_views)
        view->ChooseHighlight();
    if (Sketch* page = CurrentPage()) {
        SketchScope scope(page);
        ButtonPerformSelected();
    }
    NotifyChanged();
    ShowOpenNotice();
}

// The web page's statuses when the applet is not in the page's folder.
static constexpr StatusCode kStatusHtmlCompleteNoApplet = 15;
static constexpr StatusCode kStatusHtmlPartialNoApplet = 16;

// Writes the current page as a web page through a temporary beside target and
// puts it in place; the document itself is neither renamed nor marked saved.
static StatusCode WriteWebPage(const QString& target, Sketch* page)
{
    const std::string local = QFile::encodeName(target).toStdString();
    std::array<char, 4096> tempPath{};
    StreamHandle stream = 0;
    StatusCode status = StreamCreateTempFile(local.c_str(), tempPath, &stream);
    if (status != kStatusOk)
        return status;
    {
        SketchScope scope(page);
        const std::string name = CodePageFromQString(QFileInfo(target).fileName());
        status = HtmlExportSketch(stream, 0, name.c_str());
    }
    const StatusCode closed = StreamClose(stream, nullptr);
    // kStatusClosedHolding is no error here and must not displace the export's own status.
    StatusKeepWorse(&status, closed == kStatusClosedHolding ? kStatusOk : closed);
    // The target is touched only after both the export and the close went well. If the replacement
    // itself fails, the test below still removes the temporary.
    if (!StatusIsFailure(status))
        StatusKeepWorse(&status, ReplaceFileKeepingAttributes(local.c_str(), tempPath.data()));
    if (StatusIsFailure(status))
        StreamDeleteFile(tempPath.data());
    return status;
}

// After a web page was written: without the applet beside it the page cannot
// be previewed (15, 16); with it the user may look at it at once.
static StatusCode OfferWebPreview(const QString& target, StatusCode status)
{
    if (status != kStatusHtmlComplete && status != kStatusHtmlPartial)
        return status;
    const bool applet = QFileInfo::exists(QFileInfo(target).dir().filePath("cvn/cvn4.jar"));
    if (!applet)
        return status == kStatusHtmlComplete ? kStatusHtmlCompleteNoApplet : kStatusHtmlPartialNoApplet;
    if (AskAlert(status, false, 1) && !OpenWithShell(CodePageFromQString(target).c_str()))
        ReportAlert(kStatusUrlNotOpened, 1);
    // The user has already been asked and told of any failure, so nothing is left for the caller
    // to report.
    return kStatusOk;
}

StatusCode CVellumoxDoc::OnSaveDocument(const QString& path)
{
    // The chosen format holds for one save, even one that fails; the next is a plain document save
    // unless a format is set again.
    const SaveFormat format = std::exchange(m_saveFormat, SaveFormat::kDocument);
    const QString target = SaveTarget(path);
    if (IsFileReadOnly(target))
        return kStatusLocked;
    if (format == SaveFormat::kWebPage)
        return OfferWebPreview(target, WriteWebPage(target, CurrentPage()));
    const bool second = format == SaveFormat::kSecondFormat;
    const StatusCode status = DocFileSave(QFile::encodeName(target).constData(), m_document, second);
    // A save in the second format leaves the path, the flags and the recent files as they were.
    if (StatusIsFailure(status) || second)
        return status;
    // Takes the path as given, not the link's target, so the document keeps the name the user
    // knows.
    m_path = QFileInfo(path).absoluteFilePath();
    m_bHasWritableFile = true;
    m_bSecondFormat = false;
    CVrkDocManager::AddRecentFile(m_path);
    return status;
}

QString CVellumoxDoc::ProposedSaveName() const
{
    if (!m_path.isEmpty())
        return m_path;
    const QString title = GetTitle();
    qsizetype cut = 0;
    // Cuts the title at the first space or other listed character: "plan copy" is proposed as
    // "plan.vrk".
    while (cut < title.size() && !QStringView(u" #%;/\\").contains(title[cut]))
        ++cut;
    return title.left(cut) + ".vrk";
}

// A named page shows its name. An unnamed one shows its number, but only among several pages: the
// second gives " - 2".
QString CVellumoxDoc::PageTitleSuffix() const
{
    const Sketch* page = CurrentPage();
    if (!page)
        return {};
    if (page->name && *page->name)
        return " - " + CodePageToQString(page->name);
    if (DocPageCount(m_document) < 2)
        return {};
    return " - " + QString::number(CurrentPageIndex(m_document) + 1);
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
    // Notes which tick the views are about to show; ViewsLagMotion compares against it.
    if (const Sketch* page = CurrentPage())
        m_paintTickStamp = page->motion.state.tickCount;
    for (CVRKView* view : m_views)
        view->update();
}

void CVellumoxDoc::RedrawArea(const IntRect& area, bool now)
{
    const Sketch* page = CurrentPage();
    // The marks drawn around objects reach past their bounds.
    static constexpr int kMarkReach = 7;
    IntRect grown = area;
    // The negative inset enlarges the area by 7 on each side, for the overlap test only; the view
    // is given the original area.
    RectInset(&grown, -kMarkReach, -kMarkReach);
    for (CVRKView* view : m_views) {
        if (!RectsOverlap(grown, view->VisibleSketchRect()))
            continue;
        view->FlushUpdate(area, now);
        if (page)
            m_paintTickStamp = page->motion.state.tickCount;
    }
}

bool CVellumoxDoc::ViewsLagMotion(const Sketch* page) const
{
    // The views show the current page only, so another page cannot lag.
    return page == CurrentPage() && m_paintTickStamp < page->motion.state.tickCount;
}

CVRKView* CVellumoxDoc::GetActiveView() const
{
    // The remembered view counts only while it is still in the list. The pointer is just compared,
    // so it may belong to a view that has gone.
    if (std::ranges::find(m_views, m_pActiveView) != m_views.end())
        return m_pActiveView;
    return m_views.empty() ? nullptr : m_views.front();
}

void CVellumoxDoc::SetActiveView(CVRKView* view)
{
    m_pActiveView = view;
}

void CVellumoxDoc::RecalcViewExtents()
{
    Sketch* page = CurrentPage();
    if (m_views.empty() || !page)
        return;
    {
        // The scope makes this page the one being measured and ends before the views are adjusted.
        SketchScope scope(page);
        SkComputePageRect(false);
    }
    FollowPageRect();
}

void CVellumoxDoc::FollowPageRect()
{
    const Sketch* page = CurrentPage();
    if (m_views.empty() || !page)
        return;
    const CVRKView* first = m_views.front();
    const IntRect& r = page->pageRect;
    // left > right marks an empty page rectangle, and the extent is then the first view's size.
    // Otherwise 5 is added on each side: 0 to 100 becomes -5 to 105.
    if (r.left > r.right)
        m_extent = {0, 0, first->width(), first->height()};
    else
        m_extent = {r.left - 5, r.top - 5, r.right + 5, r.bottom + 5};
    for (CVRKView* view : m_views)
        UpdateViewScrolling(view);
}

void CVellumoxDoc::NotifyChanged() const
{
    if (m_onChanged)
        m_onChanged();
}
