#include "shell/toolbox_bar.h"

#include <QAction>
#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QToolButton>

#include <array>
#include <iterator>

#include "core/interaction/commands.h"

namespace {

// The buttons in bar order with the position each shows first.
struct ButtonSlot {
    int32_t id;
    int32_t position;
    const char* tip;
};
constexpr std::array<ButtonSlot, 6> kButtons = {{
    {kIdArrowGroup, 0, "Selection Arrow Tools"},
    {kIdToolPoint, 3, "Point Tool"},
    {kIdToolCompass, 4, "Compass Tool"},
    {kIdStraightGroup, 5, "Straightedge Tools"},
    {kIdToolText, 9, "Text Tool"},
    {kIdToolCustom, 10, "Custom Tools"},
}};

// The bucket whose menu texts follow the toolbox's visibility.
constexpr int32_t kToolboxBucket = 9;
constexpr int32_t kButtonSize = 27;
constexpr int32_t kImageSize = 20;
constexpr int32_t kCustomButtonWidth = 36;

void DrawArrowCursor(QPainter& p)
{
    const QPointF shape[] = {{4, 2}, {4, 16}, {7.5, 12.5}, {10, 18}, {12, 17}, {9.5, 11.5}, {14, 11.5}};
    p.setBrush(Qt::white);
    p.drawPolygon(shape, static_cast<int>(std::size(shape)));
}

void DrawEnd(QPainter& p, QPointF at)
{
    p.setBrush(Qt::black);
    p.drawEllipse(at, 1.8, 1.8);
}

void DrawArrowHead(QPainter& p, QPointF tip, QPointF from)
{
    const QLineF back(tip, from);
    QLineF side = back;
    side.setLength(4);
    QLineF a = side;
    a.setAngle(back.angle() + 30);
    QLineF b = side;
    b.setAngle(back.angle() - 30);
    p.drawLine(a);
    p.drawLine(b);
}

void DrawPosition(QPainter& p, int32_t position)
{
    p.setPen(QPen(Qt::black, 1.2));
    switch (position) {
    case 0:
        DrawArrowCursor(p);
        break;
    case 1:
        DrawArrowCursor(p);
        p.setBrush(Qt::NoBrush);
        p.drawArc(QRectF(9, 2, 9, 9), 90 * 16, -200 * 16);
        break;
    case 2:
        DrawArrowCursor(p);
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(13, 2, 5, 5));
        p.drawRect(QRectF(15, 2, 3, 3));
        break;
    case 3:
        p.setBrush(Qt::black);
        p.drawEllipse(QPointF(10, 10), 3.5, 3.5);
        break;
    case 4:
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(10, 10), 7, 7);
        DrawEnd(p, {10, 10});
        break;
    case 5:
        p.drawLine(QPointF(4, 16), QPointF(16, 4));
        DrawEnd(p, {4, 16});
        DrawEnd(p, {16, 4});
        break;
    case 6:
        p.drawLine(QPointF(4, 16), QPointF(18, 2));
        DrawEnd(p, {4, 16});
        DrawArrowHead(p, {18, 2}, {4, 16});
        break;
    case 7:
        p.drawLine(QPointF(2, 18), QPointF(18, 2));
        DrawArrowHead(p, {18, 2}, {2, 18});
        DrawArrowHead(p, {2, 18}, {18, 2});
        break;
    case 8:
    case 9: {
        QFont font = p.font();
        font.setPixelSize(16);
        font.setBold(true);
        p.setFont(font);
        p.drawText(QRectF(0, 0, 20, 20), Qt::AlignCenter, position == 8 ? "?" : "A");
        break;
    }
    default: {
        p.setBrush(Qt::black);
        const QPointF play[] = {{5, 4}, {5, 16}, {15, 10}};
        p.drawPolygon(play, 3);
        break;
    }
    }
}

bool IsDropDown(int32_t id)
{
    return id == kIdArrowGroup || id == kIdStraightGroup || id == kIdToolCustom;
}

// A button's picture; a button that opens a chooser shows a small triangle in
// its corner.
QIcon ButtonIcon(int32_t id, int32_t position)
{
    QPixmap pixmap = ToolboxImage(position, kImageSize);
    if (IsDropDown(id)) {
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        const QPointF corner[] = {{20, 15}, {20, 20}, {15, 20}};
        p.drawPolygon(corner, 3);
    }
    return QIcon(pixmap);
}

}  // namespace

QPixmap ToolboxImage(int32_t position, int32_t size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / double(kImageSize), size / double(kImageSize));
    DrawPosition(p, position);
    return pixmap;
}

bool ToolboxButtonChecked(const ToolboxPositions& positions, int32_t id)
{
    switch (id) {
    case kIdArrowGroup:
        return positions.toolButton == positions.arrowVariant;
    case kIdStraightGroup:
        return positions.toolButton == positions.straightVariant;
    case kIdToolCustom:
        return positions.toolButton == kPositionCustomTools;
    case kIdToolPoint:
        return positions.toolButton == 3;
    case kIdToolCompass:
        return positions.toolButton == 4;
    case kIdToolText:
        return positions.toolButton == 9;
    case kIdToolInfo:
        return positions.toolButton == 8;
    default:
        return false;
    }
}

CToolboxBar::CToolboxBar(QWidget* parent) : QToolBar(tr("Toolbox"), parent)
{
    setObjectName("toolbox");
    setOrientation(Qt::Vertical);
    setIconSize(QSize(kImageSize, kImageSize));
    setAllowedAreas(Qt::AllToolBarAreas);
    for (const ButtonSlot& slot : kButtons) {
        QAction* action = addAction(ButtonIcon(slot.id, slot.position), tr(slot.tip));
        action->setData(slot.id);
        action->setCheckable(true);
        action->setProperty("position", slot.position);
        QToolButton* button = Button(slot.id);
        button->setObjectName(QString("toolbox%1").arg(slot.id));
        button->setMinimumSize(slot.id == kIdToolCustom ? kCustomButtonWidth : kButtonSize, kButtonSize);
        const int32_t id = slot.id;
        // The drop-down buttons act on their hold, which the document runs.
        if (!IsDropDown(id))
            connect(action, &QAction::triggered, this, [this, id] {
                if (onCommand)
                    onCommand(id);
            });
    }
}

QToolButton* CToolboxBar::Button(int32_t id) const
{
    for (QAction* action : actions())
        if (action->data().toInt() == id)
            return qobject_cast<QToolButton*>(widgetForAction(action));
    return nullptr;
}

void CToolboxBar::ChangeBitmap(int32_t id, int32_t position)
{
    QToolButton* button = Button(id);
    if (!button || ButtonImage(id) == position)
        return;
    button->defaultAction()->setProperty("position", position);
    button->defaultAction()->setIcon(ButtonIcon(id, position));
}

int32_t CToolboxBar::ButtonImage(int32_t id) const
{
    const QToolButton* button = Button(id);
    return button ? button->defaultAction()->property("position").toInt() : -1;
}

void CToolboxBar::ShowPositions(const ToolboxPositions& positions)
{
    for (const ButtonSlot& slot : kButtons)
        if (QToolButton* button = Button(slot.id))
            button->defaultAction()->setChecked(ToolboxButtonChecked(positions, slot.id));
}

bool CToolboxBar::event(QEvent* event)
{
    const bool handled = QToolBar::event(event);
    if (event->type() == QEvent::Show || event->type() == QEvent::Hide)
        CmdMarkDirty(kToolboxBucket);
    return handled;
}
