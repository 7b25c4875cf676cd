#pragma once

#include <QByteArray>
#include <QList>
#include <QVariant>

// The rows of a query result, held compactly: every value of every row packed
// one after the other in one buffer and made a QVariant again only when read.
// A list of ten thousand rows holds a few hundred bytes a row instead of a
// QVariant and a heap string for each of its values.
//
// Text takes one byte a character when every character is Latin-1, two
// otherwise; integers a variable-length number; doubles eight bytes; dates and
// times their day and milliseconds. A value reads back equal to what was
// added, of the same type (a NULL keeps its type). Values of other types are
// kept as they are.
class TRowStore
{
public:
    void clear();
    // Starts the next row; its values follow with add().
    void startRow();
    void add(const QVariant& value);
    // Gives back the room reserved for rows that did not come.
    void squeeze();

    int rowCount() const { return int(m_rowStart.size()); }
    // The value of a field of a row; invalid when either is out of range.
    QVariant value(int row, int field) const;

private:
    // Room for n more bytes at the end of the used part; the caller fills them.
    char* grow(qsizetype n)
    {
        if (m_used + n > m_bytes.size()) {
            m_bytes.resize(qMax(m_used + n, 2 * m_bytes.size() + 4096));
        }
        char* at = m_bytes.data() + m_used;
        m_used += n;
        return at;
    }
    void putTag(quint8 tag) { *grow(1) = char(tag); }
    void putCount(quint64 n);
    void putBytes(const void* data, qsizetype n);

    QByteArray m_bytes; // its first m_used bytes hold the rows
    qsizetype m_used = 0;
    QList<qsizetype> m_rowStart;
    QList<QVariant> m_other;
};
