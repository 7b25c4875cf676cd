#pragma once

#include <QByteArray>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

// A thread of its own that hands chunks of data, in the order they were
// pushed, to one consumer (a file being written, a hash). A download pushes
// each chunk to two of them, so receiving, writing and hashing overlap.
// Chunks are implicitly shared, not copied. The queue is bounded: push()
// waits while too much is still to be handled.
class TChunkPipe
{
public:
    // The consumer returns false to fail the pipe; later chunks are dropped.
    explicit TChunkPipe(std::function<bool(const QByteArray&)> consumer);
    ~TChunkPipe();
    TChunkPipe(const TChunkPipe&) = delete;
    TChunkPipe& operator=(const TChunkPipe&) = delete;

    // False once the consumer has failed.
    bool push(const QByteArray& chunk);
    // Waits until every chunk has been handled; false when the consumer failed.
    bool finish();

private:
    void run();

    static constexpr qsizetype MaxQueuedBytes = 64 << 20;

    std::function<bool(const QByteArray&)> m_consumer;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<QByteArray> m_queue;
    qsizetype m_queuedBytes = 0;
    bool m_closed = false;
    bool m_failed = false;
    std::thread m_thread;
};
