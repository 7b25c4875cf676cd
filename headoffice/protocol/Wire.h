#pragma once

// Byte-level encoding of the stand-in's wire protocol: big-endian integers,
// UTF-8 strings with a length, and tagged values. The reader never trusts a
// length it is given: it checks every field against the bytes that are left
// and turns into the failed state instead of reading past the end.

#include <QByteArray>
#include <QString>
#include <QVariant>

namespace headoffice::wire {

// The tag byte before each value.
enum ValueTag : quint8 { TagNull = 0, TagInt = 1, TagDouble = 2, TagString = 3, TagDateTime = 4 };

class Writer
{
public:
    Writer() = default;
    // Writes into `buffer`'s room (its contents are dropped), so that a
    // buffer kept from an earlier message is used again.
    explicit Writer(QByteArray buffer);

    void u8(quint8 v);
    void u32(quint32 v);
    void i32(qint32 v) { u32(quint32(v)); }
    void i64(qint64 v);
    void f64(double v);
    void str(const QString& s);
    // null, integers, double, string, date-time; anything else is sent as its string form.
    void value(const QVariant& v);
    // The same tagged values one by one, as a result is read (text as UTF-8).
    void nullValue();
    void intValue(qint64 v);
    void doubleValue(double v);
    void textValue(const char* utf8, qsizetype size);
    void dateTimeValue(qint64 julianDay, qint32 msecsOfDay);

    qsizetype size() const { return m_size; }
    // Writes v over the four bytes at `at` (a count or length known only later).
    void patchU32(qsizetype at, quint32 v);
    // What was written; the writer is empty afterwards.
    QByteArray take();

private:
    char* grow(qsizetype n);
    void bytes(const char* data, qsizetype size);

    QByteArray m_bytes;  // its size is the capacity; m_size bytes are written
    qsizetype m_size = 0;
};

class Reader
{
public:
    explicit Reader(const QByteArray& bytes) : m_bytes(bytes) {}

    quint8 u8();
    quint32 u32();
    qint32 i32() { return qint32(u32()); }
    qint64 i64();
    double f64();
    QString str();
    QVariant value();
    // A count of items that each take at least minItemBytes: larger counts than
    // the rest of the frame can hold fail the reader.
    quint32 count(int minItemBytes);

    bool ok() const { return !m_failed; }
    // Marks the message as malformed (a field out of its bounds).
    void fail() { m_failed = true; }
    bool atEnd() const { return m_pos == m_bytes.size(); }

private:
    bool take(qsizetype n);

    const QByteArray m_bytes;
    qsizetype m_pos = 0;
    bool m_failed = false;
};

} // namespace headoffice::wire
