#include "shell/main_frame.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QCursor>
#include <QDockWidget>
#include <QGuiApplication>
#include <QCloseEvent>
#include <QDir>
#include <QDropEvent>
#include <QFileInfo>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QToolBar>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QSettings>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QStyle>
#include <QTimer>

#include <algorithm>
#include <array>
#include <memory>

#include "core/base/alert.h"
#include "core/base/file_util.h"
#include "core/base/memory.h"
#include "core/base/strings.h"
#include "core/base/string_lists.h"
#include "core/model/document.h"
#include "core/model/sketch.h"
#include "core/model/undo.h"
#include "core/interaction/arrow_tool.h"
#include "core/interaction/command_host.h"
#include "core/interaction/commands.h"
#include "core/interaction/current_tool.h"
#include "core/interaction/help_topics.h"
#include "core/interaction/motion.h"
#include "core/interaction/palette.h"
#include "core/interaction/selection_analysis.h"
#include "core/interaction/status_tips.h"
#include "core/interaction/tool_menu.h"
#include "core/model/motion_platform.h"
#include "core/model/motion_state.h"
#include "core/text/text_edit.h"
#include "platform/qt/clipboard.h"
#include "platform/qt/font_table.h"
#include "platform/qt/menus.h"
#include "platform/qt/code_page.h"
#include "platform/qt/host_idle.h"
#include "platform/qt/host_registry.h"
#include "platform/qt/host_services.h"
#include "shell/app.h"
#include "shell/child_frame.h"
#include "shell/doc_commands.h"
#include "shell/message_dialog.h"
#include "shell/doc_manager.h"
#include "shell/document.h"
#include "shell/palette_bars.h"
#include "shell/print_preview.h"
#include "shell/printing.h"
#include "shell/resource_strings.h"
#include "shell/script_view_bar.h"
#include "shell/splash.h"
#include "shell/text_palette.h"
#include "shell/view.h"

// Help items carry 0xB000 + index.
static constexpr uint32_t kFrameFirstHelpId = 0xB000;
static constexpr uint32_t kFrameHelpCount = 64;
static constexpr int32_t kCommandBuckets = 16;
// The recent files carry the framework's ids from 57616.
static constexpr uint32_t kFrameFirstRecentId = 57616;
static constexpr uint32_t kFrameRecentIdCount = 16;
// The custom-tools menu's items as prompts know them: its three fixed
// commands, then its tools (and headers), from 1280.
static constexpr uint32_t kFrameFirstToolMenuId = 1280;
static constexpr uint32_t kFrameLastToolMenuId = 1379;
static constexpr uint16_t kHelpPromptEntry = 1;
// Every mode but custom-tool use (animating, paused, text editing) survives
// the opening of a menu and the program's losing the focus.
static constexpr uint32_t kModesKeptByMenus = kModeAnimating | kModePaused | kModeTextEditing;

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
    setAcceptDrops(true);
    qApp->installEventFilter(this);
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
    case kMenuIncreaseSizeId:
    case kMenuDecreaseSizeId:
        DocTextStyleCommand(static_cast<int32_t>(id));
        frame->UpdateCommandStates();
        return;
    default:
        break;
    }
    if (id >= static_cast<uint32_t>(kIdFirstFont) && id < static_cast<uint32_t>(kIdLastFont)) {
        DocFontCommand(static_cast<int32_t>(id));
        frame->UpdateCommandStates();
    } else if (id >= kFrameFirstRecentId && id < kFrameFirstRecentId + kFrameRecentIdCount) {
        frame->OnOpenRecentFile(static_cast<int>(id - kFrameFirstRecentId));
    } else if (id >= kMenuFirstColorId && id < kMenuFirstColorId + kMenuColorCount) {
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
        const uint32_t id = kFrameFirstHelpId + i;
        help->addAction(CodePageToQString(label.data()), help, [id] { MenuRunId(id); })->setData(id);
    }
}

