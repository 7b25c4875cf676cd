/*
 * Encodes and decodes the protocol's primitive fields: big-endian integers, length-prefixed UTF-8
 * strings and tagged values. Writer keeps a buffer larger than its content plus a separate size,
 * so appends reuse spare room and take() trims once. Reader tracks a position and a failed flag;
 * once failed, each read returns zero or an empty value.
 */
#include "headoffice/protocol/Wire.h"

#include <QDateTime>
#include <QtEndian>

#include <cstring>

namespace headoffice::wire {

Writer::Writer(QByteArray buffer) : m_bytes(std::move(buffer))
{
    // A reused buffer is resized to its capacity so its spare room can be written. m_size, not the
    // buffer's size, marks how much is content.
    m_bytes.resize(m_bytes.capacity());
}

char* Writer::grow(qsizetype n)
{
    // Room for n more bytes; the buffer doubles, so a large answer is copied
    // a few times in all, not once a value.
    if (m_size + n > m_bytes.size())
        m_bytes.resize(qMax(m_size + n, 2 * m_bytes.size() + 256));
    // The pointer is taken after any resize, since resizing may move the data.
    char* at = m_bytes.data() + m_size;
    m_size += n;
    return at;
}

void Writer::u8(quint8 v)
{
    *grow(1) = char(v);
}

void Writer::u32(quint32 v)
{
    qToBigEndian(v, grow(4));
}

void Writer::i64(qint64 v)
{
    qToBigEndian(v, grow(8));
}

void Writer::f64(double v)
{
    quint64 bits;
    std::memcpy(&bits, &v, 8);
    // The double's bit pattern is sent as a 64-bit integer, and Reader::f64() turns it back.
    i64(qint64(bits));
}

void Writer::bytes(const char* data, qsizetype size)
{
    if (size > 0)
        std::memcpy(grow(size), data, size_t(size));
}

void Writer::str(const QString& s)
{
    const QByteArray utf8 = s.toUtf8();
    u32(quint32(utf8.size()));
    bytes(utf8.constData(), utf8.size());
}

// Overwrites four bytes already written, so at must be at most size() - 4.
void Writer::patchU32(qsizetype at, quint32 v)
{
    qToBigEndian(v, m_bytes.data() + at);
}

QByteArray Writer::take()
{
    // Cuts off the spare room and leaves the writer empty.
    m_bytes.truncate(m_size);
    m_size = 0;
    return std::move(m_bytes);
}

void Writer::nullValue()
{
    u8(TagNull);
}

void Writer::intValue(qint64 v)
{
    u8(TagInt);
    i64(v);
}

void Writer::doubleValue(double v)
{
    u8(TagDouble);
    f64(v);
}

void Writer::textValue(const char* utf8, qsizetype size)
{
    // Tag and length go into one 5-byte slot, and the caller's UTF-8 bytes are copied as they are.
    char* head = grow(5);
    head[0] = char(TagString);
    qToBigEndian(quint32(size), head + 1);
    bytes(utf8, size);
}

void Writer::dateTimeValue(qint64 julianDay, qint32 msecsOfDay)
{
    u8(TagDateTime);
    i64(julianDay);
    i32(msecsOfDay);
}

void Writer::value(const QVariant& v)
{
    // Invalid and null variants both travel as NULL.
    if (!v.isValid() || v.isNull()) {
        nullValue();
        return;
    }
    switch (v.metaType().id()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::ULongLong:
        // Every integral type, including bool, travels as one 64-bit integer.
        intValue(v.toLongLong());
        return;
    case QMetaType::Double:
    case QMetaType::Float:
        doubleValue(v.toDouble());
        return;
    case QMetaType::QDateTime:
    case QMetaType::QDate: {
        // Head office's dates carry no zone: the wall-clock fields travel as they are.
        const QDateTime dt = v.toDateTime();
        dateTimeValue(dt.date().toJulianDay(), dt.time().msecsSinceStartOfDay());
        return;
    }
    default:
        // Any other type goes as text through toString().
        u8(TagString);
        str(v.toString());
        return;
    }
}

bool Reader::take(qsizetype n)
{
    // Failure sticks: once set, every later take() fails.
    if (m_failed || n < 0 || m_bytes.size() - m_pos < n) {
        m_failed = true;
        return false;
    }
    return true;
}

quint8 Reader::u8()
{
    if (!take(1)) {
        return 0;
    }
    return quint8(m_bytes.at(m_pos++));
}

quint32 Reader::u32()
{
    if (!take(4)) {
        return 0;
    }
    const quint32 v = qFromBigEndian<quint32>(m_bytes.constData() + m_pos);
    m_pos += 4;
    return v;
}

qint64 Reader::i64()
{
    if (!take(8)) {
        return 0;
    }
    const qint64 v = qFromBigEndian<qint64>(m_bytes.constData() + m_pos);
    m_pos += 8;
    return v;
}

double Reader::f64()
{
    const quint64 bits = quint64(i64());
    double v;
    std::memcpy(&v, &bits, 8);
    return v;
}

QString Reader::str()
{
    const quint32 n = u32();
    if (!take(qsizetype(n))) {
        return {};
    }
    const QString s = QString::fromUtf8(m_bytes.constData() + m_pos, qsizetype(n));
    m_pos += n;
    return s;
}

quint32 Reader::count(int minItemBytes)
{
    const quint32 n = u32();
    if (m_failed) {
        return 0;
    }
    // The product is computed in 64 bits so it cannot wrap: 4,000,000,000 items of 4 bytes need
    // 16,000,000,000 bytes left, and the count fails.
    if (qint64(n) * qMax(1, minItemBytes) > m_bytes.size() - m_pos) {
        m_failed = true;
        return 0;
    }
    return n;
}

QVariant Reader::value()
{
    switch (u8()) {
    case TagNull:
        return {};
    case TagInt:
        return QVariant(qlonglong(i64()));
    case TagDouble:
        return QVariant(f64());
    case TagString:
        return QVariant(str());
    case TagDateTime: {
        const qint64 day = i64();
        const qint32 ms = i32();
        // Only a time of day within [0, 86400000) is taken. Anything else fails the reader, as an
        // unknown tag does.
        if (ms < 0 || ms >= 86400000) {
            m_failed = true;
            return {};
        }
        return QVariant(QDateTime(QDate::fromJulianDay(day), QTime::fromMSecsSinceStartOfDay(ms)));
    }
    default:
        m_failed = true;
        return {};
    }
}

} // namespace headoffice::wire
