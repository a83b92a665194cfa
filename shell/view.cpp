/*
 * Turns Qt events into calls of the core and puts the core's drawing on screen. The mouse handlers
 * convert the pointer to sketch pixels, call the core within a SketchScope for the current page,
 * close that scope and then let AfterEvent run the idle step, flush what changed and set the
 * cursor. Painting runs the other way: paintEvent asks OnDraw for an image, and OnDraw fits the
 * back buffer to the window before the core draws into it. Both paths share the scroll origin in
 * m_port.
 */
#include "shell/view.h"

#include <QCursor>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScopedValueRollback>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "core/base/rect.h"
#include "core/interaction/arrow_tool.h"
#include "core/interaction/command_host.h"
#include "core/interaction/current_tool.h"
#include "core/interaction/keyboard.h"
#include "core/model/draw.h"
#include "core/model/motion_platform.h"
#include "core/model/sketch.h"
#include "platform/qt/code_page.h"
#include "platform/qt/host_services.h"
#include "platform/qt/qt_dc.h"
#include "shell/document.h"


static constexpr PortWindowMethods kWindowMethods = {
    .clientRect =
        [](void* window) {
            // The cast relies on the PortWindow being the first member of Window, so that both
            // have the same address. Keep it first.
            const CVRKView* view = static_cast<CVRKView::Window*>(window)->view;
            return DcRect{0, 0, view->width(), view->height()};
        },
};

CVRKView::CVRKView(CVellumoxDoc* document, QWidget* parent)
    : QWidget(parent), m_pDocument(document), m_window{.window = {.methods = &kWindowMethods}, .view = this}
{
    // The port points into this same object, which holds because a view cannot be copied.
    m_port.window = &m_window.window;
    m_port.interiorRop = kR2MaskPen;
    m_port.contrastColor = kColorBlack;
    // Qt no longer clears the background before a paint event, so paintEvent has to cover its
    // whole area, with white when there is no image.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(200, 150);
    setFocusPolicy(Qt::StrongFocus);
    // Moves without a button give the hover feedback and the tools' tracking.
    setMouseTracking(true);
    setAttribute(Qt::WA_InputMethodEnabled);
    // The document keeps a bare pointer; the destructor takes it out again.
    m_pDocument->m_views.push_back(this);
}

CVRKView::~CVRKView()
{
    // The arrow tool hears of the closing first, while the port still has its buffers. The
    // document is used here too, so it has to outlive its views.
    ArrowSketchClosing(m_pDocument->CurrentPage());
    PortFreeBuffers(&m_port, nullptr);
    QtDcFree(m_port.windowDc);
    std::erase(m_pDocument->m_views, this);
}

RealPoint CVRKView::ClientToSketch(QPointF point) const
{
    // With scrollX at 100, a client x of 20 becomes 120.
    return {point.x() + m_port.scrollX, point.y() + m_port.scrollY};
}

void CVRKView::MakeWindowDc()
{
    const Dc* dc = m_port.windowDc;
    // The ratio is clamped before it is compared, so on a screen beyond the limit the buffer made
    // at the limit still matches and is not rebuilt for each draw.
    const qreal ratio = std::clamp(devicePixelRatioF(), 1.0, kQtDcMaxRatio);
    if (dc && dc->width == width() && dc->height == height() && QtDcRatio(dc) == ratio)
        return;
    PortFreeBuffers(&m_port, nullptr);
    QtDcFree(m_port.windowDc);
    // A window without width or height still gets a buffer of one pixel.
    m_port.windowDc = QtDcCreateScaled(std::max(width(), 1), std::max(height(), 1), ratio);
    m_port.dc = m_port.windowDc;
    ChooseHighlight();
}

void CVRKView::ChooseHighlight()
{
    if (Sketch* page = m_pDocument->CurrentPage())
        ChooseHighlightColor(page, &m_port);
}

