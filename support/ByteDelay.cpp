#include "support/ByteDelay.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

#include <thread>

TByteDelay::TByteDelay(QObject* parent)
    : QObject(parent)
{
}

void TByteDelay::ExecDelay()
{
    if (m_duration <= 0)
        return;
    try {
        // Real time on purpose: this is a pause, not a countdown a test drives.
        const QDeadlineTimer deadline(m_duration, Qt::PreciseTimer);
        if (!QCoreApplication::instance()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(m_duration));
            return;
        }
        // The wake-up timer ends the wait for events at the deadline; it is
        // re-armed on every turn, so an early tick cannot leave us waiting.
        QTimer wake;
        wake.setSingleShot(true);
        wake.setTimerType(Qt::PreciseTimer);
        while (!deadline.hasExpired()) {
            const qint64 ns = deadline.remainingTimeNSecs();
            wake.start(int((ns + 999999) / 1000000));
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        }
    } catch (...) {
        // A pause must never turn a handler's failure into the caller's.
    }
}
