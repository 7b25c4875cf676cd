/*
 * Splits a byte stream into length-prefixed frames and builds them: frame() puts the payload's
 * size, 4 bytes big-endian, in front of it, and FrameReader::next() hands out each payload once
 * all of its bytes are buffered.
 */
#include "headoffice/protocol/Framing.h"

#include <QtEndian>

namespace headoffice::protocol {

QByteArray frame(const QByteArray& payload)
{
    QByteArray out(4, Qt::Uninitialized);
    qToBigEndian(quint32(payload.size()), out.data());
    out.append(payload);
    return out;
}

std::optional<QByteArray> FrameReader::next()
{
    if (m_oversized || m_buffer.size() < 4) {
        return std::nullopt;
    }
    const quint32 len = qFromBigEndian<quint32>(m_buffer.constData());
    // Once a frame is too long, the buffer is dropped and every later call returns nothing, so the
    // caller has to check oversized().
    if (qint64(len) > m_limit) {
        m_oversized = true;
        m_buffer.clear();
        return std::nullopt;
    }
    if (m_buffer.size() - 4 < qsizetype(len)) {
        return std::nullopt;
    }
    QByteArray payload = m_buffer.mid(4, qsizetype(len));
    m_buffer.remove(0, 4 + qsizetype(len));
    return payload;
}

} // namespace headoffice::protocol
