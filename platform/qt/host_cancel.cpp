// Polling for a user cancel. Qt has no queue to peek, so a poll lets the
// pending events run with an application event filter that holds back every
// mouse press and key press: afterwards the one the poll looks for (a left
// click, any key, Escape) is swallowed and the others are posted again in
// their order, so they wait as they would in a queue. The release that
// belongs to a swallowed press is swallowed too whenever it comes.
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>

#include <memory>
#include <vector>

#include "core/model/host_calls.h"
#include "platform/qt/host_idle.h"

namespace {

struct HeldEvent {
    QPointer<QObject> receiver;
    std::unique_ptr<QEvent> event;
};

class CancelFilter : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (SwallowsRelease(event))
            return true;
        if (!polling || (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::KeyPress &&
                         event->type() != QEvent::MouseButtonDblClick))
            return QObject::eventFilter(watched, event);
        held.push_back({watched, std::unique_ptr<QEvent>(event->clone())});
        return true;
    }

    bool SwallowsRelease(const QEvent* event)
    {
        if (swallowLeftRelease && event->type() == QEvent::MouseButtonRelease &&
            static_cast<const QMouseEvent*>(event)->button() == Qt::LeftButton) {
            swallowLeftRelease = false;
            return true;
        }
        if (swallowKeyRelease && event->type() == QEvent::KeyRelease &&
            !static_cast<const QKeyEvent*>(event)->isAutoRepeat()) {
            swallowKeyRelease = false;
            return true;
        }
        return false;
    }

    bool polling = false;
    bool swallowLeftRelease = false;
    bool swallowKeyRelease = false;
    std::vector<HeldEvent> held;
};

CancelFilter* gFilter = nullptr;

CancelFilter* Filter()
{
    if (!gFilter && QCoreApplication::instance()) {
        gFilter = new CancelFilter;
        gFilter->setParent(QCoreApplication::instance());
        QObject::connect(gFilter, &QObject::destroyed, [] { gFilter = nullptr; });
        QCoreApplication::instance()->installEventFilter(gFilter);
    }
    return gFilter;
}

bool IsLeftPress(const QEvent& event)
{
    return event.type() == QEvent::MouseButtonPress && static_cast<const QMouseEvent&>(event).button() == Qt::LeftButton;
}

bool IsKeyPress(const QEvent& event)
{
    return event.type() == QEvent::KeyPress;
}

bool IsEscape(const QEvent& event)
{
    return IsKeyPress(event) && static_cast<const QKeyEvent&>(event).key() == Qt::Key_Escape;
}

// The held event the kinds ask for, in the order click, any key, Escape
// (only when it is the first key held); null when there is none.
const HeldEvent* FindCancel(const std::vector<HeldEvent>& held, int32_t kinds)
{
    if (kinds & kCancelClick)
        for (const HeldEvent& h : held)
            if (IsLeftPress(*h.event))
                return &h;
    const HeldEvent* firstKey = nullptr;
    for (const HeldEvent& h : held)
        if (!firstKey && IsKeyPress(*h.event))
            firstKey = &h;
    if (firstKey && ((kinds & kCancelKeyPress) || ((kinds & kCancelEscape) && IsEscape(*firstKey->event))))
        return firstKey;
    return nullptr;
}

}  // namespace

bool PollUserCancel(int32_t kinds)
{
    CancelFilter* filter = Filter();
    if (!filter)
        return false;
    {
        HostIdleHold hold;
        filter->polling = true;
        QCoreApplication::processEvents(QEventLoop::ExcludeSocketNotifiers);
        filter->polling = false;
    }
    std::vector<HeldEvent> held = std::move(filter->held);
    filter->held.clear();
    const HeldEvent* cancel = FindCancel(held, kinds);
    if (cancel) {
        filter->swallowLeftRelease = IsLeftPress(*cancel->event);
        filter->swallowKeyRelease = !filter->swallowLeftRelease;
    }
    for (HeldEvent& h : held)
        if (&h != cancel && h.receiver)
            QCoreApplication::postEvent(h.receiver, h.event.release());
    return cancel != nullptr;
}
