// The driver lives as a child of the application object, so it goes with it.
// Its two timers never run together: the 20 ms one takes over while a popup
// menu or a modal window is up and hands back once they are gone.
#include "platform/qt/host_idle.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTimer>
#include <QWindow>

#include "core/base/idle.h"
#include "core/base/rect.h"
#include "core/model/sketch.h"
#include "platform/qt/host_registry.h"
#include "platform/qt/host_services.h"

namespace {

constexpr int kModalIntervalMs = 20;

int32_t gHolds = 0;
uint64_t gSteps = 0;

// A popup menu or a modal window: the event loop that runs is not the main one.
bool ModalLoopUp()
{
    if (QGuiApplication::modalWindow())
        return true;
    for (const QWindow* window : QGuiApplication::topLevelWindows())
        if (window->isVisible() && window->type() == Qt::Popup)
            return true;
    return false;
}

class IdleDriver : public QObject {
public:
    IdleDriver()
    {
        m_zero.setInterval(0);
        m_modal.setInterval(kModalIntervalMs);
        m_modal.setTimerType(Qt::PreciseTimer);
        connect(&m_zero, &QTimer::timeout, this, [this] { RunStep(); });
        connect(&m_modal, &QTimer::timeout, this, [this] { RunModalTick(); });
        if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance())
            connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this] { Kick(); });
    }

    // Starts the timer that the work and the kind of loop call for. A running
    // zero timer's next step finds a modal loop that has come up itself.
    void Kick()
    {
        if (gHolds || m_zero.isActive() || !HostCoreHasWork())
            return;
        if (!ModalLoopUp()) {
            m_modal.stop();
            m_count = 0;
            m_zero.start();
        } else if (!gModalAlert && !m_modal.isActive()) {
            m_due.start();
            m_modal.start();
        }
    }

private:
    void RunStep()
    {
        if (gHolds || ModalLoopUp()) {
            m_zero.stop();
            Kick();
            return;
        }
        ++gSteps;
        HostIdleStep(m_count++);
        if (!HostCoreHasWork())
            m_zero.stop();
    }

    // A tick that came late makes the next one skipped, so a slow step does
    // not take the whole time of the menu's loop.
    void RunModalTick()
    {
        const qint64 late = m_due.restart() - kModalIntervalMs;
        if (gHolds || gModalAlert || !ModalLoopUp() || !HostCoreHasWork()) {
            m_modal.stop();
            Kick();
            return;
        }
        if (m_skipNext) {
            m_skipNext = false;
            return;
        }
        ++gSteps;
        HostIdleStep(0);
        m_skipNext = late > kModalIntervalMs;
    }

    QTimer m_zero;
    QTimer m_modal;
    QElapsedTimer m_due;
    uint32_t m_count = 0;
    bool m_skipNext = false;
};

IdleDriver* gDriver = nullptr;

}  // namespace

bool HostCoreHasWork()
{
    if (!gFrontSketch || !gHostMenusReady)
        return false;
    return (gIdleTasks && !gModalAlert) || !RectIsEmpty(gFrontSketch->dirty);
}

void HostStartIdleDriver()
{
    if (gDriver || !QCoreApplication::instance())
        return;
    gDriver = new IdleDriver;
    gDriver->setParent(QCoreApplication::instance());
    QObject::connect(gDriver, &QObject::destroyed, [] { gDriver = nullptr; });
    HostWatchArrowKeys();
}

void HostKickIdleDriver()
{
    if (gDriver)
        gDriver->Kick();
}

void HostStopIdleDriver()
{
    delete gDriver;
}

uint64_t HostIdleDriverSteps()
{
    return gSteps;
}

HostIdleHold::HostIdleHold()
{
    ++gHolds;
}

HostIdleHold::~HostIdleHold()
{
    --gHolds;
}
