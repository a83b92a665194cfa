// The main frame: the document windows in an MDI area, the menus the core's
// menu stream builds into its menu bar, and the status bar. One function
// (UpdateCommandStates) brings every item's text and enabled state up to date
// after each change. The toolbox docks on the left; the palettes float, and
// the text palette and Script View bar follow the core's state.
//
// The status bar shows the core's tip (SetStatusText) and, while a menu of
// the frame is open, the prompt of the item under the mouse; the tip comes
// back when the menu closes. Files dropped on the frame or its document
// windows open as File > Open opens them; the File menu ends with the recent
// files. Opening a menu ends the construction tools' run, and leaving the
// program finishes a press still in progress.
#pragma once

#include <QBasicTimer>
#include <QMainWindow>
#include <QPointer>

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
class CVRKView;
class QDockWidget;
class QKeyEvent;
class QMenu;
class HostIdleHold;
struct PaletteItem;
struct Document;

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
    // Opens recent file index (0 newest); one that cannot be opened leaves
    // the list after its alert.
    void OnOpenRecentFile(int index);

    // The core's tip; shown at once unless a menu of the frame is open.
    void SetStatusText(const QString& text);
    // The status-bar prompt of a menu item's id; empty when it has none.
    static QString GetMessageString(uint32_t id);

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
    // The custom-tools menu is up: its items' prompts are the tool menu's.
    bool m_bToolMenuOpen = false;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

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

    // Builds the document's menus (the recent files taken out meanwhile) and
    // watches the menus the build made.
    void ApplyMenus(Document* document, bool force);
    void WatchMenus();
    QMenu* TextPopup() const;
    void RemoveRecentFileItems();
    void UpdateRecentFileItems();
    // A menu of the bar opens: the tools' run ends, the commands' states
    // and their Shift forms are brought up to date.
    void OnInitMenu();
    // The Text popup opens: its size items and the current font's check mark.
    void OnInitFontsMenu(QMenu* fonts);
    void OnActivateApp(bool active);
    CVRKView* ActiveView() const;
    bool OwnsMenu(const QMenu* menu) const;
    void SetMenuPrompts(QMenu* menu) const;
    void ShowStatusTextAgain();
    bool OnNavigationKey(QObject* watched, const QKeyEvent& key);
    bool OnMenuHelpKey(QObject* watched, const QKeyEvent& key);

    QMdiArea* m_mdiArea;
    PaletteItem* m_pToolLayout = nullptr;
    QBasicTimer m_nTimer;
    QMenu* m_fileMenu = nullptr;
    QList<QPointer<QAction>> m_recentItems;
    QString m_statusText;
};
