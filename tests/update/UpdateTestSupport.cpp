/*
 * Builds what the update tests share: two key pairs made once per run, a signed TallyraAuth.inf
 * text with per-file whole and tree hashes, releases served over HttpTestServer, cabinets packed
 * by the gcab tool, folder snapshots and a TacAutoUpgrader set up like the console. serveRelease
 * ties these together: it builds the info text from the file list and serves it next to the files
 * at the URLs the text names. consoleUpgrader trusts only the public half of makerKey, so
 * strangerKey gives a signature it must reject.
 */
#include "UpdateTestSupport.h"

#include "HttpTestServer.h"
#include "update/AutoUpgrader.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

namespace updatetest {

// The pair is made on first use and kept for the process, so every release signed in one run
// checks against the same public key.
const ReleaseSignature::KeyPair& makerKey()
{
    static const ReleaseSignature::KeyPair pair = ReleaseSignature::generateKeyPair();
    return pair;
}

// A second, unrelated pair, kept the same way, for signatures that the console upgrader does not
// trust.
const ReleaseSignature::KeyPair& strangerKey()
{
    static const ReleaseSignature::KeyPair pair = ReleaseSignature::generateKeyPair();
    return pair;
}

// Hashes the bytes in TreePieceBytes pieces, the last one possibly shorter, then combines the
// piece hashes and the total size into one root; empty input gives no pieces and the root for size
// 0.
QByteArray treeHashOf(const QByteArray& bytes)
{
    QList<QByteArray> pieces;
    for (qsizetype at = 0; at < bytes.size(); at += ReleaseSignature::TreePieceBytes) {
        ReleaseSignature::FileHash piece(ReleaseSignature::HashRole::Piece);
        piece.add(bytes.constData() + at, qMin<qsizetype>(ReleaseSignature::TreePieceBytes, bytes.size() - at));
        pieces << piece.result();
    }
    return ReleaseSignature::treeRoot(bytes.size(), pieces);
}

QByteArray infoText(const QString& version, const QString& baseUrl, const QList<ReleaseFile>& files,
                    const QByteArray& binding, Hashes hashes)
{
    // Every line ends in CRLF, and the url, size and hash lines of a file share its index, counted
    // from 0.
    QByteArray text = "#Version=" + version.toUtf8() + "\r\n";
    for (int i = 0; i < files.size(); ++i) {
        ReleaseSignature::FileHash hash;
        hash.add(files[i].bytes.constData(), files[i].bytes.size());
        const QByteArray n = QByteArray::number(i);
        text += "#url" + n + "=" + baseUrl.toUtf8() + "/" + files[i].name.toUtf8() + "\r\n";
        text += "#size" + n + "=" + QByteArray::number(files[i].bytes.size()) + "\r\n";
        // TreeOnly leaves out the whole-file hash and WholeOnly leaves out the tree hash; any
        // other value writes both lines.
        if (hashes != Hashes::TreeOnly)
            text += "#hash" + n + "=" + hash.result().toHex() + "\r\n";
        if (hashes != Hashes::WholeOnly)
            text += "#treehash" + n + "=" + treeHashOf(files[i].bytes).toHex() + "\r\n";
    }
    // The binding is spliced in as given, so it must end its own line or it runs into the message
    // line; the braced message spans two lines.
    text += "#method=1\r\n" + binding + "#message={test release\r\n" + version.toUtf8() + "}\r\n";
    return text;
}

QByteArray signedInfo(const QByteArray& text, const ReleaseSignature::KeyPair& key)
{
    return ReleaseSignature::signInfoFile(text, key.secretKey);
}

QString serveRelease(HttpTestServer& server, const QString& dir, const QString& version,
                     const QList<ReleaseFile>& files, Hashes hashes)
{
    const QString base = server.url(dir);
    // The info text is built with the base URL of this folder, so each url line names a path that
    // the loop below serves.
    server.serve(dir + QStringLiteral("/TallyraAuth.inf"),
                 signedInfo(infoText(version, base, files, kConsoleBinding, hashes)), 200, "text/plain");
    for (const ReleaseFile& f : files)
        server.serve(dir + QLatin1Char('/') + f.name, f.bytes, 200, "application/octet-stream");
    return base + QStringLiteral("/TallyraAuth.inf");
}

QByteArray makeCab(const QList<CabEntry>& entries)
{
    QTemporaryDir dir;
    QStringList paths;
    for (const CabEntry& e : entries) {
        const QString path = dir.filePath(e.path);
        QDir().mkpath(QFileInfo(path).path());
        if (!writeFile(path, e.bytes))
            return QByteArray();
        // The file is reopened after writeFile has closed it, so the time is set after the last
        // write and the write cannot change it again.
        QFile f(path); // dated after the data is written out
        if (!f.open(QIODevice::ReadWrite) || !f.setFileTime(e.modified, QFileDevice::FileModificationTime))
            return QByteArray();
        paths << e.path;
    }
    QProcess gcab;
    gcab.setWorkingDirectory(dir.path());
    // -c creates the cabinet and -z compresses it; entries keep their paths relative to the
    // temporary folder.
    gcab.start(QStringLiteral("gcab"), QStringList{QStringLiteral("-c"), QStringLiteral("-z"),
                                                   QStringLiteral("package.cab")} + paths);
    // A failed start, a run longer than 60 seconds or a non-zero exit each give an empty array, as
    // the write failures above do.
    if (!gcab.waitForFinished(60000) || gcab.exitCode() != 0)
        return QByteArray();
    return readFile(dir.filePath(QStringLiteral("package.cab")));
}

QByteArray renameCabEntry(QByteArray cab, const QByteArray& from, const QByteArray& to)
{
    // Only the first match is replaced, and only when both names have the same length, so no later
    // offset in the cabinet moves; otherwise the result is empty.
    const qsizetype at = cab.indexOf(from);
    if (at < 0 || from.size() != to.size())
        return QByteArray();
    cab.replace(at, to.size(), to);
    return cab;
}

Tree treeOf(const QString& dir)
{
    Tree tree;
    // Hidden files count too, and the update's own folder is left out by its relative prefix, as
    // releasetree::treeOf does.
    QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString rel = QDir(dir).relativeFilePath(path);
        if (!rel.startsWith(QLatin1String("TallyraAuth.update/")))
            tree.insert(rel, readFile(path));
    }
    return tree;
}

QDateTime localTime(int year, int month, int day, int hour, int minute, int second)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second), Qt::LocalTime);
}

std::unique_ptr<TacAutoUpgrader> consoleUpgrader(const QString& dir, QStringList* restarts)
{
    auto up = std::make_unique<TacAutoUpgrader>();
    up->setInstallFolder(dir);
    up->setExecutablePath(QDir(dir).filePath(QStringLiteral("TallyraAuth")));
    // Versions are compared by number against 24, and only the connection-lost and lost-file
    // messages are shown.
    up->setVersionControl(TacAutoUpgrader::byNumber);
    up->setVersionNumber(QStringLiteral("24"));
    up->setShowMessages(TacAutoUpgrader::mConnLost | TacAutoUpgrader::mLostFile);
    up->setTrustedKey(makerKey().publicKey);
    // The restarter only records the program it was asked to start, so no process is launched; the
    // list must outlive the upgrader.
    up->setRestarter([restarts](const QString& program, const QStringList&) { *restarts << program; });
    return up;
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened reads as an empty array, the same as an empty file.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    // Missing parent folders are made first; the result is false if the open fails or the write is
    // short.
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

} // namespace updatetest
