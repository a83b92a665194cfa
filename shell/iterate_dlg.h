// The Iterate dialog: a view over the core's iteration dialog model. The map
// table is drawn by the core through the Dc; a click on one of its image
// cells makes that cell current, a click on an object in the sketch fills it
// (the base's picking). The two popup buttons and a few keys become model
// commands, each followed by a save that rebuilds the preview and reloads the
// status line and the Iterate button.
#pragma once

#include <QWidget>

#include <cstdint>
#include <functional>

#include "core/geometry/iterate_dialog.h"
#include "shell/dialog_base.h"

class CPopupMenuButton;
class QKeyEvent;
class QPushButton;

enum : int32_t {
    kIterStatusId = 1298,
    kIterStructureId = 1299,
    kIterDisplayId = 1300,
    kIterTableId = 1302,
    kIterFrameId = 1304,
    kIterStructureMenu = 3299,
    kIterDisplayMenu = 3300,
    kIterFirstItem = 1000,  // menu item ids are the model command + 1000
};

// The table's layout parameters: the font number and the two sizes.
inline constexpr int32_t kIterTableFont = 1;
inline constexpr int32_t kIterTableSize = 13;
inline constexpr int32_t kIterTableSmallSize = 10;
// The table control as designed; a larger table grows the dialog at opening.
inline constexpr int32_t kIterTableWidth = 200;
inline constexpr int32_t kIterTableHeight = 50;

// The control that shows the map table.
class IterMapTable : public QWidget {
public:
    explicit IterMapTable(IterDialogModel* model);
    // The table's size as the core lays it out.
    QSize TableSize() const;

    std::function<void(QPoint at)> onClick;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    // A command marks the table for a new layout; a click may come before the paint.
    void EnsureLaidOut() const;

    IterDialogModel* m_model;
};

class CIterateDlg : public CVRKDialog {
public:
    CIterateDlg(IterDialog* dialog, DialogApplyFn apply);

    bool UpdateData(bool save) override;
    bool RememberedPosition(bool store, QPoint* point) override;
    // The model command, then a save through the apply callback.
    void RunCommand(int32_t command);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    IterDialog* Dialog() const;
    void OnMenu(int32_t id);
    void OnTableClick(QPoint at);
    // The command of a key, or -1 for a key the dialog leaves alone.
    static int32_t KeyCommand(const QKeyEvent* event);

    IterMapTable* m_table;
    CPopupMenuButton* m_display;
    CPopupMenuButton* m_structure;
    QPushButton* m_iterate;
    QPushButton* m_cancel;
};
