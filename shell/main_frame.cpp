#include "shell/main_frame.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QStyle>
#include <QTimer>

#include <algorithm>
#include <array>
#include <memory>

#include "core/base/alert.h"
#include "core/base/memory.h"
#include "core/base/strings.h"
#include "core/base/string_lists.h"
#include "core/model/document.h"
#include "core/model/sketch.h"
#include "core/model/undo.h"
#include "core/interaction/command_host.h"
#include "core/interaction/commands.h"
#include "core/interaction/help_topics.h"
#include "core/interaction/palette.h"
#include "core/interaction/selection_analysis.h"
#include "core/text/text_edit.h"
#include "platform/qt/clipboard.h"
#include "platform/qt/menus.h"
#include "platform/qt/code_page.h"
#include "platform/qt/host_idle.h"
#include "platform/qt/host_registry.h"
#include "shell/app.h"
#include "shell/child_frame.h"
#include "shell/doc_commands.h"
#include "shell/doc_manager.h"
#include "shell/document.h"
#include "shell/palette_bars.h"
#include "shell/print_preview.h"
#include "shell/printing.h"
#include "shell/script_view_bar.h"
#include "shell/splash.h"
#include "shell/text_palette.h"
#include "shell/view.h"

// Help items carry 0xB000 + index.
static constexpr uint32_t kFrameFirstHelpId = 0xB000;
static constexpr uint32_t kFrameHelpCount = 64;
static constexpr int32_t kCommandBuckets = 16;

CMainFrame::CMainFrame() : m_mdiArea(new QMdiArea(this))
{
    setCentralWidget(m_mdiArea);
    m_mdiArea->setViewMode(QMdiArea::SubWindowView);
    connect(m_mdiArea, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* w) { OnActivated(w); });
    createActions();
    createToolBars();
    createStatusBar();
    createTextPalette();
    createScriptViewBar();
    readSettings();
    m_nTimer.start(1000, this);
    setWindowTitle("Planimond");
    UpdateCommandStates();
    ShowSplash(this, false);
}

CMainFrame::~CMainFrame()
{
    // The windows and their documents go while the frame is still whole: the
    // area reports activations as they go.
    QObject::disconnect(m_mdiArea, nullptr, this, nullptr);
    qDeleteAll(m_mdiArea->subWindowList());
    m_nTimer.stop();
    PaletteItem* old = nullptr;
    PaletteSetLayout(nullptr, 0, &old);
    MemFree(m_pToolLayout);
    m_pToolbox = nullptr;
    m_motionBar = nullptr;
    MenuRemoveBuilt();
    MenuSetIdHandler(nullptr);
    MenuSetFrame(nullptr);
    MenuSetSkeleton(nullptr);
}

// The frame's ids that are no command slot: the framework commands the core
// forwards, the colour items and the help items.
static void RunFrameId(uint32_t id)
{
    CMainFrame* frame = TheApp().m_pMainWnd;
    if (!frame)
        return;
    switch (id) {
    case kFrameCommandNew:
        frame->OnFileNew();
        return;
    case kFrameCommandOpen:
        frame->OnFileOpen();
        return;
    case kFrameCommandClose:
        frame->OnFileClose();
        return;
    case kFrameCommandSave:
        frame->OnFileSave();
        return;
    case kFrameCommandSaveAs:
        frame->OnFileSaveAs();
        return;
    case kFrameCommandPrint:
        frame->OnFilePrint();
        return;
    case kFrameCommandPrintPreview:
        frame->OnFilePrintPreview();
        return;
    case kFrameCommandPrintSetup:
        PrintPageSetup(frame);
        return;
    case kFrameCommandAbout:
        ShowSplash(frame, true);
        return;
    case kMenuArcSegmentId:
        DocArcSegmentCommand();
        return;
    default:
        break;
    }
    if (id >= kMenuFirstColorId && id < kMenuFirstColorId + kMenuColorCount) {
        TextEditSetColor(static_cast<int32_t>(MenuCustomColor(static_cast<int32_t>(id - kMenuFirstColorId))),
                         CmdShiftFormsActive());
        frame->UpdateCommandStates();
    } else if (id >= kFrameFirstHelpId && id < kFrameFirstHelpId + kFrameHelpCount) {
        std::array<char, kHelpUrlSize> address{};
        GetListString(kListHelpMenu, static_cast<uint16_t>(2 * (id - kFrameFirstHelpId) + 1), address.data(),
                      address.size());
        HelpShowUrl(address.data());
    }
}

