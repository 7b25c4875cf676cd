#include "headoffice/engine/ResultRows.h"

#include "headoffice/engine/OraDate.h"
#include "headoffice/engine/OraNumber.h"

#include <sqlite3.h>

#include <cstring>

namespace headoffice {

qint64 readValue(sqlite3_stmt* st, int i, bool dateColumn, ValueRef* v)
{
    // Each value is read once, as its own type (asking an integer for its
    // size in bytes would make SQLite write it out as text first), through
    // the column's value: one call into the statement, not one per question.
    constexpr qint64 Slot = 16;
    sqlite3_value* value = sqlite3_column_value(st, i);
    switch (sqlite3_value_type(value)) {
    case SQLITE_INTEGER:
        v->kind = ValueRef::Kind::Integer;
        v->integer = sqlite3_value_int64(value);
        return Slot + 8;
    case SQLITE_FLOAT:
        v->kind = ValueRef::Kind::Real;
        v->real = sqlite3_value_double(value);
        return Slot + 8;
    case SQLITE_NULL:
        v->kind = ValueRef::Kind::Null;
        return Slot;
    case SQLITE_BLOB:
        v->kind = ValueRef::Kind::Blob;
        v->bytes = static_cast<const char*>(sqlite3_value_blob(value));
        v->size = sqlite3_value_bytes(value);
        // A number no integer or double holds goes out as its digits, as
        // Oracle's clients get a NUMBER they cannot hold exactly.
        if (ora::readLongForm(v->bytes, v->size, &v->bytes, &v->size))
            v->kind = ValueRef::Kind::Text;
        return Slot + v->size;
    default:
        v->bytes = reinterpret_cast<const char*>(sqlite3_value_text(value));
        v->size = sqlite3_value_bytes(value);
        v->kind = dateColumn && parseDateFields(v->bytes, v->size, &v->integer, &v->msecsOfDay) ? ValueRef::Kind::Date
                                                                                                 : ValueRef::Kind::Text;
        return Slot + v->size;
    }
}

QVariant toVariant(const ValueRef& v)
{
    switch (v.kind) {
    case ValueRef::Kind::Null:
        return QVariant();
    case ValueRef::Kind::Integer:
        return QVariant(qlonglong(v.integer));
    case ValueRef::Kind::Real:
        return QVariant(v.real);
    case ValueRef::Kind::Blob:
        return QVariant(QByteArray(v.bytes, v.size));
    case ValueRef::Kind::Date:
        return QVariant(wallClock(QDate::fromJulianDay(v.integer), QTime::fromMSecsSinceStartOfDay(v.msecsOfDay)));
    case ValueRef::Kind::Text:
        break;
    }
    return QVariant(QString::fromUtf8(v.bytes, v.size));
}

void ResultRows::start(const QStringList& columns)
{
    m_rows.clear();
    m_recent = QList<RecentTexts>(columns.size());
    m_recentData = m_recent.data();
}

const QString& ResultRows::text(int column, const char* bytes, qsizetype size)
{
    constexpr qsizetype Head = sizeof(quint64);
    // The first and the last 8 bytes: names that differ only near their end
    // (a numbered store) go to different places too.
    quint64 head = 0;
    quint64 tail = 0;
    if (size >= Head) {
        std::memcpy(&head, bytes, Head);
        std::memcpy(&tail, bytes + size - Head, Head);
    } else if (size > 0) {
        std::memcpy(&head, bytes, size_t(size));
    }
    const quint64 mixed = (head ^ (tail * 0x9E3779B97F4A7C15ULL) ^ quint64(size)) * 0xD6E8FEB86659FD93ULL;
    Recent& r = m_recentData[column].values[mixed >> 59 & (RecentTexts::Size - 1)];
    if (r.head == head && r.size == size
        && (size <= Head || std::memcmp(r.bytes.constData() + Head, bytes + Head, size_t(size - Head)) == 0))
        return r.text;
    r.text = QString::fromUtf8(bytes, size);
    r.head = head;
    r.size = size;
    r.bytes.resize(size);
    if (size > 0)
        std::memcpy(r.bytes.data(), bytes, size_t(size));
    return r.text;
}

void ResultRows::row(const ValueRef* values, int count)
{
    QVariantList row;
    row.reserve(count);
    const qsizetype columns = m_recent.size();
    for (int i = 0; i < count; ++i) {
        const ValueRef& v = values[i];
        // Each value made in its place in the row, not made and moved there.
        switch (v.kind) {
        case ValueRef::Kind::Null:
            row.emplaceBack();
            break;
        case ValueRef::Kind::Integer:
            row.emplaceBack(qlonglong(v.integer));
            break;
        case ValueRef::Kind::Text:
            if (i < columns) {
                row.emplaceBack(text(i, v.bytes, v.size));
                break;
            }
            Q_FALLTHROUGH();
        default:
            row.emplaceBack(toVariant(v));
            break;
        }
    }
    m_rows.append(std::move(row));
}

} // namespace headoffice
