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
// Chunks are implicitly shared, not copied: a chunk may be the first bytes of
// a larger buffer, which its owner reuses once no pipe holds it any more. The
// queue is bounded: push() waits while too much is still to be handled.
class TChunkPipe
{
public:
    // The consumer returns false to fail the pipe; later chunks are dropped.
    explicit TChunkPipe(std::function<bool(const char* data, qsizetype size)> consumer);
    ~TChunkPipe();
    TChunkPipe(const TChunkPipe&) = delete;
    TChunkPipe& operator=(const TChunkPipe&) = delete;

    // The first `size` bytes of `buffer` (all of it when negative). False once
    // the consumer has failed.
    bool push(const QByteArray& buffer, qsizetype size = -1);
    // Waits until every chunk has been handled; false when the consumer failed.
    bool finish();

private:
    void run();

    // Small enough that the buffers of a download are used again while it
    // runs (fresh memory costs a page fault for every page).
    static constexpr qsizetype MaxQueuedBytes = 8 << 20;

    struct Chunk
    {
        QByteArray buffer;
        qsizetype size = 0;
    };

    std::function<bool(const char*, qsizetype)> m_consumer;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Chunk> m_queue;
    qsizetype m_queuedBytes = 0;
    bool m_closed = false;
    bool m_failed = false;
    std::thread m_thread;
};