// The skeleton the core's menus are built into; the desktop's own keys stay
// with the frame where the built accelerators leave them.
void CMainFrame::createActions()
{
    for (const char* title : {"&File", "&Edit", "&Display"}) {
        QMenu* menu = menuBar()->addMenu(tr(title));
        menu->addSeparator();
        if (!m_fileMenu)
            m_fileMenu = menu;
    }
    QMenu* help = menuBar()->addMenu(tr("&Help"));
    AddHelpItems(help);
    if (!help->isEmpty())
        help->addSeparator();
    QAction* about = help->addAction(tr("&About Planimond..."), this, [] { MenuRunId(kFrameCommandAbout); });
    about->setData(kFrameCommandAbout);
    MenuSetSkeleton(menuBar());
    MenuSetFrame(this);
    MenuSetIdHandler(RunFrameId);
    // Keys of the desktop beside the menus' own, not shown in them; one that
    // the built menus' keys claim goes to those (Shift+Ctrl+Z is Undo's Shift
    // form there, so Redo has Ctrl+Y here).
    const struct {
        QList<QKeySequence> keys;
        int32_t code;
    } desktopKeys[] = {
        {QKeySequence::keyBindings(QKeySequence::Close), CMD_CLOSE},
        {QKeySequence::keyBindings(QKeySequence::Quit), CMD_QUIT},
        {{QKeySequence(Qt::CTRL | Qt::Key_Y)}, CMD_REDO},
        {{QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)}, CMD_SAVE_AS},
    };
    for (const auto& [keys, code] : desktopKeys) {
        auto* action = new QAction(this);
        action->setShortcuts(keys);
        connect(action, &QAction::triggered, this, [code] { MenuRunCommand(code); });
        addAction(action);
    }
    // F1 outside a dialog opens the help's first page.
    auto* helpKey = new QAction(this);
    helpKey->setShortcuts(QKeySequence::keyBindings(QKeySequence::HelpContents));
    connect(helpKey, &QAction::triggered, this, [] { HelpShowTopic(kHelpTopicHome); });
    addAction(helpKey);
    ApplyMenus(nullptr, true);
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
    const auto items = static_cast<uint16_t>(PaletteLayoutSize() / static_cast<int32_t>(sizeof(PaletteItem)));
    const StatusCode status = PaletteSetLayout(m_pToolLayout, items, &old);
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

void CMainFrame::SetStatusText(const QString& text)
{
    m_statusText = text;
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (menu && OwnsMenu(menu))
        return;
    statusBar()->showMessage(text);
    statusBar()->repaint();
}

// Once the frame's last menu has closed (and has sent its empty prompt), the
// core's tip is shown again.
void CMainFrame::ShowStatusTextAgain()
{
    QTimer::singleShot(0, this, [this] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if ((!menu || !OwnsMenu(menu)) && !m_statusText.isEmpty())
            statusBar()->showMessage(m_statusText);
    });
}

QString CMainFrame::GetMessageString(uint32_t id)
{
    uint16_t slot = 0;
    if (MenuIdToSlot(id, &slot)) {
        const int32_t code = CmdRecordCode(slot);
        return code < 0 ? QString()
                        : CodePageToQString(ListString(kListStatusTexts, static_cast<uint16_t>(code)));
    }
    if (id >= kFrameFirstHelpId && id < kFrameFirstHelpId + kFrameHelpCount)
        return CodePageToQString(ListString(kListHelpFolder, kHelpPromptEntry));
    if (id >= kFrameFirstToolMenuId && id <= kFrameLastToolMenuId)
        return ResourceQString(kStrToolMenuPrompts + static_cast<int32_t>(std::min(id - kFrameFirstToolMenuId, 3u)));
    if (id >= kFrameFirstRecentId && id < kFrameFirstRecentId + kFrameRecentIdCount) {
        const QStringList files = CVrkDocManager::RecentFiles();
        const auto index = static_cast<qsizetype>(id - kFrameFirstRecentId);
        return index < files.size() ? tr("Opens %1").arg(QDir::toNativeSeparators(files[index])) : QString();
    }
    if (id == kFrameCommandAbout)
        return tr("Shows the program's version and credits");
    return {};
}

// A menu of the frame: one of its bar or its popups (the tool menu), or a
// context menu of its own while no dialog is up.
bool CMainFrame::OwnsMenu(const QMenu* menu) const
{
    if (!menu->parentWidget())
        return !QApplication::activeModalWidget();
    for (const QWidget* w = menu->parentWidget(); w; w = w->parentWidget())
        if (w == this)
            return true;
    return false;
}

