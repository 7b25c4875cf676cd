#pragma once

// Frames on the stream: a 4-byte big-endian payload length, then the payload.
// A frame longer than the reader's limit is a protocol error: the reader stops
// and the connection is to be closed, so a bad length never makes anyone
// allocate or wait for gigabytes.

#include <QByteArray>

#include <optional>

namespace headoffice::protocol {

// Requests carry one statement and its binds; replies may carry a large result.
constexpr qint64 MaxRequestFrame = 16 * 1024 * 1024;
constexpr qint64 MaxReplyFrame = 1024LL * 1024 * 1024;

QByteArray frame(const QByteArray& payload);

class FrameReader
{
public:
    explicit FrameReader(qint64 limit) : m_limit(limit) {}

    void append(const QByteArray& bytes) { m_buffer.append(bytes); }
    void append(const char* bytes, qsizetype size) { m_buffer.append(bytes, size); }
    // The limit for frames from now on (a connection takes larger requests once logged in).
    void setLimit(qint64 limit) { m_limit = limit; }
    // The next complete frame's payload, if one has arrived.
    std::optional<QByteArray> next();
    // True once a frame announced more than the limit.
    bool oversized() const { return m_oversized; }

private:
    QByteArray m_buffer;
    qint64 m_limit;
    bool m_oversized = false;
};

} // namespace headoffice::protocol
