// The main frame: the document windows in an MDI area, the menus the core's
// menu stream builds into its menu bar, and the status bar. One function
// (UpdateCommandStates) brings every item's text and enabled state up to date
// after each change, and the text palette and Script View bar follow it.
// There is no toolbox yet.
#pragma once

#include <QMainWindow>

#include <memory>

class QMdiArea;
class QMdiSubWindow;
class CChildFrame;
class CScriptViewBar;
class CTextPalette;
class CVellumoxDoc;

class CMainFrame : public QMainWindow {
public:
    CMainFrame();
    ~CMainFrame() override;
    CMainFrame(const CMainFrame&) = delete;
    CMainFrame& operator=(const CMainFrame&) = delete;

    CVellumoxDoc* OnFileNew();
    // Reads the file into a new window; null, after the alert, when it failed.
    CVellumoxDoc* OpenDocument(const QString& path);
    // Writes the document to path (the Save As target, or its own file);
    // false, after the alert, when that failed.
    bool SaveDocument(CVellumoxDoc* document, const QString& path);

    CVellumoxDoc* ActiveDocument() const;
    CChildFrame* ActiveChild() const;
    QList<CChildFrame*> Children() const;
    void UpdateCommandStates();
    // Asks to save a modified document; false when the user cancelled or the
    // save failed.
    bool SaveModified(CVellumoxDoc* document);

    void OnFileOpen();
    void OnFileSave();
    void OnFileSaveAs();
    void OnFileClose();
    void OnEditUndo();
    void OnEditRedo();
    void OnFilePrint();
    void OnFilePrintPreview();

    CTextPalette* m_textPalette = nullptr;
    CScriptViewBar* m_scriptViewBar = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void createActions();
    void createStatusBar();
    void createTextPalette();
    void createScriptViewBar();
    void readSettings();
    void writeSettings() const;
    CVellumoxDoc* AddDocument(std::unique_ptr<CVellumoxDoc> document);
    void OnActivated(QMdiSubWindow* window);
    void RunUndo(bool redo);
    QMdiArea* m_mdiArea;
};
