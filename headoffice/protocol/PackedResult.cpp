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
        return need(qint64(n) * qMax(1, minItemBytes)) ? n : 0;
    }

    // Checks the value here and steps over it; its tag.
    wire::ValueTag value()
    {
        const auto tag = wire::ValueTag(u8());
        switch (tag) {
        case wire::TagNull:
            break;
        case wire::TagInt:
        case wire::TagDouble:
            if (need(8)) {
                m_p += 8;
            }
            break;
        case wire::TagString:
            if (const quint32 n = u32(); need(n)) {
                m_p += n;
            }
            break;
        case wire::TagDateTime:
            if (need(12)) {
                const qint32 ms = qFromBigEndian<qint32>(m_p + 8);
                m_p += 12;
                if (ms < 0 || ms >= 86400000) {
                    fail();
                }
            }
            break;
        default:
            fail();
            break;
        }
        return tag;
    }

private:
    const char* m_p;
    const char* m_end;
    bool m_failed = false;
};

} // namespace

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
        return QVariant(QDateTime(QDate::fromJulianDay(julianDay()), QTime::fromMSecsSinceStartOfDay(msecsOfDay())));
    default:
        return {};
    }
}

bool PackedResult::adopt(const QByteArray& payload)
{
    clear();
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
    QList<wire::ValueTag> tags(qsizetype(cols), wire::TagNull);
    for (quint32 i = 0; i < rows && r.ok(); ++i) {
        rowStart.append(quint32(r.position() - base));
        for (quint32 c = 0; c < cols; ++c) {
            const wire::ValueTag tag = r.value();
            if (tags[c] == wire::TagNull) {
                tags[c] = tag;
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
    m_bytes = payload;
    m_columns = std::move(columns);
    m_rowStart = std::move(rowStart);
    m_columnTags = std::move(tags);
    m_rowsAffected = rowsAffected;
    m_outBinds = std::move(outBinds);
    return true;
}

} // namespace headoffice::protocol
