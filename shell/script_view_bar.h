// The Script View bar: one custom tool shown as a script by the core's script
// view model. A comment box, the step list (rows owner-drawn through the Dc
// from the model's layouts: headers, givens, steps, the current and the done
// rows marked), an instruction line, and Next Step and All Steps. Givens are
// reordered by dragging them, a row's object opens on a double click and gets
// its line width, colour and trace from a context menu, which also sets up
// the printer and prints the script. With no tool the bar shows its help text.
//
// Everything shown comes from the model; Refresh follows it after every
// change the main frame reports. Controls carry their numeric ids and keep
// their places on resize through HostLayoutDialogControls; the gap between
// the comment box and the list is a splitter.
#pragma once

#include <QDockWidget>
#include <QListWidget>

#include <cstdint>

#include "platform/qt/host_services.h"

class CScriptViewBar;
class QLabel;
class QPlainTextEdit;
class QPushButton;
struct Dc;
struct LayoutNode;
struct Sketch;

class CScriptStepListBox : public QListWidget {
public:
    explicit CScriptStepListBox(CScriptViewBar* bar, QWidget* parent);

    // The row (from 1) at a viewport point; 0 for none.
    int32_t RowAt(QPoint point) const;
    // Scrolls the row wholly into view; while a custom tool is in use it
    // stays at the bottom edge.
    void EnsureVisible(int32_t row);

    int32_t m_highlightRow = 0;  // drawn as drop target (0 none)
    int32_t m_insertRow = -1;    // the insertion line above this row (-1 none)

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void UpdateCursor(QPoint point);

    CScriptViewBar* m_bar;
    int32_t m_dragRow = 0;  // where a drag of a given began
    bool m_dragging = false;
    QPoint m_pressAt;
};

class CScriptViewBar : public QDockWidget {
public:
    explicit CScriptViewBar(QWidget* parent);
    ~CScriptViewBar() override;
    CScriptViewBar(const CScriptViewBar&) = delete;
    CScriptViewBar& operator=(const CScriptViewBar&) = delete;

    // Empties the list and gives it n rows.
    void SetStepCount(int32_t n);
    // n > 0 shows the script's controls with the comment; 0 the help text.
    void ShowScript(int32_t n, const QString& comment);
    // The instruction line, or Next Step and All Steps.
    void UpdateStepButtons();
    // Follows the model: the tool shown, its title, comment, rows and buttons.
    // Hidden, it waits until it is shown.
    void Refresh();

    // Next Step (false) or All Steps (true) on the front sketch's selection.
    void OnStep(bool all);
    // Moves the given of row from one place at a time towards the given at
    // (or below) row to.
    void DropGiven(int32_t from, int32_t to);
    // The context menu of a row with an object.
    void RunRowMenu(int32_t row, QPoint global);
    void OpenRow(int32_t row);

    // A row's picture.
    void DrawRow(QPainter* painter, const QRect& rect, int32_t row, bool dropTarget);

    QPlainTextEdit* m_comment;
    CScriptStepListBox* m_list;
    QLabel* m_apply;
    QPushButton* m_next;
    QPushButton* m_all;
    QLabel* m_prompt;
    QLabel* m_help;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void OnCommentChanged();
    // The splitter between the comment box and the list.
    bool TrackSplitter(QEvent* event);
    // The row's layout laid out in the list's font; null for none.
    LayoutNode* LaidOutRow(int32_t row);
    void AfterChange();
    void FollowCurrentRow();
    QSize MeasureRow(int32_t row);
    void MeasureRows();

    QWidget* m_pane;
    Sketch* m_tool = nullptr;  // the tool shown last
    int32_t m_rows = 0;
    int32_t m_currentRow = 0;
    bool m_placed = false;
    bool m_stale = true;  // the model changed while the bar was hidden
    bool m_filling = false;
    bool m_splitting = false;
    LayoutSize m_lastSize;
    Dc* m_measureDc;
    int16_t m_fontNumber = 1;
};
