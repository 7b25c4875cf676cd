#pragma once

#include <QtGlobal>

// The console reads time through this one clock so that tests can drive it
// (the away timer, countdowns, transfer rates) without waiting.
class Clock
{
public:
    virtual ~Clock() = default;

    // Milliseconds on a monotonic scale.
    static qint64 msecs();

    // Replaces the clock; nullptr restores the system clock. Not owned.
    static void setInstance(Clock* clock);

protected:
    virtual qint64 currentMsecs() const = 0;
};

// A clock that moves only when told; for tests.
class ManualClock : public Clock
{
public:
    void advance(qint64 ms) { m_now += ms; }
    void set(qint64 ms) { m_now = ms; }

protected:
    qint64 currentMsecs() const override { return m_now; }

private:
    qint64 m_now = 1000000;
};