// The help items of the string list, in pairs of label and address while a
// label is not empty; "-" makes a separator, which takes an id too.
static void AddHelpItems(QMenu* help)
{
    for (uint32_t i = 0; i < kFrameHelpCount; ++i) {
        std::array<char, kHelpUrlSize> label{};
        GetListString(kListHelpMenu, static_cast<uint16_t>(2 * i), label.data(), label.size());
        if (label[0] == 0)
            return;
        if (std::string_view(label.data()) == "-") {
            help->addSeparator();
            continue;
        }
        help->addAction(CodePageToQString(label.data()), help, [i] { MenuRunId(kFrameFirstHelpId + i); });
    }
}

// The skeleton the core's menus are built into; the desktop's own close and
// quit keys stay with the frame where the built accelerators leave them.
void CMainFrame::createActions()
{
    for (const char* title : {"&File", "&Edit", "&Display"})
        menuBar()->addMenu(tr(title))->addSeparator();
    QMenu* help = menuBar()->addMenu(tr("&Help"));
    AddHelpItems(help);
    if (!help->isEmpty())
        help->addSeparator();
    help->addAction(tr("&About Planimond..."), this, [] { MenuRunId(kFrameCommandAbout); });
    MenuSetSkeleton(menuBar());
    MenuSetFrame(this);
    MenuSetIdHandler(RunFrameId);
    auto* close = new QAction(this);
    close->setShortcuts(QKeySequence::keyBindings(QKeySequence::Close));
    connect(close, &QAction::triggered, this, [] { MenuRunCommand(CMD_CLOSE); });
    addAction(close);
    auto* quit = new QAction(this);
    quit->setShortcuts(QKeySequence::keyBindings(QKeySequence::Quit));
    connect(quit, &QAction::triggered, this, [] { MenuRunCommand(CMD_QUIT); });
    addAction(quit);
    DocApplyMenus(nullptr, true);
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, [] { ClipUpdatePasteState(); });
    ClipUpdatePasteState();
}

// The toolbox on the left, the palettes floating and hidden, and the core's
// default tool palette behind the toolbox.
void CMainFrame::createToolBars()
{
    m_pToolbox = new CToolboxBar(this);
    addToolBar(Qt::LeftToolBarArea, m_pToolbox);
    m_pToolbox->onCommand = [this](int32_t id) { DocToolboxCommand(*this, id); };
    m_pToolHold = new CToolboxHold(*this, *m_pToolbox);
    InstallToolboxStepping(*this);

    m_motionBar = new CMotionControllerBar;
    m_motionDock = MakePaletteDock(this, m_motionBar, tr("Motion Controller"), "motionController",
                                   Qt::TopDockWidgetArea | Qt::BottomDockWidgetArea);
    m_notationPalette = new CNotationPalette;
    m_notationPalette->onCommand = NotationCommand;
    m_notationDock =
        MakePaletteDock(this, m_notationPalette, tr("Symbolic Notation"), "notationPalette", Qt::AllDockWidgetAreas);
    for (QDockWidget* dock : {m_motionDock, m_notationDock}) {
        addDockWidget(Qt::BottomDockWidgetArea, dock);
        dock->setFloating(true);
        dock->adjustSize();
        dock->hide();
    }

    m_pToolLayout = PaletteCopyDefaultLayout();
    PaletteItem* old = nullptr;
    const StatusCode status = PaletteSetLayout(m_pToolLayout, kPaletteDefaultItems, &old);
    MemFree(old);
    if (status == kPaletteNothingAvailable || status == kStatusMalformed)
        QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    m_toolbox = {};
    m_pToolbox->ShowPositions(m_toolbox);
}

