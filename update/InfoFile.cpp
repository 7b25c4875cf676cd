/*
 * Parses the update information text. InfoFileEntry finds a "#key=" marker anywhere in the text,
 * ignoring case, and takes its value up to the next control character. ParseInfoFile uses it for
 * the plain fields, the braced message and the numbered file entries, turning sizes into numbers
 * and hashes into raw bytes through hashEntry. CompareVersions pads each version to four numeric
 * parts and compares them part by part, falling back to a text comparison when either version is
 * not purely numeric.
 */
#include "update/InfoFile.h"

#include <QVector>

namespace {

constexpr int MaxVersionParts = 4;

bool isControl(QChar c)
{
    // Tab, CR, LF and every other character below space, as well as DEL, end a value, so a value
    // never runs past its own line.
    return c.unicode() < 0x20 || c.unicode() == 0x7F;
}

bool allDigits(const QString& s)
{
    if (s.isEmpty())
        return false;
    for (QChar c : s) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

// Numbers of up to four parts; false when a part is not a decimal number.
bool versionParts(const QString& v, QVector<qulonglong>& parts)
{
    const QStringList texts = v.split(QLatin1Char('.'));
    if (texts.size() > MaxVersionParts)
        return false;
    for (const QString& t : texts) {
        bool ok = false;
        const qulonglong n = t.toULongLong(&ok, 10);
        // allDigits also requires every character to be 0-9 and the part to be non-empty, so
        // "1..2" fails even where toULongLong reports ok.
        if (!ok || !allDigits(t))
            return false;
        parts << n;
    }
    parts.resize(MaxVersionParts, 0);
    return true;
}

} // namespace

QString InfoFileEntry(const QString& text, const QString& key)
{
    const QString marker = key + QLatin1Char('=');
    // The marker includes "=", so "#url1=" is not found inside "#url10=". The first match wins.
    const qsizetype at = text.indexOf(marker, 0, Qt::CaseInsensitive);
    if (at < 0)
        return QString();
    const qsizetype start = at + marker.size();
    qsizetype end = start;
    while (end < text.size() && !isControl(text.at(end)))
        ++end;
    return text.mid(start, end - start);
}

namespace {

// A hash entry's bytes; empty when absent or not clean hex.
QByteArray hashEntry(const QString& text, const QString& key)
{
    const QByteArray hex = InfoFileEntry(text, key).toLatin1();
    const QByteArray hash = QByteArray::fromHex(hex);
    // Checks the round trip: odd-length or non-hex text does not re-encode to its own lowercased
    // form, so it gives an empty result instead of partly decoded bytes.
    return hash.toHex() == hex.toLower() ? hash : QByteArray();
}

} // namespace

int CompareVersions(const QString& a, const QString& b)
{
    QVector<qulonglong> pa, pb;
    // If either text has more than four parts or a non-numeric part, both are compared as plain,
    // case-sensitive text; for example "10" against "9a" orders by the characters '1' and '9'.
    if (!versionParts(a, pa) || !versionParts(b, pb))
        return a.compare(b);
    for (int i = 0; i < MaxVersionParts; ++i) {
        if (pa[i] != pb[i])
            return pa[i] < pb[i] ? -1 : 1;
    }
    return 0;
}

bool TUpdateInfo::filesCheckable() const
{
    for (const TUpdateFile& f : files) {
        // A size of -1 means "#size" was absent or malformed. Either of the two hashes is enough.
        if (f.size < 0 || (f.hash.isEmpty() && f.treeHash.isEmpty()))
            return false;
    }
    return true;
}

TUpdateInfo ParseInfoFile(const QString& text)
{
    TUpdateInfo info;
    info.version = InfoFileEntry(text, QStringLiteral("#version"));
    info.method = InfoFileEntry(text, QStringLiteral("#method"));
    info.product = InfoFileEntry(text, QStringLiteral("#product"));
    info.infoFile = InfoFileEntry(text, QStringLiteral("#infofile"));

    // The message is a text in braces that may run over several lines.
    const qsizetype m = text.indexOf(QStringLiteral("#message="), 0, Qt::CaseInsensitive);
    if (m >= 0) {
        // 9 is the length of "#message=". The brace must follow it directly.
        const qsizetype open = m + 9;
        if (open < text.size() && text.at(open) == QLatin1Char('{')) {
            const qsizetype close = text.indexOf(QLatin1Char('}'), open);
            // With no closing brace, the message runs to the end of the text.
            info.message = text.mid(open + 1, close < 0 ? -1 : close - open - 1);
        } else {
            info.message = InfoFileEntry(text, QStringLiteral("#message"));
        }
    }

    // "#url" or "#url0" first, then "#url1", "#url2", ... up to the first gap.
    for (int i = 0;; ++i) {
        // For index 0 a bare "#url" wins over "#url0". Its size and hashes are still read under
        // the numbered keys "#size0", "#hash0" and "#treehash0".
        QString url = InfoFileEntry(text, QStringLiteral("#url") + QString::number(i));
        if (i == 0) {
            const QString bare = InfoFileEntry(text, QStringLiteral("#url"));
            if (!bare.isNull())
                url = bare;
        }
        if (url.isNull())
            break;
        TUpdateFile file;
        file.url = url.trimmed();
        bool ok = false;
        const QString size = InfoFileEntry(text, QStringLiteral("#size") + QString::number(i));
        const qlonglong n = size.toLongLong(&ok, 10);
        // A malformed or negative size keeps -1, which filesCheckable then rejects.
        if (ok && n >= 0 && allDigits(size))
            file.size = n;
        file.hash = hashEntry(text, QStringLiteral("#hash") + QString::number(i));
        file.treeHash = hashEntry(text, QStringLiteral("#treehash") + QString::number(i));
        info.files << file;
    }
    return info;
}

QString UrlFileName(const QString& url)
{
    const qsizetype slash = url.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? url : url.mid(slash + 1);
}
