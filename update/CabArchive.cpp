#include "update/CabArchive.h"

#include "support/CodePage.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSet>

#include <mspack.h>

#include <chrono>
#include <filesystem>
#include <memory>

namespace {

// Larger input blocks than the library's default make unpacking faster.
constexpr int DecompressionBuffer = 1 << 16;

struct DecompressorDeleter
{
    void operator()(mscab_decompressor* d) const { mspack_destroy_cab_decompressor(d); }
};

// Whether `bytes` are whole characters of code page 949: each byte from 0x81
// to 0xFE begins a pair whose second byte is a letter or 0x81..0xFE (never
// 0x5C, the separator); 0x80 and 0xFF begin nothing.
bool wholeCharactersInCodePage(const QByteArray& bytes)
{
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        if (lead < 0x80)
            continue;
        if (lead == 0x80 || lead == 0xFF || i + 1 == bytes.size())
            return false;
        const auto trail = static_cast<unsigned char>(bytes[++i]);
        if (!((trail >= 0x41 && trail <= 0x5A) || (trail >= 0x61 && trail <= 0x7A) || (trail >= 0x81 && trail <= 0xFE)))
            return false;
    }
    return true;
}

// Names are UTF-8 when the archive says so, otherwise in the code page of the
// Korean Windows that made them. There the byte 0x5C is the path separator
// (shown as a won sign there), and it never occurs inside a two-byte
// character, so the name is split at it before decoding. A name that is no
// text in that code page is refused, not guessed at.
QString entryName(const mscabd_file& file)
{
    const QByteArray raw(file.filename);
    if (file.attribs & MSCAB_ATTRIB_UTF_NAME)
        return QString::fromUtf8(raw);
    bool ascii = true;
    for (char c : raw)
        ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    if (ascii)
        return QString::fromLatin1(raw);
    if (!wholeCharactersInCodePage(raw))
        return QString();
    QStringList parts;
    for (const QByteArray& part : raw.split('\\')) {
        const std::optional<QString> decoded = CodePage::decode(part);
        if (!decoded)
            return QString(); // no name in that code page: refused by the caller
        parts << *decoded;
    }
    return parts.join(QLatin1Char('\\'));
}

QDateTime entryTime(const mscabd_file& file)
{
    const QDate date(file.date_y, file.date_m, file.date_d);
    const QTime time(file.time_h, file.time_m, file.time_s);
    return QDateTime(date, time, Qt::LocalTime);
}

// Dates the file without opening it.
void setModified(const QString& path, const QDateTime& stamp)
{
    if (!stamp.isValid())
        return;
    using namespace std::chrono;
    const auto when = file_clock::from_sys(sys_seconds(seconds(stamp.toSecsSinceEpoch())));
    std::error_code ec;
    std::filesystem::last_write_time(std::filesystem::path(path.toStdU16String()), when, ec);
}

QString mspackError(int code)
{
    switch (code) {
    case MSPACK_ERR_OPEN: return QStringLiteral("cannot be opened");
    case MSPACK_ERR_READ: return QStringLiteral("cannot be read");
    case MSPACK_ERR_WRITE: return QStringLiteral("cannot be written");
    case MSPACK_ERR_SIGNATURE: return QStringLiteral("is not a CAB archive");
    case MSPACK_ERR_DATAFORMAT: return QStringLiteral("is damaged");
    case MSPACK_ERR_CHECKSUM: return QStringLiteral("fails its checksum");
    case MSPACK_ERR_DECRUNCH: return QStringLiteral("cannot be decompressed");
    default: return QStringLiteral("fails (error %1)").arg(code);
    }
}

} // namespace

TCabArchive::TCabArchive(QObject* parent)
    : QObject(parent)
{
}

bool TCabArchive::fail(const QString& error)
{
    m_error = error;
    return false;
}