IntRect CVRKView::VisibleSketchRect() const
{
    // The clamp comes before the narrowing to 16 bits: 40000 becomes 30000, where a bare cast
    // would wrap to -25536.
    const auto edge = [](int32_t v) { return static_cast<int16_t>(std::clamp(v, -30000, 30000)); };
    return {edge(m_port.scrollX), edge(m_port.scrollY), edge(m_port.scrollX + width()),
            edge(m_port.scrollY + height())};
}

const QImage* CVRKView::OnDraw(const QRect* area)
{
    Sketch* page = m_pDocument->CurrentPage();
    // Runs before the page is tested, so the buffer follows the window's size even when there is
    // nothing to draw.
    MakeWindowDc();
    if (!page || !m_port.windowDc)
        return nullptr;
    SketchScope scope(page);
    m_port.drawBounds = {0, 0, width(), height()};
    m_port.pageRect = m_port.drawBounds;
    // The right and bottom of a QRect are the last pixels inside it, hence the + 1 below: a window
    // 100 wide has right() 99 and is passed on as 0 to 100.
    const QRect part = area ? *area & rect() : rect();
    PortDrawSketch(&m_port, {part.left(), part.top(), part.right() + 1, part.bottom() + 1});
    return QtDcImage(m_port.dc);
}

void CVRKView::FlushUpdate(const IntRect& dirty, bool now)
{
    const DcRect area = PortDirtyArea(&m_port, {0, 0, width(), height()}, dirty);
    if (area.right <= area.left)
        return;
    const QRect part(area.left, area.top, area.right - area.left, area.bottom - area.top);
    // Qt does not allow a repaint from within a paint event, so in that case the part is only
    // queued with update.
    if (now && !m_painting)
        repaint(part);
    else
        update(part);
}

// Only the part the event asks for is drawn and copied. A drawing pass that
// found the page's objects reaching elsewhere (a large selection dragged)
// brings the scroll bars along at once, with the frame, not when the view
// timer runs out after it.
void CVRKView::paintEvent(QPaintEvent* event)
{
    const QRect area = event->rect();
    const QScopedValueRollback painting(m_painting, true);
    const Sketch* page = m_pDocument->CurrentPage();
    // A copy from before the drawing, because OnDraw may change the page's rectangle; the
    // comparison at the end finds out whether it did.
    const IntRect extent = page ? page->pageRect : kRectEmpty;
    QPainter painter(this);
    if (const QImage* image = OnDraw(&area)) {
        // The image is measured in device pixels, the target in client pixels. At ratio 2, an area
        // at x 10 and 50 wide is read from x 20, 100 wide.
        const qreal r = image->devicePixelRatio();
        painter.drawImage(QRectF(area), *image, QRectF(area.x() * r, area.y() * r, area.width() * r, area.height() * r));
    } else {
        painter.fillRect(area, Qt::white);
    }
    // Ended by hand, so that nothing FollowPageRect sets off runs with a painter still open on
    // this widget.
    painter.end();
    if (page && std::memcmp(&extent, &page->pageRect, sizeof extent) != 0)
        m_pDocument->FollowPageRect();
}

void CVRKView::resizeEvent(QResizeEvent*)
{
    // The page's window follows the active view's size, as it follows its scrolling.
    Sketch* page = m_pDocument->CurrentPage();
    if (page && m_pDocument->GetActiveView() == this)
        page->window = VisibleSketchRect();
    // The buffers are made anew at the new size.
    MakeWindowDc();
    if (page && m_port.windowDc) {
        SketchScope scope(page);
        BeginViewDrawing(&m_port);
    }
    update();
}

IntPoint CVRKView::SketchPixel(QPointF point) const
{
    return GeomPointToPixel(ClientToSketch(point));
}

static uint8_t ModifierByte(Qt::KeyboardModifiers modifiers)
{
    // Only Shift and Alt get through; Ctrl with Shift gives the same byte as Shift alone.
    uint8_t mods = 0;
    if (modifiers & Qt::ShiftModifier)
        mods |= kMouseShift;
    if (modifiers & Qt::AltModifier)
        mods |= kMouseAlt;
    return mods;
}