QWidget* CMainFrame::Bar(int32_t which) const
{
    switch (which) {
    case kBarToolbox:
        return m_pToolbox;
    case kBarMotionController:
        return m_motionDock;
    case kBarSymbols:
        return m_notationDock;
    case kBarTextPalette:
        return m_textPalette;
    case kBarScriptView:
        return m_scriptViewBar;
    default:
        return nullptr;
    }
}

void CMainFrame::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_nTimer.timerId()) {
        QMainWindow::timerEvent(event);
        return;
    }
    const bool suspended = QGuiApplication::applicationState() == Qt::ApplicationSuspended;
    if (!suspended)
        m_screenSaverHold.reset();
    else if (!m_screenSaverHold)
        m_screenSaverHold = std::make_unique<HostIdleHold>();
}

void CMainFrame::createStatusBar()
{
    statusBar()->showMessage(tr("Ready"));
}

// Once the mouse has left the menus' items, the status bar says "Ready" again.
bool CMainFrame::event(QEvent* event)
{
    if (event->type() == QEvent::StatusTip && static_cast<QStatusTipEvent*>(event)->tip().isEmpty()) {
        statusBar()->showMessage(tr("Ready"));
        return true;
    }
    return QMainWindow::event(event);
}

// Docked below the sketch windows, hidden until asked for.
void CMainFrame::createTextPalette()
{
    m_textPalette = new CTextPalette(this);
    addToolBar(Qt::BottomToolBarArea, m_textPalette);
    m_textPalette->hide();
}

// Floating near the top right of the main window, hidden until asked for.
void CMainFrame::createScriptViewBar()
{
    m_scriptViewBar = new CScriptViewBar(this);
    addDockWidget(Qt::RightDockWidgetArea, m_scriptViewBar);
    m_scriptViewBar->setFloating(true);
    m_scriptViewBar->hide();
}

void CMainFrame::readSettings()
{
    const QSettings settings;
    const QByteArray geometry = settings.value("geometry").toByteArray();
    if (geometry.isEmpty() || !restoreGeometry(geometry))
        resize(800, 600);
    // The motion controller starts near the frame's bottom-left corner.
    m_motionDock->move(x() + 43, y() + height() - 45 - m_motionDock->height());
    restoreState(settings.value("windowState").toByteArray());
}

void CMainFrame::writeSettings() const
{
    QSettings settings;
    settings.setValue("geometry", saveGeometry());
    settings.setValue("windowState", saveState());
}

QList<CChildFrame*> CMainFrame::Children() const
{
    QList<CChildFrame*> children;
    for (QMdiSubWindow* w : m_mdiArea->subWindowList())
        if (auto* child = dynamic_cast<CChildFrame*>(w->widget()))
            children.append(child);
    return children;
}

CChildFrame* CMainFrame::ActiveChild() const
{
    // The current window stays current while a dialog has the focus.
    QMdiSubWindow* w = m_mdiArea->currentSubWindow();
    if (!w && !m_mdiArea->subWindowList().isEmpty())
        w = m_mdiArea->subWindowList().back();
    return w ? dynamic_cast<CChildFrame*>(w->widget()) : nullptr;
}

CVellumoxDoc* CMainFrame::ActiveDocument() const
{
    CChildFrame* child = ActiveChild();
    return child ? child->m_pDocument : nullptr;
}

