// The application object: reads the command line, starts the font table, the
// core and the platform layer in that order, creates the main frame, opens the
// documents named on the command line (or a new one) and shuts everything down
// again at exit. Every message box of the program goes through DoMessageBox.
#pragma once

#include <QMessageBox>
#include <QString>
#include <QStringList>

#include <map>
#include <string>
#include <vector>

class CMainFrame;
class CVellumoxDoc;

// Options come after a hyphen or a slash and map to "TRUE" until a plain
// argument gives their value; "t" and "pref" consume that argument, every other
// plain argument is a file to open. A slash word is an option only when it
// names no existing file or folder and is "ma", "md", "t" or "pref"; any other
// is an absolute path, so a missing file is reported rather than ignored.
// "--help" (or "-h") and "--version" are no options: they only ask for the
// usage or the version, which main prints before anything starts.
struct CAppCommandLineInfo {
    std::map<std::string, std::string> options;
    std::vector<std::string> files;
    std::string lastOption;
    bool help = false;
    bool version = false;
    // The splash and the About window show; a start for embedding or
    // automation ("Embedding", "Automation", in any case) shows neither.
    bool showSplash = true;

    void ParseParam(const std::string& text, bool flag);
    bool GetOption(const std::string& name, std::string* value) const;
};

CAppCommandLineInfo ParseCommandLine(const QStringList& arguments);

// What --help and --version print.
QString CommandLineUsage();
QString VersionText();

// Where the files named on the command line are: absolute, against the
// current folder (for a running copy that has another one).
QStringList AbsoluteFiles(const CAppCommandLineInfo& info);

// What a message box shows and which buttons it offers; the answer is the
// button chosen. The details (what failed and why) go under the text.
struct ShellMessage {
    QString caption;
    QString text;
    QMessageBox::Icon icon;
    QMessageBox::StandardButtons buttons;
    QString details = {};
};
using MessageBoxHook = QMessageBox::StandardButton (*)(const ShellMessage& message);

class CVellumoxApp {
public:
    // False when the program has to end; a start-up failure has been shown.
    bool InitInstance(const QStringList& arguments);
    // Idempotent: closes the frame, then shuts the platform layer and the core down.
    void ExitInstance();
    // The document read from path, shown in a new window; null (after the
    // alert) when it could not be read.
    CVellumoxDoc* OpenDocumentFile(const QString& path);
    QMessageBox::StandardButton DoMessageBox(const ShellMessage& message);
    // Replaces the message box (tests); null restores it. Returns the old hook.
    MessageBoxHook SetMessageBoxHook(MessageBoxHook hook);
    // With a hook every alert goes to it, the message dialog's too.
    bool HasMessageBoxHook() const { return m_hook != nullptr; }

    // Opens each file of a running copy's request (a second start) and
    // brings the main window forward.
    void OpenRequestedFiles(const QStringList& paths);
    // A pending quit request of the core closes the main window, which asks
    // to save the documents; the request is cleared either way. True when the
    // window closed.
    bool HandleQuitRequest();

    CMainFrame* m_pMainWnd = nullptr;
    int m_bStarted = 0;
    // Option "ma": the main window opens maximised.
    bool m_bMaximizeMain = false;
    // Option "md", or the main window maximised: document windows open maximised.
    bool m_bMaximizeDocs = false;

private:
    bool StartCore(const CAppCommandLineInfo& info);
    // With "md" (or "ma") the document's window is maximised.
    void MaximizeIfAsked(CVellumoxDoc* document) const;

    bool m_bCoreUp = false;
    QMetaObject::Connection m_quitWatch;
    MessageBoxHook m_hook = nullptr;
};

// The one application object; created by the first call.
CVellumoxApp& TheApp();
