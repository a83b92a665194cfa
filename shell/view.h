// The sketch view: shows the current page of its document, drawn by the core's
// drawing pass into the back buffer of its GraphicsPort and copied to the
// window. A left press near a free point drags it; the move is one undo step.
#pragma once

#include <QWidget>

#include "core/base/geom.h"
#include "core/base/rect.h"
#include "platform/qt/graphics_port.h"

class CVellumoxDoc;
struct SketchObject;

// How far from a free point, in pixels, a press still picks it.
inline constexpr double kPickRadius = 4.0;

class CVRKView : public QWidget {
public:
    CVRKView(CVellumoxDoc* document, QWidget* parent);
    ~CVRKView() override;
    CVRKView(const CVRKView&) = delete;
    CVRKView& operator=(const CVRKView&) = delete;

    // Client pixels to sketch coordinates (the view does not scroll yet).
    RealPoint ClientToSketch(QPointF point) const;
    // The client area in sketch coordinates.
    IntRect VisibleSketchRect() const;
    // Redraws the current page into the back buffer, within area (client
    // pixels) when it is given; the image it gives stays valid until the next
    // draw or resize. Null when nothing could be drawn.
    const QImage* OnDraw(const QRect* area = nullptr);
    // Ends a drag in progress where the point is now, as a release there
    // would: the move becomes its undo step. Nothing without a drag.
    void EndDrag();

    // The port's window: the methods, then the way back to the view.
    struct Window {
        PortWindow window;
        CVRKView* view;
    };

    GraphicsPort m_port{};
    CVellumoxDoc* m_pDocument;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void MakeWindowDc();
    void MoveDraggedPoint(QPointF client);

    Window m_window;
    // The point being dragged, where it was and how far from the press.
    SketchObject* m_dragPoint = nullptr;
    RealPoint m_dragStart{};
    RealPoint m_dragOffset{};
};

// Moves a point of the current sketch and recomputes what depends on it.
void ViewMovePoint(SketchObject* point, RealPoint to);

// The free point nearest to where, among those shown and defined within
// kPickRadius; null when there is none. Works on the current sketch.
SketchObject* ViewPickFreePoint(RealPoint where);