CVellumoxDoc* CMainFrame::AddDocument(std::unique_ptr<CVellumoxDoc> owned)
{
    CVellumoxDoc* document = owned.get();
    auto* child = new CChildFrame(std::move(owned), nullptr);
    child->m_canClose = [this](CVellumoxDoc* d) { return SaveModified(d); };
    document->m_onChanged = [this, child] {
        child->UpdatePageTabs();
        child->setWindowTitle(child->FrameTitle());
        child->setWindowModified(child->m_pDocument->IsModified());
        UpdateCommandStates();
    };
    QMdiSubWindow* window = m_mdiArea->addSubWindow(child);
    // The window menu's own Close would make the frame's close keys ambiguous.
    for (QAction* action : window->systemMenu()->actions())
        action->setShortcuts({});
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->resize(640, 480);
    window->show();
    CascadeNewWindow(window);
    m_mdiArea->setActiveSubWindow(window);
    // Keys go to the new window, also when the frame gets them back from a dialog.
    child->m_pView->setFocus();
    document->NotifyChanged();
    return document;
}

// A new window goes one title bar down and right of the corner for each
// window before it, and starts again at the corner where it would pass the
// area's edge.
void CMainFrame::CascadeNewWindow(QMdiSubWindow* window) const
{
    if (window->isMaximized())
        return;
    const int step = std::max(1, window->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window));
    const qsizetype before = m_mdiArea->subWindowList().size() - 1;
    qsizetype places = before + 1;
    if (m_mdiArea->isVisible()) {
        const QSize room = m_mdiArea->viewport()->size() - window->size();
        places = std::clamp<qsizetype>(1 + std::min(room.width(), room.height()) / step, 1, places);
    }
    const int offset = static_cast<int>(before % places) * step;
    window->move(offset, offset);
}

// The windows' modified marks follow their documents, which commands,
// dialogs and keys change without telling the frame.
void CMainFrame::RefreshModifiedMarks() const
{
    for (CChildFrame* child : Children()) {
        const bool modified = child->m_pDocument->IsModified();
        if (child->isWindowModified() != modified)
            child->setWindowModified(modified);
    }
}

CVellumoxDoc* CMainFrame::OnFileNew()
{
    auto document = std::make_unique<CVellumoxDoc>();
    const StatusCode status = document->OnNewDocument();
    if (status != kStatusOk) {
        ReportAlert(status, 1);
        return nullptr;
    }
    return AddDocument(std::move(document));
}

// Why the file cannot be opened at all (missing, a folder, not readable);
// empty when it can.
static QString UnopenableReason(const QString& path)
{
    if (QFileInfo(path).isDir())
        return CMainFrame::tr("it is a folder");
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString() : file.errorString();
}

CVellumoxDoc* CMainFrame::OpenDocument(const QString& path)
{
    auto document = std::make_unique<CVellumoxDoc>();
    const StatusCode status = document->OnOpenDocument(path);
    if (document->m_document) {
        document->ReportOpenStatus(status);
        CVellumoxDoc* opened = AddDocument(std::move(document));
        opened->OnOpenShown();
        return opened;
    }
    const QString reason = UnopenableReason(path);
    if (reason.isEmpty()) {
        document->ReportOpenStatus(status);
        return nullptr;
    }
    TheApp().DoMessageBox({.caption = "Planimond",
                           .text = tr("The document \"%1\" cannot be opened: %2.")
                                       .arg(QDir::toNativeSeparators(path), reason),
                           .icon = QMessageBox::Warning,
                           .buttons = QMessageBox::Ok});
    return nullptr;
}

bool CMainFrame::SaveDocument(CVellumoxDoc* document, const QString& path)
{
    const StatusCode status = document->OnSaveDocument(path);
    ReportAlert(status, 1);
    document->NotifyChanged();
    return !StatusIsFailure(status);
}

void CMainFrame::OnFileOpen()
{
    QString path;
    if (CVrkDocManager::DoPromptFileName(this, true, &path))
        OpenDocument(path);
}

void CMainFrame::OnFileSave()
{
    CVellumoxDoc* document = ActiveDocument();
    if (!document)
        return;
    if (document->GetPathName().isEmpty() || !document->HasWritableFile())
        OnFileSaveAs();
    else
        SaveDocument(document, document->GetPathName());
}

void CMainFrame::OnFileSaveAs()
{
    CVellumoxDoc* document = ActiveDocument();
    QString path = document ? document->ProposedSaveName() : QString();
    if (document && CVrkDocManager::DoPromptFileName(this, false, &path))
        SaveDocument(document, path);
}

