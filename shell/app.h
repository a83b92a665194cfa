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
struct CAppCommandLineInfo {
    std::map<std::string, std::string> options;
    std::vector<std::string> files;
    std::string lastOption;

    void ParseParam(const std::string& text, bool flag);
    bool GetOption(const std::string& name, std::string* value) const;
};

CAppCommandLineInfo ParseCommandLine(const QStringList& arguments);

// What a message box shows and which buttons it offers; the answer is the
// button chosen.
struct ShellMessage {
    QString caption;
    QString text;
    QMessageBox::Icon icon;
    QMessageBox::StandardButtons buttons;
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

    CMainFrame* m_pMainWnd = nullptr;
    int m_bStarted = 0;

private:
    bool StartCore(const CAppCommandLineInfo& info);

    bool m_bCoreUp = false;
    MessageBoxHook m_hook = nullptr;
};

// The one application object; created by the first call.
CVellumoxApp& TheApp();
