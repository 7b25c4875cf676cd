/*
 * Checks a Result payload in one pass and keeps it as raw bytes with the offset of each row, so
 * values are decoded only when read. Checked walks the payload with bounds checks and steps over
 * each value without building it. adopt() records where each row starts and each column's first
 * non-NULL tag, and decodes only the out binds. It sets its members only after the whole payload
 * checks out, including its end. value() and ValueCursor then read those bytes with no further
 * checks.
 */
#include "headoffice/protocol/PackedResult.h"

#include <QDateTime>

#include <limits>
#include <utility>

namespace headoffice::protocol {

namespace {

// Bounds-checked reading of a whole message: a field that does not fit in
// the bytes left fails the reader, which then reads nothing more.
class Checked
{
public:
    Checked(const char* begin, const char* end) : m_p(begin), m_end(end) {}

    bool ok() const { return !m_failed; }
    bool atEnd() const { return m_p == m_end; }
    const char* position() const { return m_p; }
    bool fail()
    {
        m_failed = true;
        return false;
    }
    // Also fails on a negative n. Once the reader has failed, every later need() fails too.
    bool need(qint64 n) { return !m_failed && n >= 0 && m_end - m_p >= n ? true : fail(); }

    quint8 u8() { return need(1) ? quint8(*m_p++) : 0; }
    quint32 u32() { return need(4) ? qFromBigEndian<quint32>(std::exchange(m_p, m_p + 4)) : 0; }
    qint64 i64() { return need(8) ? qFromBigEndian<qint64>(std::exchange(m_p, m_p + 8)) : 0; }
    QString str()
    {
        const quint32 n = u32();
        return need(n) ? QString::fromUtf8(std::exchange(m_p, m_p + n), qsizetype(n)) : QString();
    }
    // A count of items of at least minItemBytes each, bounded by the bytes left.
    quint32 count(int minItemBytes)
    {
        const quint32 n = u32();
        // minItemBytes is raised to at least 1, so even a zero-width item is bounded: 5 columns
        // claiming 1000 rows need 5000 bytes left.
        return need(qint64(n) * qMax(1, minItemBytes)) ? n : 0;
    }

