/*
 * A bounded producer–consumer pipe: push queues buffers from the caller's thread, and a worker
 * thread started in the constructor hands each one to the consumer in order. A producer blocks
 * while MaxQueuedBytes or more are queued. The first consumer failure empties the queue and makes
 * later pushes return false; finish closes the queue, waits for the worker to drain it and reports
 * success.
 */
#include "update/ChunkPipe.h"

TChunkPipe::TChunkPipe(std::function<bool(const char*, qsizetype)> consumer)
    : m_consumer(std::move(consumer))
    , m_thread([this] { run(); })
{
}

TChunkPipe::~TChunkPipe()
{
    finish();
}

bool TChunkPipe::push(const QByteArray& buffer, qsizetype size)
{
    // A negative size means the whole buffer; larger sizes are clamped, so size 10 on a 4-byte
    // buffer queues 4 bytes.
    const Chunk chunk{buffer, size < 0 ? buffer.size() : qMin(size, buffer.size())};
    std::unique_lock lock(m_mutex);
    // Only the level before pushing is checked, so one chunk may take the queue past the bound.
    m_changed.wait(lock, [&] { return m_failed || m_queuedBytes < MaxQueuedBytes; });
    if (m_failed)
        return false;
    m_queue.push_back(chunk);
    m_queuedBytes += chunk.size;
    m_changed.notify_all();
    return true;
}

bool TChunkPipe::finish()
{
    {
        std::lock_guard lock(m_mutex);
        m_closed = true;
    }
    m_changed.notify_all();
    // The joinable check makes a second finish, such as the destructor's after an explicit call,
    // harmless.
    if (m_thread.joinable())
        m_thread.join();
    return !m_failed;
}

void TChunkPipe::run()
{
    for (;;) {
        Chunk chunk;
        {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [&] { return m_closed || !m_queue.empty(); });
            if (m_queue.empty())
                return; // closed and drained
            chunk = std::move(m_queue.front());
            m_queue.pop_front();
        }
        // Once failed, chunks still queued are dropped without calling the consumer.
        const bool ok = m_failed || m_consumer(chunk.buffer.constData(), chunk.size);
        std::lock_guard lock(m_mutex);
        m_queuedBytes -= chunk.size;
        chunk.buffer = QByteArray(); // given back before the next one is waited for
        if (!ok) {
            m_failed = true;
            m_queue.clear();
            m_queuedBytes = 0;
        }
        m_changed.notify_all();
    }
}
