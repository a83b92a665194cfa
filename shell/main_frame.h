// The main frame: the document windows in an MDI area, the menus the core's
// menu stream builds into its menu bar, and the status bar. One function
// (UpdateCommandStates) brings every item's text and enabled state up to date
// after each change. The toolbox docks on the left; the palettes float, and
// the text palette and Script View bar follow the core's state.
#pragma once

#include <QBasicTimer>
#include <QMainWindow>

#include "shell/toolbox_bar.h"

#include <memory>

class QMdiArea;
class QMdiSubWindow;
class CChildFrame;
class CScriptViewBar;
class CTextPalette;
class CVellumoxDoc;
class CMotionControllerBar;
class CNotationPalette;
class CToolboxHold;
class QDockWidget;
class HostIdleHold;
struct PaletteItem;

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
    void RefreshModifiedMarks() const;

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

    // The bar of a HostBar as the host services show and hide it (a
    // palette's dock); null when the frame has none.
    QWidget* Bar(int32_t which) const;

    CToolboxBar* m_pToolbox = nullptr;
    CToolboxHold* m_pToolHold = nullptr;
    ToolboxPositions m_toolbox;
    CMotionControllerBar* m_motionBar = nullptr;
    QDockWidget* m_motionDock = nullptr;
    CNotationPalette* m_notationPalette = nullptr;
    QDockWidget* m_notationDock = nullptr;
    // Held while the system has suspended the program (its screen saver or
    // lock): timer 1 looks every second, and the idle step waits meanwhile.
    std::unique_ptr<HostIdleHold> m_screenSaverHold;

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    void createActions();
    void createToolBars();
    void createStatusBar();
    void createTextPalette();
    void createScriptViewBar();
    void readSettings();
    void writeSettings() const;
    CVellumoxDoc* AddDocument(std::unique_ptr<CVellumoxDoc> document);
    void OnActivated(QMdiSubWindow* window);
    void CascadeNewWindow(QMdiSubWindow* window) const;
    void RunUndo(bool redo);
    QMdiArea* m_mdiArea;
    PaletteItem* m_pToolLayout = nullptr;
    QBasicTimer m_nTimer;
};
