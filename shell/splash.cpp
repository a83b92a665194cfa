/*
 * Manages the one window that shows a drawn picture with credits over it, from its creation to its
 * deferred deletion. ShowSplash makes it, and the constructor registers it in gSplash, starts the
 * credits and puts an event filter on the whole application. CloseSplash, reached from the filter,
 * from the splash's timer or from a caller, clears gSplash before it hides the window, so a closed
 * window can still exist for a while; the timer slots compare gSplash with this for that reason.
 * Each paint composes picture and credits afresh in an off-screen buffer.
 */
#include "shell/splash.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QPaintEvent>
#include <QScreen>
#include <QWindow>

#include "core/text/credits.h"
#include "platform/qt/graphics_port.h"
#include "platform/qt/qt_dc.h"

namespace {

bool gShowSplash = true;
CSplashWnd* gSplash = nullptr;

// A dialog coming up, an alert among them: it must not lie behind the window.
bool IsDialogShown(const QObject* watched, const QEvent* event)
{
    return event->type() == QEvent::Show && qobject_cast<const QDialog*>(watched) &&
           static_cast<const QWidget*>(watched)->isWindow();
}

// Sees every press in the program while a window is open: the window goes,
// and the press goes on unless it was the window's own. A dialog that shows
// sends the window away too.
class SplashFilter : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::NonClientAreaMouseButtonPress:
        case QEvent::KeyPress:
            break;
        default:
            if (gSplash && IsDialogShown(watched, event))
                CloseSplash();
            return false;
        }
        CSplashWnd* splash = gSplash;
        if (!splash)
            return false;
        // Qt hands a mouse press to the native window first and to the widget afterwards, so
        // either object counts as the window itself; returning true then stops the event there.
        const bool own = watched == splash || watched == splash->windowHandle();
        CloseSplash();
        return own;
    }
};

SplashFilter* gFilter = nullptr;

bool ScreenIsTrueColor()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return !screen || screen->depth() > 8;
}

// A circle through three points, the triangle they make and its medians.
void DrawConstruction(QPainter* painter, bool trueColor)
{
    const QPointF centre(150, 84);
    const double radius = 62;
    // The corners are (150, 22), about (96.3, 115) and (203.7, 115): 0.866 is close to half the
    // root of 3, so the triangle is equilateral and its medians cross at the circle's centre.
    const QPointF a = centre + QPointF(0, -radius);
    const QPointF b = centre + QPointF(-radius * 0.866, radius * 0.5);
    const QPointF c = centre + QPointF(radius * 0.866, radius * 0.5);
    painter->setPen(QPen(QColor(40, 70, 160), 2));
    painter->setBrush(trueColor ? QColor(200, 215, 245) : QColor(192, 192, 192));
    painter->drawEllipse(centre, radius, radius);
    painter->setBrush(Qt::NoBrush);
    painter->setPen(QPen(QColor(0, 110, 60), 2));
    painter->drawPolygon(QPolygonF({a, b, c}));
    painter->setPen(QPen(QColor(90, 90, 90), 1, Qt::DashLine));
    for (const auto& [from, x, y] : {std::tuple{a, b, c}, std::tuple{b, c, a}, std::tuple{c, a, b}})
        painter->drawLine(from, (x + y) / 2);
    painter->setPen(Qt::black);
    painter->setBrush(QColor(0, 150, 190));
    for (const QPointF& p : {a, b, c, centre})
        painter->drawEllipse(p, 4, 4);
}

// The centre of the main window once it has a place (shown, or placed by its
// start-up), else of its screen.
QPoint PlaceCentre(const QWidget* parent)
{
    if (parent && (parent->isVisible() || parent->testAttribute(Qt::WA_Moved)))
        return parent->frameGeometry().center();
    const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry().center() : QPoint();
}

}  // namespace

QImage SplashPicture(bool trueColor)
{
    QImage picture(CSplashWnd::kPictureWidth, CSplashWnd::kPictureHeight, QImage::Format_RGB32);
    QPainter painter(&picture);
    if (trueColor) {
        QLinearGradient sky(0, 0, CSplashWnd::kPictureWidth, 0);
        sky.setColorAt(0, QColor(214, 226, 244));
        sky.setColorAt(1, Qt::white);
        painter.fillRect(picture.rect(), sky);
        painter.setRenderHint(QPainter::Antialiasing);
    } else {
        painter.fillRect(picture.rect(), Qt::white);
    }
    DrawConstruction(&painter, trueColor);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(40, 70, 160), 1));
    // A one-pixel pen draws a rectangle one pixel wider and taller than its size, so without this
    // shrinking the right and bottom edges would fall outside the picture.
    painter.drawRect(picture.rect().adjusted(0, 0, -1, -1));
    return picture;
}

