/*
 * Stores query values as a tag byte followed by that tag's payload in one growing byte buffer, and
 * decodes a value only when it is read. startRow records the byte offset where each row begins,
 * and add appends one encoded field after it. value starts at a row's offset, steps over the
 * earlier fields with Reader::skip, then decodes the one asked for. Counts are base-128 varints,
 * low bits first, and signed numbers are zigzagged first so small negatives stay short. Values no
 * tag can hold go to m_other, and the buffer keeps only their index.
 */
#include "records/RowStore.h"

#include <QDateTime>

#include <cstring>

namespace {

// What follows each tag:
//   Null       the type's id (count)
//   Int64/Int  the value, zigzag-encoded (count)
//   Double     eight bytes
//   Latin1     length (count), one byte a character
//   Utf16      length (count), two bytes a character
//   NullText   nothing (a null QString)
//   DateTime   local time or UTC (byte), Julian day (zigzag count), milliseconds of the day (count)
//   Date       Julian day (zigzag count)
//   Other      index into the kept values (count)
enum Tag : quint8 { Null, Int64, Int, Double, Latin1, Utf16, NullText, DateTime, Date, Other };

quint64 zigzag(qint64 v)
{
    // Interleaves signs so small magnitudes stay small: 0→0, -1→1, 1→2, -2→3. Each of these then
    // fits in one varint byte.
    return (quint64(v) << 1) ^ quint64(v >> 63);
}

qint64 unzigzag(quint64 v)
{
    // Inverse of zigzag: 3 gives 1 ^ -1 = -2, and 2 gives 1 ^ 0 = 1.
    return qint64(v >> 1) ^ -qint64(v & 1);
}

bool isLatin1(const QString& s)
{
    for (const QChar c : s) {
        // Any code unit above 0xff sends the whole string to UTF-16. Surrogate halves are above
        // 0xff, so text outside the BMP is never packed as Latin-1.
        if (c.unicode() > 0xff) {
            return false;
        }
    }
    return true;
}

class Reader
{
public:
    explicit Reader(const char* p) : m_p(reinterpret_cast<const uchar*>(p)) {}

    quint8 byte() { return *m_p++; }
    quint64 count()
    {
        quint64 v = 0;
        // Seven bits per byte, lowest group first, until a byte without the high bit: 0xAC 0x02
        // gives 0x2C | (2 << 7) = 300.
        for (int shift = 0;; shift += 7) {
            const uchar b = *m_p++;
            v |= quint64(b & 0x7f) << shift;
            if (!(b & 0x80)) {
                return v;
            }
        }
    }
    const char* at() const { return reinterpret_cast<const char*>(m_p); }
    const char* take(qsizetype n)
    {
        const char* at = reinterpret_cast<const char*>(m_p);
        m_p += n;
        return at;
    }

    // Steps over one value.
    void skip()
    {
        // Each case must advance exactly as far as add wrote for that tag; a mismatch shifts every
        // later field of the row.
        switch (byte()) {
        case Double:
            m_p += 8;
            break;
        case Latin1:
            m_p += count();
            break;
        case Utf16:
            m_p += 2 * count();
            break;
        case NullText:
            break;
        case DateTime:
            // The time-spec byte, then the day and milliseconds counts.
            ++m_p;
            count();
            count();
            break;
        default: // Null, Int64, Int, Date, Other: one count
            count();
            break;
        }
    }

private:
    const uchar* m_p;
};

} // namespace

void TRowStore::clear()
{
    m_bytes.clear();
    m_used = 0;
    m_rowStart.clear();
    m_other.clear();
}

void TRowStore::startRow()
{
    // The offset is m_used, not the buffer size, because grow reserves more than it hands out.
    m_rowStart.append(m_used);
}

void TRowStore::putCount(quint64 n)
{
    if (n < 0x80) {
        *grow(1) = char(n);
        return;
    }
    char buf[10];
    int len = 0;
    do {
        // 300 is written as 0xAC (low seven bits 0x2C plus the continue bit), then 0x02. Ten bytes
        // cover 64 bits, since 10 × 7 ≥ 64.
        buf[len++] = char((n & 0x7f) | (n > 0x7f ? 0x80 : 0));
        n >>= 7;
    } while (n);
    std::memcpy(grow(len), buf, size_t(len));
}

void TRowStore::putBytes(const void* data, qsizetype n)
{
    std::memcpy(grow(n), data, size_t(n));
}

