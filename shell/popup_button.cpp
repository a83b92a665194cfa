/*
 * A push button that opens a menu when pressed. The left mouse button, the mnemonic's key-up and
 * the Alt shortcut all lead to OpenMenu, which raises the global busy flag and keeps idle steps
 * running while the menu is up. A button with items tracks them itself and reports the chosen id
 * through onCommand; one without items reports an id derived from its own and leaves the menu to
 * the handler.
 */
#include "shell/popup_button.h"

#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

#include <cctype>

#include "platform/qt/code_page.h"
#include "platform/qt/host_services.h"
#include "shell/dialog_base.h"

namespace {

constexpr int kIdleTickMs = 20;
constexpr int kTitleMax = 80;
constexpr int kArrowMinWidth = 22;

// The idle step under an open menu; a step that overran its tick skips the next one.
class MenuIdleTimer {
public:
    MenuIdleTimer()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Tick(); });
        m_timer.start(kIdleTickMs);
    }

private:
    void Tick()
    {
        if (m_skip) {
            m_skip = false;
            return;
        }
        QElapsedTimer step;
        step.start();
        HostIdleStep(0);
        // A step of 25 ms makes the next tick return at once, which gives the menu's event loop
        // time to catch up; one of exactly 20 ms does not.
        m_skip = step.elapsed() > kIdleTickMs;
    }

    QTimer m_timer;
    bool m_skip = false;
};

// Clears the flag on every way out of the scope, early returns included. It is a flag and not a
// count, so scopes must not nest.
class BusyScope {
public:
    BusyScope() { gPopupMenuBusy = true; }
    ~BusyScope() { gPopupMenuBusy = false; }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;
};

}  // namespace

CPopupMenuButton::CPopupMenuButton(QWidget* parent) : QPushButton(parent) {}

// Reads the mnemonic from the current text, so it has to run after the text is set. The letter is
// upper-cased to match Qt's key codes: "&Target" gives 'T'. No ampersand, or one at the very end,
// gives 0 for none.
void CPopupMenuButton::Attach()
{
    const std::string text = CodePageFromQString(this->text());
    const size_t amp = text.find('&');
    m_mnemonic = amp != std::string::npos && amp + 1 < text.size()
                     ? std::toupper(static_cast<unsigned char>(text[amp + 1]))
                     : 0;
}

void CPopupMenuButton::AddItem(const std::string& text)
{
    m_items.push_back(text);
}

void CPopupMenuButton::SetNormalArrow(bool normal)
{
    m_normalArrow = normal;
    update();
}

int32_t CPopupMenuButton::TrackItems()
{
    QMenu menu(this);
    QAction* title = menu.addAction(text().left(kTitleMax));
    title->setEnabled(false);
    menu.addSeparator();
    for (size_t i = 0; i < m_items.size(); ++i) {
        if (m_items[i] == "-") {
            menu.addSeparator();
            continue;
        }
        QAction* item = menu.addAction(CodePageToQString(m_items[i]));
        // Separators use up an id too: for the items A, "-", B the ids are m_firstId and m_firstId
        // + 2.
        item->setData(m_firstId + static_cast<int32_t>(i));
    }
    const QAction* chosen = menu.exec(mapToGlobal(QPoint(0, 0)));
    // 0 stands for a dismissed menu, so no item may have that id.
    return chosen ? chosen->data().toInt() : 0;
}

void CPopupMenuButton::OpenMenu()
{
    // Both objects last until the function returns, so onCommand still runs with the busy flag set
    // and the idle timer alive.
    BusyScope busy;
    MenuIdleTimer idle;
    if (m_items.empty()) {
        if (onCommand)
            onCommand(property(kControlIdProperty).toInt() + kPopupOwnerMenuOffset, this);
        return;
    }
    const int32_t id = TrackItems();
    if (id != 0 && onCommand)
        onCommand(id, this);
}

void CPopupMenuButton::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QPushButton::mousePressEvent(event);
        return;
    }
    // The menu opens on the press, and OpenMenu returns only when it is done, so the button looks
    // pressed meanwhile.
    setDown(true);
    OpenMenu();
    setDown(false);
}

void CPopupMenuButton::keyReleaseEvent(QKeyEvent* event)
{
    // Auto-repeat sends key-ups while the key is held; those must not open the menu.
    if (m_mnemonic != 0 && event->key() == m_mnemonic && !event->isAutoRepeat()) {
        OpenMenu();
        return;
    }
    QPushButton::keyReleaseEvent(event);
}

bool CPopupMenuButton::event(QEvent* event)
{
    // Alt and the mnemonic open the menu as the letter's key-up does.
    if (event->type() == QEvent::Shortcut) {
        OpenMenu();
        return true;
    }
    return QPushButton::event(event);
}

void CPopupMenuButton::paintEvent(QPaintEvent* event)
{
    QPushButton::paintEvent(event);
    int r = width();
    // Centres the arrow on a narrow button: at width 16, r becomes 19 and the arrow spans 4 to 12.
    // At width 60 it spans 45 to 53, near the right edge.
    if (width() < kArrowMinWidth)
        r += (kArrowMinWidth - width()) / 2;
    const auto triangle = [r](int shift) {
        QPainterPath path;
        path.moveTo(r - 15 + shift, 8 + shift);
        path.lineTo(r - 7 + shift, 8 + shift);
        path.lineTo(r - 11 + shift, 12 + shift);
        path.closeSubpath();
        return path;
    };
    QPainter painter(this);
    if (!isEnabled() || !m_normalArrow) {
        painter.fillPath(triangle(0), Qt::gray);
        // Painted second and one pixel down and right, the white covers most of the gray and
        // leaves an etched edge.
        painter.fillPath(triangle(1), Qt::white);
    } else {
        painter.fillPath(triangle(0), Qt::black);
    }
}