    // Checks the value here and steps over it; its tag (TagNull once failed).
    wire::ValueTag value()
    {
        if (m_failed || m_p == m_end) {
            fail();
            return wire::TagNull;
        }
        // The tag is only looked at, not consumed, so each case checks the tag plus its fields
        // against left: an int or double is 1 + 8 = 9 bytes, a string 1 + 4 + its length, and a
        // date-time 1 + 8 + 4 = 13.
        const auto tag = wire::ValueTag(quint8(*m_p));
        const qint64 left = m_end - m_p;
        switch (tag) {
        case wire::TagNull:
            m_p += 1;
            return tag;
        case wire::TagInt:
        case wire::TagDouble:
            if (left >= 9) {
                m_p += 9;
                return tag;
            }
            break;
        case wire::TagString:
            if (left >= 5) {
                const qint64 n = qFromBigEndian<quint32>(m_p + 1);
                if (left - 5 >= n) {
                    m_p += 5 + n;
                    return tag;
                }
            }
            break;
        case wire::TagDateTime:
            if (left >= 13) {
                // The time of day must lie in [0, 86400000), the range Reader::value() takes, so a
                // packed answer and a decoded one accept the same bytes.
                const qint32 ms = qFromBigEndian<qint32>(m_p + 9);
                if (ms >= 0 && ms < 86400000) {
                    m_p += 13;
                    return tag;
                }
            }
            break;
        default:
            break;
        }
        fail();
        return wire::TagNull;
    }

private:
    const char* m_p;
    const char* m_end;
    bool m_failed = false;
};

QMetaType typeOf(wire::ValueTag tag)
{
    switch (tag) {
    case wire::TagInt:
        return QMetaType::fromType<qlonglong>();
    case wire::TagDouble:
        return QMetaType::fromType<double>();
    case wire::TagDateTime:
        return QMetaType::fromType<QDateTime>();
    default:
        // Text is the type for strings and for columns whose values are all NULL.
        return QMetaType::fromType<QString>();
    }
}

} // namespace

QVariant PackedResult::value(qsizetype row, qsizetype column) const
{
    // Each call walks the row from its start, stepping over column values. Reading a whole row is
    // cheaper through row() and next().
    if (row < 0 || row >= rowCount() || column < 0 || column >= m_types.size()) {
        return {};
    }
    ValueCursor v = this->row(row);
    for (qsizetype c = 0; c < column; ++c) {
        v.next();
    }
    return value(v, column);
}

QVariant ValueCursor::toVariant() const
{
    switch (tag()) {
    case wire::TagInt:
        return QVariant(qlonglong(integer()));
    case wire::TagDouble:
        return QVariant(real());
    case wire::TagString:
        return QVariant(QString::fromUtf8(utf8()));
    case wire::TagDateTime:
        // The date and time are rebuilt from their wall-clock fields, as Reader::value() does.
        return QVariant(QDateTime(QDate::fromJulianDay(julianDay()), QTime::fromMSecsSinceStartOfDay(msecsOfDay())));
    default:
        return {};
    }
}

bool PackedResult::adopt(const QByteArray& payload)
{
    // Cleared first, so after any false return nothing from an earlier payload remains.
    clear();
    // Row offsets are stored as quint32, so a larger payload could not be indexed.
    if (payload.size() > qsizetype(std::numeric_limits<quint32>::max())) {
        return false;
    }
    const char* base = payload.constData();
    Checked r(base, base + payload.size());
    if (Type(r.u8()) != Type::Result) {
        return false;
    }
    QStringList columns;
    const quint32 cols = r.count(4);
    for (quint32 i = 0; i < cols && r.ok(); ++i) {
        columns.append(r.str());
    }
    // Every value takes at least its tag byte; a result without columns has
    // no rows (their count would be bounded by nothing).
    const quint32 rows = r.count(qMax<int>(1, int(cols)));
    if (cols == 0 && rows > 0) {
        return false;
    }
    QList<quint32> rowStart;
    rowStart.reserve(qsizetype(rows));
    // Every column starts as NULL and takes the tag of its first non-NULL value. Later values do
    // not change it, so a column that mixes types keeps its first.
    QList<wire::ValueTag> tags(qsizetype(cols), wire::TagNull);
    wire::ValueTag* tagOf = tags.data();
    // The inner loop needs no ok() test: once the reader has failed, value() returns TagNull
    // without moving.
    for (quint32 i = 0; i < rows && r.ok(); ++i) {
        rowStart.append(quint32(r.position() - base));
        for (quint32 c = 0; c < cols; ++c) {
            const wire::ValueTag tag = r.value();
            if (tagOf[c] == wire::TagNull) {
                tagOf[c] = tag;
            }
        }
    }
    const qint64 rowsAffected = r.i64();
    QList<WireBind> outBinds;
    const quint32 binds = r.count(6);
    if (binds > MaxBinds) {
        return false;
    }
    for (quint32 i = 0; i < binds && r.ok(); ++i) {
        WireBind b;
        b.name = r.str();
        b.out = r.u8() != 0;
        // The cursor is placed before r.value() steps over the value. It is read only if that
        // check passed.
        const ValueCursor value(r.position());
        r.value();
        if (r.ok()) {
            b.value = value.toVariant();
        }
        outBinds.append(b);
    }
    if (!r.ok() || !r.atEnd()) {
        return false;
    }
    // The members are set only here, after every check, so a failed adopt() leaves the object
    // cleared.
    m_bytes = payload;
    m_columns = std::move(columns);
    m_rowStart = std::move(rowStart);
    m_types.reserve(tags.size());
    for (const wire::ValueTag tag : tags) {
        m_types.append(typeOf(tag));
    }
    m_rowsAffected = rowsAffected;
    m_outBinds = std::move(outBinds);
    return true;
}

} // namespace headoffice::protocol
