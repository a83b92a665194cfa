#include "shell/tool_popout.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

#include "core/interaction/current_tool.h"
#include "core/interaction/palette.h"
#include "shell/toolbox_bar.h"

namespace {

// The thickness of a dialog frame, on each side.
constexpr int32_t kDialogFrame = 3;
constexpr int32_t kStripHeight = 30;
constexpr int32_t kStripWidth = 31;

int32_t FloorDiv(int32_t a, int32_t b)
{
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

// The toolbox picture of the tool kind of an item.
int32_t PositionOfItem(int32_t group, int32_t member)
{
    int32_t kind = 0;
    bool current = false;
    bool isGroup = false;
    int32_t slot = 0;
    if (!PaletteQueryItem(group, member, &kind, &current, &isGroup, &slot))
        return -1;
    return kind == kToolCustom ? kPositionCustomTools : kind - 1;
}

void Frame3D(QPainter& p, QRect r, const QColor& topLeft, const QColor& bottomRight)
{
    p.setPen(topLeft);
    p.drawLine(r.topLeft(), r.topRight());
    p.drawLine(r.topLeft(), r.bottomLeft());
    p.setPen(bottomRight);
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomRight());
}

}  // namespace

CToolPopout::CToolPopout(int32_t group, QPoint position, int32_t orientation, QWidget* parent)
    : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint),
      m_group(group),
      m_position(position),
      m_orientation(orientation)
{
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

QSize CToolPopout::SizeFor(int32_t members, int32_t orientation)
{
    if (orientation == kDown)
        return {2 * kDialogFrame + kPopoutCellHeight, kPopoutCellHeight * members + 36};
    return {kPopoutCellWidth * members + 35, 2 * kDialogFrame + kStripHeight};
}

QPoint CToolPopout::PlaceFor(QPoint position, int32_t members, int32_t orientation, const QRect& workArea)
{
    const int32_t x = position.x() + 1;
    int32_t y = position.y();
    switch (orientation) {
    case kLeft:
        return {x - kPopoutCellWidth * members + 2, y};
    case kDown: {
        const int32_t height = SizeFor(members, orientation).height();
        if (y + height > workArea.y() + workArea.height())
            y = workArea.y() + workArea.height() - height;
        return {x + 2, y + 1};
    }
    default:
        return {x + 2, y};
    }
}

void CToolPopout::Show()
{
    m_members = PaletteGroupSize(m_group);
    const QScreen* screen = QGuiApplication::screenAt(m_position);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect workArea = screen ? screen->availableGeometry() : QRect();
    resize(SizeFor(m_members, m_orientation));
    move(PlaceFor(m_position, m_members, m_orientation, workArea));
    m_hovered = 0;
    show();
    raise();
    setFocus();
}

QPoint CToolPopout::CellOrigin(int32_t cell) const
{
    const int32_t n = m_members;
    if (m_orientation == kDown)
        return {1, kPopoutCellHeight * cell};
    if (m_orientation == kLeft)
        return {kPopoutCellWidth * (n - cell) + 1, 0};
    return {kPopoutCellWidth * cell + 1, 0};
}

int32_t CToolPopout::CellAt(QPoint point) const
{
    int32_t cell = 0;
    bool across = false;
    switch (m_orientation) {
    case kLeft:
        cell = m_members - FloorDiv(point.x(), kPopoutCellWidth);
        across = point.y() >= 0 && point.y() <= kStripHeight;
        break;
    case kDown:
        cell = FloorDiv(point.y(), kPopoutCellHeight);
        across = point.x() >= 0 && point.x() <= kStripWidth;
        break;
    default:
        cell = FloorDiv(point.x(), kPopoutCellWidth);
        across = point.y() >= 0 && point.y() <= kStripHeight;
        break;
    }
    return across && cell >= 0 && cell <= m_members ? cell : -1;
}

void CToolPopout::DrawCell(QPainter& p, int32_t cell, int32_t position) const
{
    const QPalette& pal = palette();
    const QPoint at = CellOrigin(cell);
    const bool hovered = cell == m_hovered;
    const int32_t k = hovered ? 4 : 3;
    p.fillRect(at.x() + 4, at.y() + 5, 24, 25, pal.button());
    if (position >= 0)
        p.drawPixmap(at.x() + k + 3, at.y() + k + 5, ToolboxImage(position, 20), 0, 0, 20, 19);
    const QColor light = pal.color(QPalette::Light);
    const QColor text = pal.color(QPalette::ButtonText);
    const QColor shadow = pal.color(QPalette::Dark);
    const QColor midlight = pal.color(QPalette::Midlight);
    const QRect outer(at.x() + 2, at.y() + 3, 28, 29);
    const QRect inner(at.x() + 3, at.y() + 4, 26, 27);
    if (hovered) {
        Frame3D(p, outer.adjusted(0, 0, -1, -1), text, light);
        Frame3D(p, inner.adjusted(0, 0, -1, -1), shadow, midlight);
    } else {
        Frame3D(p, outer.adjusted(0, 0, -1, -1), light, text);
        Frame3D(p, inner.adjusted(0, 0, -1, -1), midlight, shadow);
    }
}

void CToolPopout::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QPalette& pal = palette();
    const int32_t w = width();
    const int32_t h = height();
    Frame3D(p, QRect(0, 0, w - 1, h - 1), pal.color(QPalette::Light), pal.color(QPalette::ButtonText));
    Frame3D(p, QRect(1, 1, w - 3, h - 3), pal.color(QPalette::Midlight), pal.color(QPalette::Dark));
    p.fillRect(2, 2, w - 4, h - 4, pal.button());
    DrawCell(p, 0, PositionOfItem(0, m_group));
    for (int32_t i = 1; i <= m_members; ++i)
        DrawCell(p, i, PositionOfItem(m_group, i));
}

void CToolPopout::mouseMoveEvent(QMouseEvent* event)
{
    const int32_t cell = CellAt(event->position().toPoint());
    if (cell == m_hovered)
        return;
    m_hovered = cell;
    repaint();
}

void CToolPopout::mousePressEvent(QMouseEvent*)
{
    Finish();
}

void CToolPopout::mouseReleaseEvent(QMouseEvent*)
{
    Finish();
}

void CToolPopout::keyPressEvent(QKeyEvent*)
{
    Finish();
}

void CToolPopout::Finish()
{
    hide();
}

void CToolPopout::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (m_closed)
        return;
    m_closed = true;
    if (onClosed)
        onClosed(m_hovered);
}