// Each item's prompt becomes its status tip, by its id; the tool menu's items
// count from that menu's first id.
void CMainFrame::SetMenuPrompts(QMenu* menu) const
{
    const bool toolMenu = m_bToolMenuOpen && menu->parentWidget() == this;
    for (QAction* action : menu->actions()) {
        if (action->isSeparator() || action->menu())
            continue;
        uint32_t id = action->data().toUInt();
        if (toolMenu)
            id = kFrameFirstToolMenuId + id - kToolMenuFirstId;
        action->setStatusTip(GetMessageString(id));
    }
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
    if (geometry.isEmpty() || !restoreGeometry(geometry)) {
        // The first start: in the middle of the screen, where the splash shows.
        resize(800, 600);
        if (const QScreen* shown = screen()) {
            const QRect area = shown->availableGeometry();
            QRect place = frameGeometry();
            place.moveCenter(area.center());
            move(std::max(place.left(), area.left()), std::max(place.top(), area.top()));
        }
    }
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
    FileClearLastError();
    const StatusCode status = document->OnOpenDocument(path);
    if (document->m_document) {
        document->ReportOpenStatus(status, path);
        CVellumoxDoc* opened = AddDocument(std::move(document));
        opened->OnOpenShown();
        return opened;
    }
    const QString reason = UnopenableReason(path);
    if (reason.isEmpty()) {
        document->ReportOpenStatus(status, path);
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
    FileClearLastError();
    const StatusCode status = document->OnSaveDocument(path);
    ReportFileAlert(status, path);
    document->NotifyChanged();
    return !StatusIsFailure(status);
}

void CMainFrame::OnFileOpen()
{
    CVrkDocManager::OnFileOpen(this);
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
    // Once the last window has gone no tip is left: the status line says "Ready".
    if (!window)
        QTimer::singleShot(0, this, [this] {
            if (!Children().isEmpty())
                return;
            TipClearProvider(1);
            SetStatusText(tr("Ready"));
        });
    auto* child = window ? dynamic_cast<CChildFrame*>(window->widget()) : nullptr;
    if (child && child->m_pDocument->CurrentPage()) {
        SketchScope scope(child->m_pDocument->CurrentPage());
        const bool changed = gFrontSketch != gCurrentSketch;
        if (changed)
            ActivateSketch();
        ApplyMenus(child->m_pDocument->m_document, false);
        // The status line's tip was worked out for the sketch that was in
        // front: the arrow's tip starts again from this one's selection.
        if (changed && gToolKind >= kToolTranslate && gToolKind <= kToolDilate) {
            CmdAnalyzeSelection();
            CmdShowSelectionTip();
        }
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
        PrintWithDialog(child->m_pDocument->CurrentPage(), &child->m_pView->m_printSettings,
                        PrintPdfFile(child->m_pDocument), this);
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

// ---- Menus

void CMainFrame::ApplyMenus(Document* document, bool force)
{
    RemoveRecentFileItems();
    DocApplyMenus(document, force);
    WatchMenus();
    UpdateRecentFileItems();
}

// Connected once per menu: the bar's menus end the tools' run as they open,
// the File menu lists the recent files, the Text popup marks its font.
void CMainFrame::WatchMenus()
{
    for (QAction* top : menuBar()->actions()) {
        QMenu* menu = top->menu();
        if (!menu || menu->property("frameWatches").toBool())
            continue;
        menu->setProperty("frameWatches", true);
        connect(menu, &QMenu::aboutToShow, this, [this] { OnInitMenu(); });
        if (menu == m_fileMenu)
            connect(menu, &QMenu::aboutToShow, this, [this] { UpdateRecentFileItems(); });
    }
    QMenu* fonts = TextPopup();
    if (fonts && !fonts->property("frameWatches").toBool()) {
        fonts->setProperty("frameWatches", true);
        connect(fonts, &QMenu::aboutToShow, this, [this, fonts] { OnInitFontsMenu(fonts); });
    }
}

// The popup that holds Increase Size and the fonts; null when the menus
// have none.
QMenu* CMainFrame::TextPopup() const
{
    for (QMenu* menu : menuBar()->findChildren<QMenu*>()) {
        const QList<QAction*> items = menu->actions();
        if (!items.isEmpty() && items.front()->data().toUInt() == kMenuIncreaseSizeId)
            return menu;
    }
    return nullptr;
}

void CMainFrame::RemoveRecentFileItems()
{
    for (const QPointer<QAction>& item : m_recentItems)
        delete item.data();
    m_recentItems.clear();
}

// The recent files, numbered, and a separator, just before Quit (or at the
// File menu's end when it has no Quit).
void CMainFrame::UpdateRecentFileItems()
{
    RemoveRecentFileItems();
    const QStringList files = CVrkDocManager::RecentFiles();
    if (!m_fileMenu || files.isEmpty())
        return;
    uint16_t record = 0;
    QAction* quit = CmdFindRecord(CMD_QUIT, &record) ? MenuItemOfRecord(record) : nullptr;
    if (quit && !m_fileMenu->actions().contains(quit))
        quit = nullptr;
    auto add = [this, quit](QAction* item) {
        item->setProperty(kMenuShellItemProperty, true);
        m_fileMenu->insertAction(quit, item);
        m_recentItems.append(item);
    };
    for (qsizetype i = 0; i < files.size(); ++i) {
        const QString name = QFileInfo(files[i]).fileName().replace('&', "&&");
        auto* item = new QAction(tr("&%1 %2").arg(i + 1).arg(name), m_fileMenu);
        const uint32_t id = kFrameFirstRecentId + static_cast<uint32_t>(i);
        item->setData(id);
        connect(item, &QAction::triggered, this, [id] { MenuRunId(id); });
        add(item);
    }
    if (quit) {
        auto* separator = new QAction(m_fileMenu);
        separator->setSeparator(true);
        add(separator);
    }
}

void CMainFrame::OnOpenRecentFile(int index)
{
    const QStringList files = CVrkDocManager::RecentFiles();
    if (index < 0 || index >= files.size())
        return;
    if (!TheApp().OpenDocumentFile(files[index]))
        CVrkDocManager::RemoveRecentFile(files[index]);
}

void CMainFrame::OnInitMenu()
{
    const bool toolRun = gModeFlags & kModeCustomTool;
    MotionEndModesExcept(kModesKeptByMenus);
    if (!gFrontSketch)
        return;
    SketchScope front(gFrontSketch);
    // What the tool was showing goes from the window at once.
    if (toolRun)
        FlushSketchWindow(true);
    CmdSetShiftMode(QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier);
    CmdFlush();
    // The Text popup follows the text-style command's last state.
    uint16_t record = 0;
    int32_t text = 0, state = 0, enabled = 0;
    uint32_t argument = 0;
    QMenu* fonts = TextPopup();
    if (fonts && CmdFindRecord(CMD_TEXT_STYLE, &record) && CmdRecordState(record, &text, &state, &enabled, &argument))
        fonts->menuAction()->setEnabled(enabled != 0);
}

void CMainFrame::OnInitFontsMenu(QMenu* fonts)
{
    TextStyle style{};
    bool hasStyle = false;
    if (gFrontSketch && fonts->menuAction()->isEnabled()) {
        SketchScope front(gFrontSketch);
        hasStyle = TextEditGetStyle(&style) != 0;
    }
    const auto font = static_cast<size_t>(std::max<int16_t>(style.font, 0));
    const bool known = hasStyle && font >= 1 && font <= gFontTable.size();
    const QString current = known ? CodePageToQString(gFontTable[font - 1].faceName) : QString();
    for (QAction* item : fonts->actions()) {
        const auto id = static_cast<int32_t>(item->data().toUInt());
        if (id == kIdStyleLarger || id == kIdStyleSmaller) {
            bool checked = false;
            item->setEnabled(DocTextStyleState(id, &checked));
        } else if (id >= kIdFirstFont && id < kIdLastFont) {
            // Only the mark shows, as on the other items that take one.
            const bool mark = known && QString(item->text()).replace("&&", "&") == current;
            item->setCheckable(mark);
            item->setChecked(mark);
        }
    }
}

// ---- Leaving and coming back to the program

CVRKView* CMainFrame::ActiveView() const
{
    CVellumoxDoc* document = ActiveDocument();
    if (!document || document->m_views.empty())
        return nullptr;
    CVRKView* view = document->GetActiveView();
    return view ? view : document->m_views.front();
}

// Coming back: a move lets the view under the pointer show its feedback.
// Leaving: the tools' run ends, and a press still in progress is finished
// where the pointer is, as a release there would.
void CMainFrame::OnActivateApp(bool active)
{
    CVRKView* view = gFrontSketch ? ActiveView() : nullptr;
    const QPointF at = view ? QPointF(view->mapFromGlobal(QCursor::pos())) : QPointF();
    if (active) {
        if (!view)
            return;
        QMouseEvent move(QEvent::MouseMove, at, view->mapToGlobal(at), Qt::NoButton, QGuiApplication::mouseButtons(),
                         Qt::NoModifier);
        QApplication::sendEvent(view, &move);
        return;
    }
    MotionEndModesExcept(kModesKeptByMenus);
    bool pressed = false;
    ArrowGetState(&pressed);
    if (!pressed || !view)
        return;
    QMouseEvent release(QEvent::MouseButtonRelease, at, view->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(view, &release);
}

// ---- Keys, menus and the program's state, wherever they happen

// A navigation key pressed while the focus is in the frame but not in the
// sketch (which takes its keys itself) nor in a field or list that uses them.
bool CMainFrame::OnNavigationKey(QObject* watched, const QKeyEvent& key)
{
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget != (QApplication::focusWidget() ? QApplication::focusWidget() : this) ||
        QApplication::activeModalWidget() || QApplication::activePopupWidget())
        return false;
    // The frame's own window, or a palette floating beside it.
    const QWidget* window = widget->window();
    const bool palette = qobject_cast<const QDockWidget*>(window) || qobject_cast<const QToolBar*>(window);
    const bool ours = window == this || (window->parentWidget() == this && palette);
    if (!ours || dynamic_cast<CVRKView*>(widget) || qobject_cast<QLineEdit*>(widget) ||
        qobject_cast<QTextEdit*>(widget) || qobject_cast<QPlainTextEdit*>(widget) ||
        qobject_cast<QAbstractSpinBox*>(widget) || qobject_cast<QComboBox*>(widget) ||
        qobject_cast<QAbstractItemView*>(widget))
        return false;
    const int32_t virtualKey = NavigationVirtualKey(key.key());
    if (!virtualKey || !HandleNavigationKey(virtualKey))
        return false;
    HostIdleStep(0);
    return true;
}

// F1 over an item of an open menu of the frame closes the menus and opens
// the menus' help page.
bool CMainFrame::OnMenuHelpKey(QObject* watched, const QKeyEvent& key)
{
    auto* menu = qobject_cast<QMenu*>(watched);
    if (key.key() != Qt::Key_F1 || !menu || !OwnsMenu(menu) || !menu->activeAction())
        return false;
    QWidget* closed = nullptr;
    for (QWidget* popup = QApplication::activePopupWidget(); popup && popup != closed;
         popup = QApplication::activePopupWidget()) {
        popup->close();
        closed = popup;
    }
    HelpShowTopic(kHelpTopicMenus);
    return true;
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
        return OnMenuHelpKey(watched, *static_cast<const QKeyEvent*>(event)) ||
               OnNavigationKey(watched, *static_cast<QKeyEvent*>(event));
    case QEvent::ApplicationStateChange:
        if (watched == qApp)
            OnActivateApp(static_cast<QApplicationStateChangeEvent*>(event)->applicationState() ==
                          Qt::ApplicationActive);
        return false;
    case QEvent::Show:
        if (auto* menu = qobject_cast<QMenu*>(watched); menu && OwnsMenu(menu))
            SetMenuPrompts(menu);
        return false;
    case QEvent::Hide:
        if (auto* menu = qobject_cast<QMenu*>(watched); menu && OwnsMenu(menu))
            ShowStatusTextAgain();
        return false;
    case QEvent::StatusTip:
        // A menu that no bar opened keeps its prompts to itself: they come here.
        if (auto* menu = qobject_cast<QMenu*>(watched); menu && OwnsMenu(menu)) {
            event->accept();
            return QApplication::sendEvent(this, event);
        }
        return false;
    default:
        return false;
    }
}

// ---- Dropped files

// Files only: each opens as File > Open opens it, and one that is no
// document of the program gets the reader's alert.
static QStringList DroppedFiles(const QMimeData* data)
{
    QStringList files;
    if (!data)
        return files;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile())
            files.append(url.toLocalFile());
    return files;
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* event)
{
    if (!DroppedFiles(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void CMainFrame::dragMoveEvent(QDragMoveEvent* event)
{
    if (!DroppedFiles(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void CMainFrame::dropEvent(QDropEvent* event)
{
    const QStringList files = DroppedFiles(event->mimeData());
    if (files.isEmpty())
        return;
    event->acceptProposedAction();
    activateWindow();
    for (const QString& file : files)
        TheApp().OpenDocumentFile(file);
}
