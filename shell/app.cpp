/*
 * Runs the program from its arguments to its shutdown. ParseCommandLine sorts the arguments into
 * options and files; InitInstance takes that result, has StartCore bring up fonts, core and
 * platform layer, then makes the frame, registers the host services and opens the documents. From
 * then on a hook on the event loop watches for the core's quit request and hands it to
 * HandleQuitRequest. ExitInstance undoes the start in reverse and also cleans up after a start
 * that stopped halfway, for which m_bCoreUp records how far it came.
 */
#include "shell/app.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QTimer>

#include <algorithm>
#include <array>

#include "core/base/version.h"
#include "core/data/startup.h"
#include "platform/qt/font_table.h"
#include "platform/qt/host_idle.h"
#include "platform/qt/host_registry.h"
#include "platform/qt/platform_init.h"
#include "platform/qt/tool_folder.h"
#include "shell/child_frame.h"
#include "shell/doc_manager.h"
#include "shell/document.h"
#include "shell/main_frame.h"
#include "shell/progress_dialog.h"
#include "shell/shell_host.h"
#include "shell/splash.h"

// Works on one argument at a time, with lastOption remembering an option that may still get a
// value. "-pref a b" stores a under "pref" and makes b a file. "-ma a" stores a under "ma" and
// still opens a as a file, since only "t" and "pref" use their argument up.
void CAppCommandLineInfo::ParseParam(const std::string& text, bool flag)
{
    if (flag) {
        options[text] = "TRUE";
        lastOption = text;
        const QString name = QString::fromStdString(text);
        if (name.compare("Embedding", Qt::CaseInsensitive) == 0 || name.compare("Automation", Qt::CaseInsensitive) == 0)
            showSplash = false;
        return;
    }
    if (lastOption.empty()) {
        files.push_back(text);
        return;
    }
    options[lastOption] = text;
    const bool consumed = lastOption == "t" || lastOption == "pref";
    // Cleared after one value, so that the next plain argument counts as a file only.
    lastOption.clear();
    if (!consumed)
        files.push_back(text);
}

bool CAppCommandLineInfo::GetOption(const std::string& name, std::string* value) const
{
    const auto found = options.find(name);
    if (found == options.end())
        return false;
    // A null value pointer asks only whether the option was given, as for "ma" and "md".
    if (value)
        *value = found->second;
    return true;
}

// A hyphen word is an option; a slash word only when it names no existing
// path and is one of the options' names (case-sensitive), else it is an
// absolute path, whether or not the file exists.
static bool IsFlag(const QString& argument)
{
    static constexpr std::array<const char*, 4> kSlashOptions = {"ma", "md", "t", "pref"};
    // A lone hyphen or slash has no name after it and counts as a plain argument.
    if (argument.size() < 2)
        return false;
    if (argument.startsWith('-'))
        return true;
    // The file system is asked before the names, so an existing "/t" is opened as a path and not
    // read as an option.
    if (!argument.startsWith('/') || QFileInfo::exists(argument))
        return false;
    const QString name = argument.mid(1);
    return std::any_of(kSlashOptions.begin(), kSlashOptions.end(), [&](const char* option) { return name == option; });
}

CAppCommandLineInfo ParseCommandLine(const QStringList& arguments)
{
    CAppCommandLineInfo info;
    // Argument 0 is the program itself.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        // Caught before IsFlag, which would turn these words into options because of their hyphen.
        // A pending option is left alone, so "-pref --help file" still gives file to "pref".
        if (argument == "--help" || argument == "-h") {
            info.help = true;
            continue;
        }
        if (argument == "--version") {
            info.version = true;
            continue;
        }
        const bool flag = IsFlag(argument);
        info.ParseParam((flag ? argument.mid(1) : argument).toStdString(), flag);
    }
    return info;
}

QString CommandLineUsage()
{
    return "Usage: planimond [options] [document ...]\n"
           "Opens each document named, or a new one, in the running copy when there is one.\n"
           "Options (after a hyphen or a slash):\n"
           "  ma           open the main window maximised\n"
           "  md           open the document windows maximised\n"
           "  t FOLDER     take custom tools from FOLDER\n"
           "  pref FILE    keep the preferences in FILE\n"
           "  -h, --help   show this text and end\n"
           "  --version    show the version and end\n";
}

QString VersionText()
{
    return QString("Planimond %1\n").arg(kProgramVersion);
}

QStringList AbsoluteFiles(const CAppCommandLineInfo& info)
{
    QStringList files;
    for (const std::string& file : info.files)
        files.append(QFileInfo(QString::fromStdString(file)).absoluteFilePath());
    return files;
}

CVellumoxApp& TheApp()
{
    static CVellumoxApp app;
    return app;
}

// Each step stops the start when it fails; the caller then runs ExitInstance for what is already
// up. Relative paths are made absolute against the current folder before the core sees them.
bool CVellumoxApp::StartCore(const CAppCommandLineInfo& info)
{
    std::string pref;
    const bool hasPref = info.GetOption("pref", &pref);
    if (hasPref)
        pref = QFileInfo(QString::fromStdString(pref)).absoluteFilePath().toStdString();
    const std::string folder = PlatformConfigFolder();
    // A tool folder named on the command line is taken from the current folder.
    if (std::string tools; info.GetOption("t", &tools) && tools != "TRUE")
        gToolFolderPath = QFileInfo(QString::fromStdString(tools)).absoluteFilePath().toStdString();
    ShellInstallProgressWindow();
    if (!BuildFontTable())
        return false;
    if (!CoreStartup(hasPref ? pref.c_str() : nullptr, folder.c_str()))
        return false;
    // Set before PlatformInit, so that ExitInstance also shuts the core down when only the
    // platform layer fails.
    m_bCoreUp = true;
    return PlatformInit();
}

