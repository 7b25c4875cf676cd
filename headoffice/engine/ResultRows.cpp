#include "headoffice/engine/ResultRows.h"

#include "headoffice/engine/OraDate.h"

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
}

const QString& ResultRows::text(int column, const char* bytes, qsizetype size)
{
    RecentTexts& recent = m_recent[column];
    // The value seen last first: rows sorted by a column repeat it. A column
    // whose values rarely come back (a key) is compared with that one only.
    const int tries = recent.hits * 4 >= recent.lookups || recent.lookups < 64 ? recent.used : qMin(recent.used, 1);
    ++recent.lookups;
    for (int k = 0, at = recent.last; k < tries; ++k, at = (at + 1) % RecentTexts::Size) {
        Recent& r = recent.values[at];
        if (r.bytes.size() == size && std::memcmp(r.bytes.constData(), bytes, size_t(size)) == 0) {
            recent.last = at;
            ++recent.hits;
            return r.text;
        }
    }
    const int at = recent.used < RecentTexts::Size ? recent.used++ : recent.next;
    recent.next = (at + 1) % RecentTexts::Size;
    recent.last = at;
    Recent& r = recent.values[at];
    r.text = QString::fromUtf8(bytes, size);
    r.bytes.resize(size);
    if (size > 0)
        std::memcpy(r.bytes.data(), bytes, size_t(size));
    return r.text;
}

void ResultRows::row(const ValueRef* values, int count)
{
    QVariantList row;
    row.reserve(count);
    for (int i = 0; i < count; ++i) {
        const ValueRef& v = values[i];
        if (v.kind == ValueRef::Kind::Text && i < m_recent.size())
            row.emplaceBack(text(i, v.bytes, v.size));
        else
            row.emplaceBack(toVariant(v));
    }
    m_rows.append(std::move(row));
}

} // namespace headoffice
