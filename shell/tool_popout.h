// The chooser of a toolbox group: a small borderless popup beside the group's
// button with a cell for the group's current tool and one per member. The
// pointer slides onto a cell; the release of the button (or any key, or a
// click) closes it, and the cell hovered at that moment is the choice.
// It is a popup of the application's event loop, so the sketch's motions go on
// while it is up.
#pragma once

#include <QWidget>

#include <cstdint>
#include <functional>

class CToolPopout : public QWidget {
public:
    // How the cells run from the position: 0 rightwards, 1 leftwards, 2 downwards.
    enum Orientation : int32_t { kRight = 0, kLeft = 1, kDown = 2 };

    CToolPopout(int32_t group, QPoint position, int32_t orientation, QWidget* parent = nullptr);

    // Takes the group's size, places and shows the popup; the hovered cell is 0.
    void Show();
    // The size for the member count and orientation.
    static QSize SizeFor(int32_t members, int32_t orientation);
    // The top-left corner for the opener's position, kept within the work area
    // for the downward form.
    static QPoint PlaceFor(QPoint position, int32_t members, int32_t orientation, const QRect& workArea);

    // -1 none, 0 the group's current tool, i member i.
    int32_t Hovered() const { return m_hovered; }
    int32_t Group() const { return m_group; }
    int32_t MemberCount() const { return m_members; }
    // The cell under a point of the popup, as the hover rule gives it.
    int32_t CellAt(QPoint point) const;
    // The top-left corner of a cell (0 the current tool).
    QPoint CellOrigin(int32_t cell) const;

    // Called once when the popup has hidden itself, with the chosen cell.
    std::function<void(int32_t cell)> onClosed;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void Finish();
    void DrawCell(QPainter& p, int32_t cell, int32_t position) const;

    int32_t m_group;
    QPoint m_position;
    int32_t m_members = 0;
    int32_t m_hovered = 0;
    int32_t m_orientation;
    bool m_closed = false;
};

// Cells are 28 pixels across and 29 down.
inline constexpr int32_t kPopoutCellWidth = 28;
inline constexpr int32_t kPopoutCellHeight = 29;
