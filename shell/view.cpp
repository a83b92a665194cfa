#include "shell/view.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "core/base/alert.h"
#include "core/base/rect.h"
#include "core/geometry/point.h"
#include "core/model/draw.h"
#include "core/model/object.h"
#include "core/model/sketch.h"
#include "core/model/walk.h"
#include "platform/qt/qt_dc.h"
#include "shell/document.h"
#include "shell/shell_pending.h"


static constexpr PortWindowMethods kWindowMethods = {
    .clientRect =
        [](void* window) {
            const CVRKView* view = static_cast<CVRKView::Window*>(window)->view;
            return DcRect{0, 0, view->width(), view->height()};
        },
};

CVRKView::CVRKView(CVellumoxDoc* document, QWidget* parent)
    : QWidget(parent), m_pDocument(document), m_window{.window = {.methods = &kWindowMethods}, .view = this}
{
    m_port.window = &m_window.window;
    m_port.interiorRop = kR2MaskPen;
    m_port.contrastColor = kColorBlack;
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(200, 150);
    setFocusPolicy(Qt::StrongFocus);
    m_pDocument->m_views.push_back(this);
}

CVRKView::~CVRKView()
{
    PortFreeBuffers(&m_port, nullptr);
    QtDcFree(m_port.windowDc);
    std::erase(m_pDocument->m_views, this);
}

RealPoint CVRKView::ClientToSketch(QPointF point) const
{
    return {point.x() + m_port.scrollX, point.y() + m_port.scrollY};
}

void CVRKView::MakeWindowDc()
{
    const Dc* dc = m_port.windowDc;
    if (dc && dc->width == width() && dc->height == height())
        return;
    PortFreeBuffers(&m_port, nullptr);
    QtDcFree(m_port.windowDc);
    m_port.windowDc = QtDcCreate(std::max(width(), 1), std::max(height(), 1));
    m_port.dc = m_port.windowDc;
}

IntRect CVRKView::VisibleSketchRect() const
{
    const auto edge = [](int32_t v) { return static_cast<int16_t>(std::clamp(v, -30000, 30000)); };
    return {edge(m_port.scrollX), edge(m_port.scrollY), edge(m_port.scrollX + width()),
            edge(m_port.scrollY + height())};
}

const QImage* CVRKView::OnDraw(const QRect* area)
{
    Sketch* page = m_pDocument->CurrentPage();
    MakeWindowDc();
    if (!page || !m_port.windowDc)
        return nullptr;
    SketchScope scope(page);
    m_port.drawBounds = {0, 0, width(), height()};
    m_port.pageRect = m_port.drawBounds;
    const QRect part = area ? *area & rect() : rect();
    PortDrawSketch(&m_port, {part.left(), part.top(), part.right() + 1, part.bottom() + 1});
    return QtDcImage(m_port.dc);
}

// Only the part the event asks for is drawn and copied.
void CVRKView::paintEvent(QPaintEvent* event)
{
    const QRect area = event->rect();
    QPainter painter(this);
    if (const QImage* image = OnDraw(&area))
        painter.drawImage(area.topLeft(), *image, area);
    else
        painter.fillRect(area, Qt::white);
}

void CVRKView::resizeEvent(QResizeEvent*)
{
    update();
}

void ViewMovePoint(SketchObject* point, RealPoint to)
{
    SkInvalidateObject(point);
    PointSetPosition(point, to.x, to.y, 1, nullptr, false);
    SkInvalidateObject(point);
    ObjRecomputeDependents(point);
}

static bool IsPickable(const SketchObject* o)
{
    return o->objClass == kClassPoint && o->row == 0 && o->visibility == 0 && o->defined;
}

SketchObject* ViewPickFreePoint(RealPoint where)
{
    SketchObject* nearest = nullptr;
    double best = kPickRadius;
    for (SketchObject* o = gCurrentSketch->firstObject; o; o = o->next) {
        if (!IsPickable(o))
            continue;
        const RealPoint p = PointPosition(o);
        const double d = std::hypot(p.x - where.x, p.y - where.y);
        if (d <= best) {
            best = d;
            nearest = o;
        }
    }
    return nearest;
}

void CVRKView::mousePressEvent(QMouseEvent* event)
{
    Sketch* page = m_pDocument->CurrentPage();
    if (event->button() != Qt::LeftButton || !page)
        return;
    SketchScope scope(page);
    const RealPoint at = ClientToSketch(event->position());
    m_dragPoint = ViewPickFreePoint(at);
    if (!m_dragPoint)
        return;
    m_dragStart = PointPosition(m_dragPoint);
    m_dragOffset = {m_dragStart.x - at.x, m_dragStart.y - at.y};
}

// A drag repaints the sketch's dirty area alone (what moved, before and after)
// in every view of the document, and empties it.
void CVRKView::MoveDraggedPoint(QPointF client)
{
    SketchScope scope(m_pDocument->CurrentPage());
    const RealPoint at = ClientToSketch(client);
    ViewMovePoint(m_dragPoint, {at.x + m_dragOffset.x, at.y + m_dragOffset.y});
    IntRect& dirty = gCurrentSketch->dirty;
    for (CVRKView* view : m_pDocument->m_views) {
        const DcRect a = PortDirtyArea(&view->m_port, {0, 0, view->width(), view->height()}, dirty);
        if (a.right > a.left)
            view->update(a.left, a.top, a.right - a.left, a.bottom - a.top);
    }
    RectSetEmpty(&dirty);
}

void CVRKView::mouseMoveEvent(QMouseEvent* event)
{
    if (m_dragPoint && (event->buttons() & Qt::LeftButton))
        MoveDraggedPoint(event->position());
}

void CVRKView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_dragPoint)
        return;
    MoveDraggedPoint(event->position());
    EndDrag();
}

void CVRKView::EndDrag()
{
    if (!m_dragPoint)
        return;
    {
        SketchScope scope(m_pDocument->CurrentPage());
        const RealPoint end = PointPosition(m_dragPoint);
        if (end.x != m_dragStart.x || end.y != m_dragStart.y)
            ReportAlert(ShellRecordPointMove(m_dragPoint, m_dragStart), 1);
    }
    m_dragPoint = nullptr;
    m_pDocument->NotifyChanged();
}