void TRowStore::add(const QVariant& v)
{
    if (v.isNull()) {
        putTag(Null);
        // The type id lets a NULL read back as a null of the same type. Id 0, from an invalid
        // QVariant, reads back as an invalid QVariant.
        putCount(quint64(v.metaType().id()));
        return;
    }
    switch (v.typeId()) {
    case QMetaType::QString: {
        const QString& s = *static_cast<const QString*>(v.constData());
        // A null QString and an empty one stay distinct: NullText versus Latin1 with length 0.
        if (s.isNull()) {
            putTag(NullText);
        } else if (isLatin1(s)) {
            putTag(Latin1);
            putCount(quint64(s.size()));
            char* out = grow(s.size());
            // Each code unit is at most 0xff here, so one byte holds it; fromLatin1 restores it on
            // read.
            for (const QChar c : s) {
                *out++ = char(c.unicode());
            }
        } else {
            putTag(Utf16);
            putCount(quint64(s.size()));
            // The raw UTF-16 code units, two bytes each in native byte order, copied straight back
            // by value().
            putBytes(s.constData(), s.size() * qsizetype(sizeof(QChar)));
        }
        return;
    }
    case QMetaType::LongLong:
        putTag(Int64);
        putCount(zigzag(v.toLongLong()));
        return;
    case QMetaType::Int:
        putTag(Int);
        putCount(zigzag(v.toInt()));
        return;
    case QMetaType::Double: {
        const double d = v.toDouble();
        putTag(Double);
        putBytes(&d, sizeof d);
        return;
    }
    case QMetaType::QDateTime: {
        const QDateTime& dt = *static_cast<const QDateTime*>(v.constData());
        // Only local time and UTC can be rebuilt from the spec alone. Invalid values, offsets and
        // time zones fall through to Other, and the spec enum is stored as a byte.
        if (dt.isValid() && (dt.timeSpec() == Qt::LocalTime || dt.timeSpec() == Qt::UTC)) {
            putTag(DateTime);
            putTag(quint8(dt.timeSpec()));
            putCount(zigzag(dt.date().toJulianDay()));
            putCount(quint64(dt.time().msecsSinceStartOfDay()));
            return;
        }
        break;
    }
    case QMetaType::QDate: {
        const QDate d = v.toDate();
        if (d.isValid()) {
            putTag(Date);
            putCount(zigzag(d.toJulianDay()));
            return;
        }
        break;
    }
    default:
        break;
    }
    // Reached by every type without a tag, and by date-times or dates the branches above rejected.
    putTag(Other);
    putCount(quint64(m_other.size()));
    m_other.append(v);
}

void TRowStore::squeeze()
{
    // Drops the spare room grow reserved past the last row.
    m_bytes.resize(m_used);
    m_bytes.squeeze();
    m_rowStart.squeeze();
    m_other.squeeze();
}

QVariant TRowStore::value(int row, int field) const
{
    // The upper bound of field is found by the walk below, not checked here.
    if (row < 0 || row >= m_rowStart.size() || field < 0) {
        return {};
    }
    // A row ends where the next one starts; the last row ends at m_used.
    const qsizetype end = row + 1 < m_rowStart.size() ? m_rowStart[row + 1] : m_used;
    const char* base = m_bytes.constData();
    Reader r(base + m_rowStart[row]);
    for (int f = 0; f < field; ++f) {
        // A row holding fewer fields than asked gives an invalid QVariant instead of reading into
        // the next row.
        if (r.at() >= base + end) {
            return {};
        }
        r.skip();
    }
    if (r.at() >= base + end) {
        return {};
    }
    switch (r.byte()) {
    case Null: {
        const int id = int(r.count());
        // A stored id of 0 means the added QVariant was itself invalid.
        return id ? QVariant(QMetaType(id)) : QVariant();
    }
    case Int64:
        return QVariant(qlonglong(unzigzag(r.count())));
    case Int:
        return QVariant(int(unzigzag(r.count())));
    case Double: {
        double d;
        std::memcpy(&d, r.take(8), 8);
        return QVariant(d);
    }
    case Latin1: {
        const qsizetype n = qsizetype(r.count());
        return QVariant(QString::fromLatin1(r.take(n), n));
    }
    case Utf16: {
        const qsizetype n = qsizetype(r.count());
        QString s(n, Qt::Uninitialized);
        std::memcpy(s.data(), r.take(2 * n), size_t(2 * n));
        return QVariant(s);
    }
    case NullText:
        return QVariant(QString());
    case DateTime: {
        // The stored byte is the Qt::TimeSpec written by add: local time or UTC.
        const auto zone = Qt::TimeSpec(r.byte());
        const QDate d = QDate::fromJulianDay(unzigzag(r.count()));
        const QTime t = QTime::fromMSecsSinceStartOfDay(int(r.count()));
        return QVariant(QDateTime(d, t, zone));
    }
    case Date:
        return QVariant(QDate::fromJulianDay(unzigzag(r.count())));
    default:
        // QList::value gives a default QVariant for an index out of range.
        return m_other.value(qsizetype(r.count()));
    }
}