uint8_t ViewMouseMods(const QMouseEvent* event)
{
    return ModifierByte(event->modifiers());
}

// The shapes of the core's cursor kinds; kinds without a row show the arrow.
static Qt::CursorShape CursorOfKind(int32_t kind)
{
    static constexpr struct {
        int32_t kind;
        Qt::CursorShape shape;
    } kShapes[] = {
        {kCursorOverObject, Qt::PointingHandCursor}, {kCursorStretch, Qt::SizeHorCursor},
        {kCursorOverButton, Qt::PointingHandCursor}, {kCursorConstruct, Qt::CrossCursor},
        {kCursorText, Qt::IBeamCursor},              {kCursorTextLabel, Qt::IBeamCursor},
        {kCursorOverLabel, Qt::OpenHandCursor},      {kCursorTextEdit, Qt::IBeamCursor},
        {kCursorScrollReady, Qt::OpenHandCursor},    {kCursorScrolling, Qt::ClosedHandCursor},
        {kCursorRescaleX, Qt::SizeHorCursor},        {kCursorRescaleY, Qt::SizeVerCursor},
    };
    for (const auto& row : kShapes)
        if (row.kind == kind)
            return row.shape;
    return Qt::ArrowCursor;
}

void CVRKView::AfterEvent()
{
    // The idle step comes before the flush, so what it changes reaches the screen in the same
    // event. The cursor comes last, from the kind in force after both.
    HostIdleStep(0);
    {
        SketchScope scope(m_pDocument->CurrentPage());
        FlushSketchWindow(true);
    }
    setCursor(CursorOfKind(gCursorKind));
}

void CVRKView::mousePressEvent(QMouseEvent* event)
{
    Sketch* page = m_pDocument->CurrentPage();
    const bool right = event->button() == Qt::RightButton;
    m_pDocument->SetActiveView(this);
    // The middle button steps the toolbox within its group.
    if (event->button() == Qt::MiddleButton && HostIsToolboxVisible()) {
        KeyNavigate(kKeyRight, kKeyCycleModifier);
        HoverAtCursor(event->modifiers());
        AfterEvent();
        return;
    }
    if ((event->button() != Qt::LeftButton && !right) || !page)
        return;
    const uint8_t mods = static_cast<uint8_t>(ViewMouseMods(event) | (right ? kMouseRight : 0));
    {
        SketchScope scope(page);
        m_lastPoint = SketchPixel(event->position());
        // The core is moved to the point before it is pressed there, so its hover state fits the
        // press even when no move event came first.
        ArrowMouseMove(mods, m_lastPoint, true);
        ArrowMouseDown(mods, m_lastPoint);
        // A right press reaches the core but is not recorded as held, since the release handler
        // takes the left button only and would not clear it.
        m_pressed = !right;
    }
    AfterEvent();
}

void CVRKView::mouseMoveEvent(QMouseEvent* event)
{
    Sketch* page = m_pDocument->CurrentPage();
    if (!page)
        return;
    {
        SketchScope scope(page);
        m_lastPoint = SketchPixel(event->position());
        ArrowMouseMove(ViewMouseMods(event), m_lastPoint, true);
    }
    AfterEvent();
}

void CVRKView::mouseReleaseEvent(QMouseEvent* event)
{
    Sketch* page = m_pDocument->CurrentPage();
    if (event->button() != Qt::LeftButton || !page)
        return;
    {
        SketchScope scope(page);
        m_lastPoint = SketchPixel(event->position());
        ArrowMouseUp(ViewMouseMods(event), m_lastPoint);
    }
    // Cleared before AfterEvent, so the idle step already sees the view as released.
    m_pressed = false;
    AfterEvent();
    m_pDocument->NotifyChanged();
}

