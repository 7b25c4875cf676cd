#pragma once

#include <QObject>
#include <QPoint>
#include <QTimer>

#include <functional>

// Watches for an installer who has walked away. It keeps an idle clock that a key
// press anywhere in the application restarts at once; while active it checks once
// per MonitorInterval whether the mouse cursor moved since the last check (which
// also restarts the idle clock) and, once the idle clock has run past
// SleepInterval, emits Sleep exactly once. Every check that does not find the
// installer idle emits ActiveTimer, which drives the countdown display.
class TAwayTimer : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool Active READ Active WRITE setActive)
    Q_PROPERTY(int MonitorInterval READ MonitorInterval WRITE setMonitorInterval)
    Q_PROPERTY(int SleepInterval READ SleepInterval WRITE setSleepInterval)

public:
    using CursorSource = std::function<QPoint()>;

    explicit TAwayTimer(QObject* parent = nullptr);
    ~TAwayTimer() override;

    bool Active() const { return m_active; }
    void setActive(bool active);
    int MonitorInterval() const { return m_monitorInterval; }
    void setMonitorInterval(int ms);
    int SleepInterval() const { return m_sleepInterval; }
    void setSleepInterval(int ms) { m_sleepInterval = ms; }

    bool isIdle() const { return m_idle; }
    // Milliseconds since the idle clock last restarted.
    qint64 idleMsecs() const;

    // One check, as the interval timer runs it; public so tests need not wait.
    void check();

    // Where the cursor position comes from; tests put their own in.
    void setCursorSource(CursorSource source);

signals:
    void Sleep();
    void ActiveTimer();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void restartIdleClock();

    QTimer m_timer;
    bool m_active = false;
    int m_monitorInterval = 60000;
    int m_sleepInterval = 60000;
    bool m_idle = false;
    qint64 m_lastActivity = 0;
    QPoint m_lastCursor;
    CursorSource m_cursor;
};
