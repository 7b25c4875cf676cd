/*
 * Watches for idleness: an application-wide event filter restarts the idle clock on every key
 * press, and a repeating timer calls check, which compares the cursor with the previous sample.
 * Sleep is emitted once, when the clock passes SleepInterval; m_idle then holds off both Sleep and
 * ActiveTimer until movement or a key restarts the clock.
 */
#include "support/AwayTimer.h"

#include "support/Clock.h"

#include <QCoreApplication>
#include <QCursor>
#include <QEvent>

TAwayTimer::TAwayTimer(QObject* parent)
    : QObject(parent)
    , m_cursor([] { return QCursor::pos(); })
{
    m_lastActivity = Clock::msecs();
    m_lastCursor = m_cursor();
    m_timer.setInterval(m_monitorInterval);
    connect(&m_timer, &QTimer::timeout, this, &TAwayTimer::check);
    // With no application object no filter is installed, so only cursor movement restarts the
    // clock.
    if (QCoreApplication::instance()) {
        QCoreApplication::instance()->installEventFilter(this);
    }
}

TAwayTimer::~TAwayTimer()
{
    if (QCoreApplication::instance()) {
        QCoreApplication::instance()->removeEventFilter(this);
    }
}

void TAwayTimer::setActive(bool active)
{
    m_active = active;
    if (active) {
        // start restarts the interval from now, so the first check comes one full interval after
        // activation.
        m_timer.start(m_monitorInterval);
    } else {
        m_timer.stop();
    }
}

void TAwayTimer::setMonitorInterval(int ms)
{
    m_monitorInterval = ms;
    m_timer.setInterval(ms);
}

qint64 TAwayTimer::idleMsecs() const
{
    return Clock::msecs() - m_lastActivity;
}

void TAwayTimer::setCursorSource(CursorSource source)
{
    m_cursor = std::move(source);
    m_lastCursor = m_cursor();
}

void TAwayTimer::restartIdleClock()
{
    m_lastActivity = Clock::msecs();
    m_idle = false;
}

void TAwayTimer::check()
{
    if (!m_active) {
        return;
    }
    const QPoint pos = m_cursor();
    if (pos != m_lastCursor) {
        m_lastCursor = pos;
        restartIdleClock();
    } else if (m_sleepInterval != 0 && !m_idle && idleMsecs() > m_sleepInterval) {
        m_idle = true;
        emit Sleep();
    }
    if (!m_idle) {
        emit ActiveTimer();
    }
}

bool TAwayTimer::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        restartIdleClock();
    }
    return QObject::eventFilter(watched, event);
}
