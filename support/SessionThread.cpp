#include "support/SessionThread.h"

#include <QEventLoop>
#include <QMutex>
#include <QMutexLocker>
#include <QObject>
#include <QThread>
#include <QWaitCondition>

namespace {

// One call between the two threads. The caller's loop is set only while the
// caller is inside it, and read by the session's thread under the mutex, so a
// quit is never posted to a loop that has gone.
struct CallState
{
    QMutex mutex;
    QWaitCondition finished;
    bool done = false;
    QEventLoop* loop = nullptr;
};

} // namespace

TSessionThread::TSessionThread()
    : m_thread(std::make_unique<QThread>())
    , m_context(std::make_unique<QObject>())
{
    m_thread->setObjectName(QStringLiteral("head-office session"));
    m_context->moveToThread(m_thread.get());
    m_thread->start();
}

TSessionThread::~TSessionThread()
{
    // The thread never waits for the caller: it ends once the call in progress
    // has returned, which its driver bounds.
    m_thread->quit();
    m_thread->wait();
}

void TSessionThread::run(const std::function<void()>& work, bool handleEvents,
                         const std::function<void()>& onInterrupted)
{
    if (!m_thread->isRunning() || QThread::currentThread() == m_thread.get()) {
        work(); // nothing else could run it
        return;
    }
    const auto state = std::make_shared<CallState>();
    QEventLoop loop;
    if (handleEvents) {
        state->loop = &loop;
    }
    QMetaObject::invokeMethod(
        m_context.get(),
        [state, &work] {
            work();
            const QMutexLocker lock(&state->mutex);
            state->done = true;
            if (state->loop) {
                QMetaObject::invokeMethod(state->loop, &QEventLoop::quit, Qt::QueuedConnection);
            }
            state->finished.wakeAll();
        },
        Qt::QueuedConnection);
    if (handleEvents) {
        loop.exec();
        QMutexLocker lock(&state->mutex);
        state->loop = nullptr;
        if (!state->done && onInterrupted) {
            lock.unlock();
            onInterrupted();
            lock.relock();
        }
    }
    QMutexLocker lock(&state->mutex);
    while (!state->done) {
        state->finished.wait(&state->mutex);
    }
}
