// The sketch view: shows the current page of its document, drawn by the core's
// drawing pass into the back buffer of its GraphicsPort and copied to the
// window. Mouse events go to the core's mouse entry points in sketch pixels,
// with the modifier byte; the core selects, drags and constructs.
#pragma once

#include <QWidget>

#include "core/base/geom.h"
#include "core/base/rect.h"
#include "core/model/print_layout.h"
#include "platform/qt/graphics_port.h"

class CVellumoxDoc;
class QMouseEvent;
class QWheelEvent;

class CVRKView : public QWidget {
public:
    CVRKView(CVellumoxDoc* document, QWidget* parent);
    ~CVRKView() override;
    CVRKView(const CVRKView&) = delete;
    CVRKView& operator=(const CVRKView&) = delete;

    // Client pixels to sketch coordinates: plus the scroll origin.
    RealPoint ClientToSketch(QPointF point) const;
    // The same rounded to a sketch pixel, within +-30000.
    IntPoint SketchPixel(QPointF point) const;
    // The client area in sketch coordinates.
    IntRect VisibleSketchRect() const;
    // The port's contrast and highlight colours, from the current page's colours.
    void ChooseHighlight();
    // Redraws the current page into the back buffer, within area (client
    // pixels) when it is given; the image it gives stays valid until the next
    // draw or resize. Null when nothing could be drawn.
    const QImage* OnDraw(const QRect* area = nullptr);
    // Marks for repainting the part of the window that the page's dirty
    // rectangle covers; with now it is repainted at once, so that its pixels
    // are on screen before the event that changed them has returned.
    void FlushUpdate(const IntRect& dirty, bool now);
    // Ends a press in progress in this view's page where the mouse was last,
    // as a release there would: a drag becomes its undo step. Nothing
    // without a press.
    void EndDrag();
    // A press from this view is in progress (the mouse is held).
    bool IsPressed() const { return m_pressed; }

    // The port's window: the methods, then the way back to the view.
    struct Window {
        PortWindow window;
        CVRKView* view;
    };

    GraphicsPort m_port{};
    CVellumoxDoc* m_pDocument;
    // The print layout of this view's jobs and preview.
    PrintSettings m_printSettings{};

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    // With the toolbox shown a notch steps its tool; else the splitter scrolls.
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    void MakeWindowDc();
    // Runs the motion frame the event asked for and repaints what changed.
    void AfterEvent();
    void HoverAtCursor(Qt::KeyboardModifiers modifiers);

    Window m_window;
    IntPoint m_lastPoint{};
    bool m_pressed = false;   // a press from this view is in progress
    bool m_painting = false;  // inside its paint event
};

// The modifier byte of the core's mouse entry points for the event's keys.
uint8_t ViewMouseMods(const QMouseEvent* event);
