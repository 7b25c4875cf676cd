/*
 * Writes an uncompressed cabinet (CAB) archive holding one folder: every entry's bytes one after
 * another, cut into 32768-byte data blocks. It first checks the limits, then works out every size
 * and offset, so the header, the folder and the file entries are written in one piece before any
 * data. The sources are then streamed into the blocks. A QSaveFile holds the output, so path
 * changes only on a successful commit.
 */
#include "update/release/CabWriter.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

constexpr int kBlock = 32768;          // the largest data block of a CAB
// The limit is 65535 blocks of 32768 bytes (0xFFFF × 0x8000), the most that the 16-bit block count
// can describe.
constexpr qint64 kMaxFolder = 0x7FFF8000; // the most one CAB folder may hold
constexpr quint16 kNameIsUtf8 = 0x80;

// Little-endian, low byte first: 0x1234 is written as 0x34, 0x12.
void put16(QByteArray& out, quint32 v)
{
    out.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF));
}

void put32(QByteArray& out, quint32 v)
{
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// The date and time fields of a CAB entry (local time, two-second steps).
void putStamp(QByteArray& out, const QDateTime& when)
{
    const QDate d = when.date();
    const QTime t = when.time();
    const int year = qBound(1980, d.year(), 2107);
    put16(out, quint32(((year - 1980) << 9) | (d.month() << 5) | d.day()));
    put16(out, quint32((t.hour() << 11) | (t.minute() << 5) | (t.second() / 2)));
}

} // namespace

bool writeCabinet(const QString& path, const QList<CabEntry>& entries, QString& error)
{
    // The file count is stored in 16 bits.
    if (entries.isEmpty() || entries.size() > 0xFFFF) {
        error = QStringLiteral("a package holds from 1 to 65535 files");
        return false;
    }
    QList<QByteArray> names;
    QList<qint64> sizes;
    qint64 total = 0;
    for (const CabEntry& e : entries) {
        const QFileInfo info(e.source);
        if (!info.isFile()) {
            error = QStringLiteral("%1 is not a file").arg(e.source);
            return false;
        }
        // Names are stored with backslash separators, as UTF-8 bytes.
        names << QString(e.name).replace(QLatin1Char('/'), QLatin1Char('\\')).toUtf8();
        sizes << info.size();
        total += info.size();
    }
    if (total > kMaxFolder) {
        error = QStringLiteral("the package's files are too large for one CAB folder");
        return false;
    }
    // Rounded up, with at least one block. For example, 70000 bytes take 3 blocks (32768 + 32768 +
    // 4464), and an empty set still takes one.
    const qint64 blocks = qMax<qint64>(1, (total + kBlock - 1) / kBlock);
    if (blocks > 0xFFFF) {
        error = QStringLiteral("the package's files are too large");
        return false;
    }

    const quint32 headerSize = 36;
    const quint32 folderSize = 8;
    quint32 filesSize = 0;
    for (const QByteArray& n : names)
        filesSize += 16 + quint32(n.size()) + 1;
    const quint32 dataStart = headerSize + folderSize + filesSize;
    // Each block adds an 8-byte header. For one 100-byte file "a.txt": the entries take 16 + 5 + 1
    // = 22 bytes, the data starts at 36 + 8 + 22 = 66, and the cabinet is 66 + 8 + 100 = 174
    // bytes.
    const quint32 cabinetSize = dataStart + quint32(blocks) * 8 + quint32(total);

    QByteArray head;
    head.append("MSCF", 4);
    put32(head, 0);
    put32(head, cabinetSize);
    put32(head, 0);
    put32(head, headerSize + folderSize); // the first file entry
    put32(head, 0);
    head.append(char(3)).append(char(1)); // format 1.3
    put16(head, 1);                       // folders
    put16(head, quint32(entries.size())); // files
    put16(head, 0);                       // flags: no reserve, no other cabinets
    put16(head, 0);                       // set id
    put16(head, 0);                       // number in the set
    put32(head, dataStart);               // the folder's first data block
    put16(head, quint32(blocks));
    put16(head, 0);                       // stored, no compression
    // Each file's offset is its uncompressed position within the folder's concatenated bytes.
    quint32 offset = 0;
    for (int i = 0; i < entries.size(); ++i) {
        put32(head, quint32(sizes[i]));
        put32(head, offset);
        put16(head, 0); // folder 0
        putStamp(head, QFileInfo(entries[i].source).lastModified());
        bool ascii = true;
        for (char c : names[i])
            ascii = ascii && uchar(c) < 0x80;
        // 0x20 marks the archive attribute. The UTF-8 flag is set only when a name has a byte at
        // or above 0x80.
        put16(head, ascii ? 0x20 : 0x20 | kNameIsUtf8); // archive bit, and the name's encoding
        head.append(names[i]).append('\0');
        offset += quint32(sizes[i]);
    }

    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(head) != head.size()) {
        error = QStringLiteral("%1 cannot be written: %2").arg(path, out.errorString());
        return false;
    }
    // The files' bytes one after the other, cut into blocks (the checksum,
    // which the format makes optional, is left at zero).
    QByteArray block;
    block.reserve(kBlock);
    // The block header holds a zero checksum, then the stored size twice, because the compressed
    // and uncompressed sizes are equal.
    const auto flush = [&] {
        QByteArray b;
        put32(b, 0);
        put16(b, quint32(block.size()));
        put16(b, quint32(block.size()));
        b += block;
        block.clear();
        return out.write(b) == b.size();
    };
    for (const CabEntry& e : entries) {
        QFile in(e.source);
        if (!in.open(QIODevice::ReadOnly)) {
            error = QStringLiteral("%1 cannot be read").arg(e.source);
            return false;
        }
        while (!in.atEnd()) {
            // Reads only what the current block still lacks. Blocks therefore run across file
            // boundaries, and every block but the last is full, which matches the count written in
            // the header.
            const QByteArray chunk = in.read(kBlock - block.size());
            // An empty read that is not at the end of the file is a read failure.
            if (chunk.isEmpty() && !in.atEnd()) {
                error = QStringLiteral("%1 cannot be read").arg(e.source);
                return false;
            }
            block += chunk;
            if (block.size() == kBlock && !flush()) {
                error = QStringLiteral("%1 cannot be written").arg(path);
                return false;
            }
        }
    }
    // Writes the final partial block. When total is 0, one empty block is still written, to match
    // the single block the header announced.
    if ((!block.isEmpty() || total == 0) && !flush()) {
        error = QStringLiteral("%1 cannot be written").arg(path);
        return false;
    }
    // Until the commit succeeds, nothing at path has changed.
    if (!out.commit()) {
        error = QStringLiteral("%1 cannot be written: %2").arg(path, out.errorString());
        return false;
    }
    return true;
}