bool TCabArchive::entryPath(const QString& name, QStringList& parts)
{
    parts.clear();
    if (name.isEmpty() || name.startsWith(QLatin1Char('\\')) || name.startsWith(QLatin1Char('/'))
        || name.contains(QLatin1Char(':')))
        return false;
    for (QChar c : name) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return false;
    }
    parts = QString(name).replace(QLatin1Char('\\'), QLatin1Char('/')).split(QLatin1Char('/'));
    for (const QString& part : parts) {
        // Windows drops trailing dots and blanks: "..." or ". ." would climb too.
        bool onlyDotsAndBlanks = true;
        for (QChar c : part)
            onlyDotsAndBlanks = onlyDotsAndBlanks && (c == QLatin1Char('.') || c == QLatin1Char(' '));
        if (part.isEmpty() || onlyDotsAndBlanks)
            return false;
    }
    return true;
}

bool TCabArchive::ExtractAll()
{
    m_error.clear();
    m_extracted.clear();
    std::unique_ptr<mscab_decompressor, DecompressorDeleter> cabd(mspack_create_cab_decompressor(nullptr));
    if (!cabd)
        return fail(QStringLiteral("the CAB decompressor cannot be created"));
    cabd->set_param(cabd.get(), MSCABD_PARAM_DECOMPBUF, DecompressionBuffer);

    const QByteArray archivePath = QFile::encodeName(m_archive);
    mscabd_cabinet* cab = cabd->open(cabd.get(), archivePath.constData());
    if (!cab)
        return fail(QStringLiteral("%1 %2").arg(m_archive, mspackError(cabd->last_error(cabd.get()))));
    const auto closeCab = qScopeGuard([&] { cabd->close(cabd.get(), cab); });

    // Every path is checked before the first file is written.
    struct Entry
    {
        mscabd_file* file;
        QString relative;
    };
    QList<Entry> entries;
    for (mscabd_file* f = cab->files; f; f = f->next) {
        const QString name = entryName(*f);
        if (name.isNull())
            return fail(QStringLiteral("%1: an entry's name is not valid in the code page: %2")
                            .arg(m_archive, QString::fromLatin1(QByteArray(f->filename).toHex(' '))));
        QStringList parts;
        if (!entryPath(name, parts))
            return fail(QStringLiteral("%1: the entry \"%2\" would leave the target folder").arg(m_archive, name));
        entries.append({f, parts.join(QLatin1Char('/'))});
    }

    const QDir target(m_target);
    if (!target.exists() && !QDir().mkpath(m_target))
        return fail(QStringLiteral("the folder %1 cannot be created").arg(m_target));
    const QString root = QFileInfo(m_target).canonicalFilePath() + QLatin1Char('/');
    QSet<QString> folders; // made and checked already
    for (const Entry& e : entries) {
        const QString out = target.filePath(e.relative);
        const QString folder = QFileInfo(out).path();
        if (!folders.contains(folder)) {
            // A linked folder inside the target could lead outside it.
            if (!QDir().mkpath(folder)
                || !(QFileInfo(folder).canonicalFilePath() + QLatin1Char('/')).startsWith(root))
                return fail(QStringLiteral("the folder %1 cannot be created").arg(folder));
            folders.insert(folder);
        }
        // A link in the way would send the data elsewhere: the entry replaces it.
        const QFileInfo existing(out);
        if (existing.isSymLink() || existing.exists())
            QFile::remove(out);
        const QByteArray outPath = QFile::encodeName(out);
        const int rc = cabd->extract(cabd.get(), e.file, outPath.constData());
        if (rc != MSPACK_ERR_OK)
            return fail(QStringLiteral("%1: %2 %3").arg(m_archive, e.relative, mspackError(rc)));
        setModified(out, entryTime(*e.file));
        if (e.file->attribs & MSCAB_ATTRIB_EXEC)
            QFile::setPermissions(out, QFile::permissions(out) | QFileDevice::ExeOwner | QFileDevice::ExeGroup
                                           | QFileDevice::ExeOther);
        m_extracted << e.relative;
    }
    return true;
}