CSplashWnd::CSplashWnd(QWidget* parent, bool about)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      m_bAbout(about),
      m_bTrueColor(ScreenIsTrueColor())
{
    gSplash = this;
    m_picture = SplashPicture(m_bTrueColor);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFixedSize(m_picture.size());
    setCursor(Qt::ArrowCursor);
    setWindowTitle(tr("Welcome"));
    // Needs the fixed size set above: for 627 by 168, rect().center() is (313, 83), the offset
    // from the top left corner to the wanted centre.
    move(PlaceCentre(parent) - rect().center());
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &CSplashWnd::OnTimer);
    m_timer.start(about ? kAboutDelayMs : kSplashDelayMs);
    connect(&m_creditsTimer, &QTimer::timeout, this, &CSplashWnd::StepCredits);
    m_bCreditsReady = AboutCreditsStart();
    // An earlier window that is closed but not yet deleted may have left the filter installed; it
    // is then used again.
    if (!gFilter) {
        gFilter = new SplashFilter;
        qApp->installEventFilter(gFilter);
    }
}

CSplashWnd::~CSplashWnd()
{
    // Still registered means destroyed without CloseSplash, for example along with its parent, so
    // the credits are ended here. If another window has opened meanwhile, both its credits and the
    // filter stay.
    if (gSplash == this) {
        gSplash = nullptr;
        AboutCreditsEnd();
    }
    if (gFilter && !gSplash) {
        qApp->removeEventFilter(gFilter);
        delete gFilter;
        gFilter = nullptr;
    }
    QtDcFree(m_buffer);
}

// A closed window waiting for its deletion does nothing more: the credits
// may be another window's by then.
void CSplashWnd::OnTimer()
{
    m_timer.stop();
    if (gSplash != this)
        return;
    if (!m_bAbout) {
        CloseSplash();
        return;
    }
    m_bCreditsRunning = true;
    m_creditsTimer.start(kCreditsStepMs);
}

void CSplashWnd::StepCredits()
{
    if (gSplash != this)
        return;
    AboutCreditsTick();
    update(QRect(kCreditsBandLeft, 0, width() - kCreditsBandLeft, height()));
}

QImage CSplashWnd::Render()
{
    if (!m_buffer)
        m_buffer = QtDcCreate(width(), height());
    if (!m_buffer)
        return m_picture;
    // The picture is drawn over the whole buffer each time, which wipes the credits of the step
    // before.
    if (QPainter* painter = QtDcPainter(m_buffer))
        painter->drawImage(0, 0, m_picture);
    if (m_bCreditsReady) {
        GraphicsPort port{};
        port.dc = m_buffer;
        port.windowDc = m_buffer;
        port.drawBounds = {0, 0, width(), height()};
        port.clientRect = port.drawBounds;
        port.pageRect = port.drawBounds;
        port.contrastColor = kColorBlack;
        DcSetBkMode(m_buffer, kBkTransparent);
        DcSetTextColor(m_buffer, m_bTrueColor ? kColorBlack : kColorWhite);
        AboutCreditsPaint(&port, width() - 20, 0, kPictureHeight);
    }
    return QtDcImage(m_buffer)->copy();
}

void CSplashWnd::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const QRect area = event->rect();
    painter.drawImage(area.topLeft(), Render(), area);
}

void SetSplashOption(bool show)
{
    gShowSplash = show;
}

void ShowSplash(QWidget* parent, bool about)
{
    if (!gShowSplash || gSplash)
        return;
    auto* splash = new CSplashWnd(parent, about);
    splash->show();
    // repaint draws at once, so the picture does not have to wait for the event loop to run.
    splash->repaint();
}

CSplashWnd* SplashWindow()
{
    return gSplash;
}

void CloseSplash()
{
    CSplashWnd* splash = gSplash;
    if (!splash)
        return;
    // Cleared first, so that events raised by the hiding and repainting below find no open window
    // and a nested call returns at once.
    gSplash = nullptr;
    AboutCreditsEnd();
    splash->hide();
    // Deferred because the call may come from the window's own timer slot, which is still running
    // on the object.
    splash->deleteLater();
    if (QWidget* main = splash->parentWidget())
        main->repaint();
}