void CVRKView::mouseDoubleClickEvent(QMouseEvent* event)
{
    Sketch* page = m_pDocument->CurrentPage();
    if (event->button() != Qt::LeftButton || !page)
        return;
    {
        SketchScope scope(page);
        m_lastPoint = SketchPixel(event->position());
        // The mask drops Alt: a double click with Shift and Alt arrives with Shift alone.
        ArrowDoubleClick(static_cast<uint8_t>(ViewMouseMods(event) & kMouseShift), m_lastPoint);
        // Qt sends a double click in place of the second press, and a release still follows, so
        // the button counts as held again.
        m_pressed = true;
    }
    AfterEvent();
}

// Navigation keys go to the core's key commands; typed characters into an
// open caption or to the + - ! commands.
void CVRKView::keyPressEvent(QKeyEvent* event)
{
    // In the loop below the call stands left of the ||, so each character is delivered even after
    // an earlier one was handled.
    bool handled = false;
    if (const int32_t key = NavigationVirtualKey(event->key()))
        handled = HandleNavigationKey(key);
    else if (!(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        for (char c : CodePageFromQString(event->text()))
            if (static_cast<uint8_t>(c) >= ' ')
                handled = KeyHandleChar(c) || handled;
    if (!handled) {
        // The base class ignores the key, which passes it on to the parent widget.
        QWidget::keyPressEvent(event);
        return;
    }
    ArrowResetPoint();
    HoverAtCursor(event->modifiers());
    AfterEvent();
}

// What an input method composed (an accented letter, a word) goes into an
// open caption as one string.
void CVRKView::inputMethodEvent(QInputMethodEvent* event)
{
    std::string text = CodePageFromQString(event->commitString());
    // The cast matters for accented letters: a byte of 233 is -23 as a signed char and would be
    // erased as a control character.
    std::erase_if(text, [](char c) { return static_cast<uint8_t>(c) < ' '; });
    event->accept();
    if (text.empty() || !KeyInsertText(text.c_str()))
        return;
    ArrowResetPoint();
    AfterEvent();
}

// A key may change what lies under a resting pointer (a selection, the tool):
// the hover feedback is worked out again there, as a move would.
void CVRKView::HoverAtCursor(Qt::KeyboardModifiers modifiers)
{
    Sketch* page = m_pDocument->CurrentPage();
    const QPoint at = mapFromGlobal(QCursor::pos());
    // A pointer resting outside the view leaves the hover state and m_lastPoint as they were.
    if (!page || !rect().contains(at))
        return;
    SketchScope scope(page);
    m_lastPoint = SketchPixel(at);
    ArrowMouseMove(ModifierByte(modifiers), m_lastPoint, true);
}

void CVRKView::wheelEvent(QWheelEvent* event)
{
    // Qt reports 120 for a full notch. Rounded up, a delta of 30 gives (30 + 119) / 120 = 1 step,
    // and 240 gives 359 / 120 = 2.
    static constexpr int kNotch = 120;
    const int delta = event->angleDelta().y();
    // A purely sideways turn has a delta of 0 here. An ignored event goes on to the parent widget.
    if (delta == 0 || !HostIsToolboxVisible()) {
        event->ignore();
        return;
    }
    // A part of a notch counts as one.
    for (int steps = (std::abs(delta) + kNotch - 1) / kNotch; steps > 0; --steps)
        KeyNavigate(delta > 0 ? kKeyUp : kKeyDown, kKeyCycleModifier);
    HoverAtCursor(event->modifiers());
    AfterEvent();
}

void CVRKView::focusInEvent(QFocusEvent* event)
{
    m_pDocument->SetActiveView(this);
    QWidget::focusInEvent(event);
}

void CVRKView::EndDrag()
{
    Sketch* page = m_pDocument->CurrentPage();
    if (!m_pressed || !page)
        return;
    m_pressed = false;
    {
        SketchScope scope(page);
        bool pressed = false;
        // The core may have ended the press already, so it is asked first and gets a release only
        // if it still holds one. The document is notified either way.
        ArrowGetState(&pressed);
        if (pressed)
            ArrowMouseUp(0, m_lastPoint);
    }
    m_pDocument->NotifyChanged();
}