bool CMainFrame::SaveModified(CVellumoxDoc* document)
{
    if (!document->IsModified())
        return true;
    const ShellMessage question = {.caption = "Planimond",
                                   .text = tr("Save changes to %1?").arg(document->GetTitle()),
                                   .icon = QMessageBox::Warning,
                                   .buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel};
    switch (TheApp().DoMessageBox(question)) {
    case QMessageBox::Yes: {
        QString path = document->ProposedSaveName();
        if ((document->GetPathName().isEmpty() || !document->HasWritableFile()) &&
            !CVrkDocManager::DoPromptFileName(this, false, &path))
            return false;
        return SaveDocument(document, path);
    }
    case QMessageBox::No:
        return true;
    default:
        return false;
    }
}

void CMainFrame::OnFileClose()
{
    if (CChildFrame* child = ActiveChild())
        child->parentWidget()->close();
}

void CMainFrame::closeEvent(QCloseEvent* event)
{
    // The close box asks nothing itself: it runs Quit, whose request then
    // closes the frame (and has the preferences saved at shut-down).
    if (event->spontaneous()) {
        event->ignore();
        QTimer::singleShot(0, this, [] { MenuRunCommand(CMD_QUIT); });
        return;
    }
    // Every modified document is asked about before any window closes, so
    // a Cancel at the last question still leaves them all open.
    const QList<CChildFrame*> children = Children();
    for (CChildFrame* child : children) {
        if (!SaveModified(child->m_pDocument)) {
            event->ignore();
            return;
        }
    }
    for (CChildFrame* child : children) {
        child->m_canClose = nullptr;
        child->parentWidget()->close();
    }
    writeSettings();
    event->accept();
}

void CMainFrame::OnActivated(QMdiSubWindow* window)
{
    auto* child = window ? dynamic_cast<CChildFrame*>(window->widget()) : nullptr;
    if (child && child->m_pDocument->CurrentPage()) {
        SketchScope scope(child->m_pDocument->CurrentPage());
        if (gFrontSketch != gCurrentSketch)
            ActivateSketch();
        DocApplyMenus(child->m_pDocument->m_document, false);
    }
    UpdateCommandStates();
}

void CMainFrame::RunUndo(bool redo)
{
    CVellumoxDoc* document = ActiveDocument();
    if (!document || !document->CurrentPage())
        return;
    // A drag still under way is a step of its own, which undo then takes back.
    // (Its step discards what was undone: a redo then finds nothing to do.)
    for (CVRKView* view : document->m_views)
        view->EndDrag();
    {
        SketchScope scope(document->CurrentPage());
        if (!UndoStepToReplay(!redo))
            return;
        ReportAlert(UndoRun(redo ? uint32_t{kUndoRunRedo} : 0u), 1);
    }
    document->UpdateAllViews();
    document->NotifyChanged();
}

void CMainFrame::OnEditUndo()
{
    RunUndo(false);
}

void CMainFrame::OnEditRedo()
{
    RunUndo(true);
}

void CMainFrame::OnFilePrint()
{
    if (CChildFrame* child = ActiveChild())
        PrintWithDialog(child->m_pDocument->CurrentPage(), &child->m_pView->m_printSettings, this);
}

void CMainFrame::OnFilePrintPreview()
{
    if (CChildFrame* child = ActiveChild())
        OpenPrintPreview(child->m_pView, this);
}

// Every item of the built menus gets its text and state for the active page.
void CMainFrame::UpdateCommandStates()
{
    CVellumoxDoc* document = ActiveDocument();
    Sketch* page = document ? document->CurrentPage() : nullptr;
    SketchScope scope(page);
    for (int32_t bucket = 0; bucket < kCommandBuckets; ++bucket)
        CmdMarkDirty(bucket);
    CmdFlush();
    if (m_textPalette)
        m_textPalette->Refresh();
    if (m_scriptViewBar)
        m_scriptViewBar->Refresh();
}
