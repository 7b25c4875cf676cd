#pragma once

#include <functional>
#include <memory>

class QObject;
class QThread;

// A thread of its own for the calls of one session that may wait long for a
// server. A call runs there while the calling thread either keeps handling its
// own events (a window stays responsive and closable, whatever the driver does
// with its thread) or simply waits (a command line has nothing to handle).
//
// Every call returns only once its work has run: the work may use what lives
// on the caller's stack. The thread only ever runs one call at a time, in the
// order they came, and never waits for the calling thread, so joining it ends
// as soon as the call in progress returns.
class TSessionThread
{
public:
    TSessionThread();
    // Waits for the call in progress (if any) and ends the thread.
    ~TSessionThread();
    TSessionThread(const TSessionThread&) = delete;
    TSessionThread& operator=(const TSessionThread&) = delete;

    // Runs work on the thread and returns once it has run. With handleEvents
    // the calling thread's events are handled meanwhile. When that event
    // handling ends before the work has (the program quits: every event loop
    // of the main thread is told to end, and none starts again),
    // onInterrupted runs once and the caller blocks for the rest of the work.
    void run(const std::function<void()>& work, bool handleEvents,
             const std::function<void()>& onInterrupted = {});

    QThread* thread() const { return m_thread.get(); }

private:
    std::unique_ptr<QThread> m_thread;
    std::unique_ptr<QObject> m_context; // lives on m_thread; carries the queued work
};
