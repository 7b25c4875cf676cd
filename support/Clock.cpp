/*
 * Clock::msecs reads the clock given to setInstance, or, when none is set, a monotonic timer
 * shared by the whole process.
 */
#include "support/Clock.h"

#include <QElapsedTimer>

namespace {
class SystemClock : public Clock
{
protected:
    qint64 currentMsecs() const override
    {
        // Started on the first read, so system time counts from then.
        static QElapsedTimer timer = [] {
            QElapsedTimer t;
            t.start();
            return t;
        }();
        return timer.elapsed();
    }
};

SystemClock g_system;
Clock* g_clock = nullptr;
} // namespace

qint64 Clock::msecs()
{
    return (g_clock ? g_clock : static_cast<Clock*>(&g_system))->currentMsecs();
}

void Clock::setInstance(Clock* clock)
{
    g_clock = clock;
}