bool CVellumoxApp::InitInstance(const QStringList& arguments)
{
    const CAppCommandLineInfo info = ParseCommandLine(arguments);
    if (!StartCore(info)) {
        DoMessageBox({.caption = "Serious problem", .text = "Initialization failed.",
                      .icon = QMessageBox::Critical, .buttons = QMessageBox::Ok});
        ExitInstance();
        return false;
    }
    if (!ChooseStartupFonts()) {
        ExitInstance();
        return false;
    }
    // Only the presence of the option counts; a file name stored as its value changes nothing.
    m_bMaximizeMain = info.GetOption("ma", nullptr);
    m_bMaximizeDocs = m_bMaximizeMain || info.GetOption("md", nullptr);
    SetSplashOption(info.showSplash);
    // The main window and the document windows show the program's icon.
    QApplication::setWindowIcon(QIcon(":/icons/planimond.svg"));
    // Made before the documents are opened, since OpenDocumentFile does nothing without a frame.
    m_pMainWnd = new CMainFrame;
    ShellRegisterHostServices();
    // The frame's menus are made with it.
    gHostMenusReady = true;
    HostStartIdleDriver();
    // Whenever the event loop is about to wait, the windows' modified marks
    // catch up and the core's Quit command is answered.
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance())
        m_quitWatch = QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, [this] {
            m_pMainWnd->RefreshModifiedMarks();
            // The close may ask questions, so it runs from the loop, not inside it.
            int32_t saveOnExit = 0;
            int32_t value = 0;
            // The frame is the timer's context, so a queued call is dropped if the frame is
            // destroyed first. Several calls may queue up; HandleQuitRequest clears the request,
            // and later ones then find nothing to do.
            if (CoreQuitRequested(&saveOnExit, &value))
                QTimer::singleShot(0, m_pMainWnd, [this] { HandleQuitRequest(); });
        });
    bool opened = false;
    // The open comes first in the expression, so each file is tried even after one has succeeded.
    for (const std::string& file : info.files)
        opened = OpenDocumentFile(QString::fromStdString(file)) != nullptr || opened;
    if (info.files.empty()) {
        CVellumoxDoc* document = m_pMainWnd->OnFileNew();
        opened = document != nullptr;
        MaximizeIfAsked(document);
    }
    if (m_bMaximizeMain)
        m_pMainWnd->showMaximized();
    else
        m_pMainWnd->show();
    m_bStarted = 1;
    // Files that were named but could not be opened do not end the program; only a failed new
    // document gives false.
    return opened || !info.files.empty();
}

bool CVellumoxApp::HandleQuitRequest()
{
    int32_t saveOnExit = 0;
    int32_t value = 0;
    if (!m_pMainWnd || !CoreQuitRequested(&saveOnExit, &value))
        return false;
    // Cleared before the window is asked to close: if the user cancels, the old request must not
    // bring the question back.
    CoreClearQuitRequest();
    const bool closed = m_pMainWnd->close();
    if (closed)
        QCoreApplication::quit();
    return closed;
}

void CVellumoxApp::OpenRequestedFiles(const QStringList& paths)
{
    if (!m_pMainWnd)
        return;
    for (const QString& path : paths)
        OpenDocumentFile(path);
    // raise and activateWindow do not restore a minimised window, so that is done first.
    if (m_pMainWnd->isMinimized())
        m_pMainWnd->showNormal();
    m_pMainWnd->raise();
    m_pMainWnd->activateWindow();
}

void CVellumoxApp::ExitInstance()
{
    // The watch uses m_pMainWnd and has to go before the frame is deleted. The platform layer and
    // the core follow last, while the windows that use them are already gone. A second call finds
    // a null frame and m_bCoreUp false, and returns early.
    QObject::disconnect(m_quitWatch);
    HostStopIdleDriver();
    gHostMenusReady = false;
    delete m_pMainWnd;
    m_pMainWnd = nullptr;
    m_bStarted = 0;
    if (!m_bCoreUp)
        return;
    PlatformTerm();
    CoreShutdown();
    m_bCoreUp = false;
}

CVellumoxDoc* CVellumoxApp::OpenDocumentFile(const QString& path)
{
    if (!m_pMainWnd)
        return nullptr;
    CVellumoxDoc* document = m_pMainWnd->OpenDocument(path);
    if (!document)
        return nullptr;
    // A copy has no file of its own, so it never enters the recent files.
    CVrkDocManager::AddRecentFile(document->GetPathName());
    MaximizeIfAsked(document);
    return document;
}

void CVellumoxApp::MaximizeIfAsked(CVellumoxDoc* document) const
{
    if (!m_bMaximizeDocs || !document || !m_pMainWnd)
        return;
    // A document may have several windows, and each of them is maximised. The call goes to the
    // child frame's parent, the window around it.
    for (CChildFrame* child : m_pMainWnd->Children())
        if (child->m_pDocument == document)
            child->parentWidget()->showMaximized();
}

QMessageBox::StandardButton CVellumoxApp::DoMessageBox(const ShellMessage& message)
{
    // A hook answers in place of the user and no window appears.
    if (m_hook)
        return m_hook(message);
    // During start-up the frame is still null, and the box then opens without a parent.
    QMessageBox box(message.icon, message.caption, message.text, message.buttons, m_pMainWnd);
    box.setInformativeText(message.details);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

MessageBoxHook CVellumoxApp::SetMessageBoxHook(MessageBoxHook hook)
{
    const MessageBoxHook old = m_hook;
    m_hook = hook;
    return old;
}
