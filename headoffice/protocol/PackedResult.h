#pragma once

// A Result as the client receives it: the answer's bytes kept as they came,
// checked in one pass and its rows found, each value read from the bytes only
// when it is asked for. Ten thousand rows of sixty columns cost no QVariant
// and no heap string per value until someone reads one.

#include "headoffice/protocol/Messages.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QStringList>
#include <QVariant>
#include <QtEndian>

#include <cstring>

namespace headoffice::protocol {

// Reads tagged values one after another from bytes a PackedResult has
// checked: no bounds are tested here.
class ValueCursor
{
public:
    explicit ValueCursor(const char* at) : m_p(at) {}

    const char* position() const { return m_p; }
    wire::ValueTag tag() const { return wire::ValueTag(quint8(*m_p)); }
    bool isNull() const { return tag() == wire::TagNull; }

    // The value's fields, each for its own tag.
    qint64 integer() const { return qFromBigEndian<qint64>(m_p + 1); }
    double real() const
    {
        const quint64 bits = qFromBigEndian<quint64>(m_p + 1);
        double d;
        std::memcpy(&d, &bits, 8);
        return d;
    }
    QByteArrayView utf8() const { return {m_p + 5, qsizetype(qFromBigEndian<quint32>(m_p + 1))}; }
    qint64 julianDay() const { return qFromBigEndian<qint64>(m_p + 1); }
    int msecsOfDay() const { return int(qFromBigEndian<qint32>(m_p + 9)); }

    // Steps to the next value.
    void next()
    {
        switch (tag()) {
        case wire::TagNull:
            m_p += 1;
            break;
        case wire::TagString:
            m_p += 5 + qFromBigEndian<quint32>(m_p + 1);
            break;
        case wire::TagDateTime:
            m_p += 13;
            break;
        default: // integer, double
            m_p += 9;
            break;
        }
    }

    // The value as the driver hands it out: qlonglong, double, QString,
    // QDateTime (the wall-clock fields as local time, as every decoded
    // message has them); invalid for NULL.
    QVariant toVariant() const;

private:
    const char* m_p;
};

class PackedResult
{
public:
    // Keeps a Result message (its type byte first) after checking every
    // field, as decode() checks it. False, and nothing kept, when it is not
    // a well-formed Result.
    bool adopt(const QByteArray& payload);
    void clear() { *this = PackedResult(); }

    const QStringList& columns() const { return m_columns; }
    qsizetype rowCount() const { return m_rowStart.size(); }
    // The first value of a row; the row's values follow in column order.
    ValueCursor row(qsizetype r) const { return ValueCursor(m_bytes.constData() + m_rowStart[r]); }
    // A value of a row, found by walking the row from its start: as the
    // driver hands it out, a NULL typed by its column; invalid when either is
    // out of range.
    QVariant value(qsizetype row, qsizetype column) const;
    // The value at v, of the column given (for its NULL's type).
    QVariant value(ValueCursor v, qsizetype column) const
    {
        return v.isNull() ? QVariant(m_types.at(column)) : v.toVariant();
    }
    // Each column's type: that of its first value that is not NULL, text for
    // a column of NULLs only.
    const QList<QMetaType>& columnTypes() const { return m_types; }
    qint64 rowsAffected() const { return m_rowsAffected; }
    const QList<WireBind>& outBinds() const { return m_outBinds; }

private:
    QByteArray m_bytes;
    QStringList m_columns;
    QList<quint32> m_rowStart; // a reply is at most MaxReplyFrame bytes
    QList<QMetaType> m_types;
    qint64 m_rowsAffected = -1;
    QList<WireBind> m_outBinds;
};

} // namespace headoffice::protocol
