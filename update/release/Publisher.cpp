/*
 * Publishes a release into a served folder. publishRelease checks the secret key and derives its
 * public key. It reads the number of any release already there, refusing a folder signed with
 * another key, then validates the file list and settles the update number. It copies each file
 * into the folder, plus a distribution-named copy of the executable, recording each copy's size
 * and two hashes in a Listed. It then signs two information texts built by infoText and writes
 * them. collectReleaseTree splits a folder into its top-level files and one cabinet of everything
 * below them; writeKeyFile and readSecretKey store and load keys, keeping the secret one
 * owner-only.
 */
#include "update/release/Publisher.h"

#include "update/release/CabWriter.h"

#include "platform/VersionResource.h"
#include "update/CabArchive.h"
#include "update/InfoFile.h"
#include "update/ReleaseSignature.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QUrl>

#include <sodium.h>

#include <algorithm>

namespace {

// References to InfoProduct's names; the console's file is written last by publishRelease.
const QString& kInfoName = InfoProduct::ConsoleInfoFile;
const QString& kDistribInfoName = InfoProduct::DistributionInfoFile;

// One published file as an information file lists it; both hashes are raw bytes, written out in
// hex.
struct Listed
{
    QString name;
    qint64 size = 0;
    QByteArray hash;
    QByteArray treeHash;
};

// Exact, case-sensitive match: only these two names get a distribution copy and must carry a file
// version.
bool isExecutableName(const QString& name)
{
    return name == QLatin1String("TallyraAuth") || name == QLatin1String("TallyraAuth.exe");
}

// Keeps the executable's suffix, so "….exe" gives the ".exe" distribution name and a name without
// it gives none.
QString distribName(const QString& executableName)
{
    return executableName.endsWith(QLatin1String(".exe")) ? QStringLiteral("TallyraAuthDistrib.exe")
                                                          : QStringLiteral("TallyraAuthDistrib");
}

// QSaveFile writes to a temporary file and replaces `path` only on commit, so a short write or
// failed commit leaves any earlier file as it was.
bool writeWhole(const QString& path, const QByteArray& data, QString& error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit()) {
        error = QStringLiteral("%1 cannot be written: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

// Copies into the folder under `name` (all or nothing) and lists the copy.
bool place(const QString& source, const QDir& folder, const QString& name, Listed& listed, QString& error)
{
    const QString target = folder.filePath(name);
    // When the source already is the file in the folder, copying is skipped, because removing the
    // target would then delete the source; canonicalFilePath is empty for a missing target, so a
    // first copy always goes ahead.
    if (QFileInfo(source).canonicalFilePath() != QFileInfo(target).canonicalFilePath()) {
        // The copy goes to a side file first, so the old target stays until the new one is
        // complete; a leftover side file is removed because QFile::copy does not overwrite.
        const QString temp = target + QStringLiteral(".publishing");
        QFile::remove(temp);
        // QFile::rename does not replace an existing file, hence the target's removal just before
        // it.
        if (!QFile::copy(source, temp) || !QFile::setPermissions(temp, QFileInfo(source).permissions())
            || (QFile::exists(target) && !QFile::remove(target)) || !QFile::rename(temp, target)) {
            QFile::remove(temp);
            error = QStringLiteral("%1 cannot be copied to %2").arg(source, target);
            return false;
        }
    }
    listed.name = name;
    // Size and hashes come from the placed copy, so they describe exactly what the server serves.
    listed.size = QFileInfo(target).size();
    listed.hash = ReleaseSignature::hashFile(target);
    listed.treeHash = ReleaseSignature::hashFile(target, ReleaseSignature::HashRole::Tree);
    if (listed.hash.isEmpty() || listed.treeHash.isEmpty()) {
        error = QStringLiteral("%1 cannot be read").arg(target);
        return false;
    }
    return true;
}

// The text of one program's information file; it names the program and its
// own file name, so that the signature binds it to them.
QByteArray infoText(const QString& product, const QString& infoName, const QString& number, const QString& baseUrl,
                    const QList<Listed>& files, const QString& message)
{
    QString base = baseUrl;
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    QString text = QStringLiteral("#Version=%1\r\n").arg(number);
    for (int i = 0; i < files.size(); ++i) {
        const Listed& f = files[i];
        // Entries are numbered from 0 in list order; names are percent-encoded, e.g. "a b.dll"
        // becomes "a%20b.dll".
        text += QStringLiteral("#url%1=%2/%3\r\n")
                    .arg(i)
                    .arg(base, QString::fromLatin1(QUrl::toPercentEncoding(f.name)));
        text += QStringLiteral("#size%1=%2\r\n").arg(i).arg(f.size);
        // Both hashes: a console of this release checks the tree hash, which
        // it can compute on several processors while the file arrives; one
        // that knows only the whole file's hash still finds it.
        text += QStringLiteral("#hash%1=%2\r\n").arg(i).arg(QString::fromLatin1(f.hash.toHex()));
        text += QStringLiteral("#treehash%1=%2\r\n").arg(i).arg(QString::fromLatin1(f.treeHash.toHex()));
    }
    text += QStringLiteral("#method=1\r\n");
    text += QStringLiteral("#product=%1\r\n#infofile=%2\r\n").arg(product, infoName);
    // The braces delimit the message; publishRelease refuses a '}' in it so it cannot end the
    // field early.
    text += QStringLiteral("#message={%1}\r\n").arg(message);
    return text.toUtf8();
}

// The number of the release published in the folder; empty when none is.
bool publishedNumber(const QDir& folder, const QByteArray& publicKey, QString& number, QString& error)
{
    // No file means no release yet: success, with `number` left as the caller gave it (empty).
    QFile file(folder.filePath(kInfoName));
    if (!file.exists())
        return true;
    QByteArray body;
    // A file that is present but not valid under this key is refused, so releases signed with
    // another key are never overwritten.
    if (!file.open(QIODevice::ReadOnly)
        || ReleaseSignature::verifyInfoFile(file.readAll(), publicKey, &body) != ReleaseSignature::InfoCheck::Valid) {
        error = QStringLiteral("%1 is not signed with this key; publish into another folder")
                    .arg(file.fileName());
        return false;
    }
    number = ParseInfoFile(QString::fromUtf8(body)).version;
    return true;
}

// Accepts only what toUInt reads as a decimal unsigned int, minus the sign it tolerates; e.g. "+5"
// and "4294967296" are refused.
bool isNumber(const QString& s)
{
    bool ok = false;
    s.toUInt(&ok, 10);
    return ok && !s.startsWith(QLatin1Char('+'));
}

} // namespace

bool publishRelease(const PublishRequest& request, QString& number, QString& error)
{
    // The size is checked first because libsodium reads a fixed number of bytes from the secret
    // key.
    if (request.secretKey.size() != ReleaseSignature::SecretKeyBytes) {
        error = QStringLiteral("not a release key");
        return false;
    }
    // The public key is derived from the secret key, so the existing release can be verified with
    // the secret file alone.
    QByteArray publicKey(ReleaseSignature::PublicKeyBytes, '\0');
    crypto_sign_ed25519_sk_to_pk(reinterpret_cast<unsigned char*>(publicKey.data()),
                                 reinterpret_cast<const unsigned char*>(request.secretKey.constData()));
    if (request.message.contains(QLatin1Char('}'))) {
        error = QStringLiteral("the message may not contain '}'");
        return false;
    }
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(request.folder)) {
        error = QStringLiteral("the folder %1 cannot be created").arg(request.folder);
        return false;
    }
    const QDir folder(request.folder);

    QString published;
    if (!publishedNumber(folder, publicKey, published, error))
        return false;

    QString executable;
    int executableBuild = -1;
    QStringList names;
    for (const QString& path : request.files) {
        const QFileInfo info(path);
        QStringList parts;
        // Each file must exist, have a name entryPath accepts as one part, and not repeat another
        // name up to case, e.g. "a.dll" with "A.DLL" is refused.
        if (!info.isFile() || !TCabArchive::entryPath(info.fileName(), parts) || parts.size() != 1
            || names.contains(info.fileName(), Qt::CaseInsensitive)) {
            error = QStringLiteral("%1 is not a file that can be released (or its name is listed twice)").arg(path);
            return false;
        }
        names << info.fileName();
        if (isExecutableName(info.fileName())) {
            executable = path;
            const auto version = platform::readFileVersion(info.absoluteFilePath().toStdString());
            if (!version) {
                error = QStringLiteral("%1 carries no file version").arg(path);
                return false;
            }
            // Only the build part of the executable's file version is kept; it stays -1 when no
            // executable is listed.
            executableBuild = version->build;
        }
    }

    number = request.number;
    // Without --number: the published number plus one (e.g. "41" gives "42"), else the
    // executable's build for a first release, else refusal.
    if (number.isEmpty()) {
        if (!published.isEmpty() && isNumber(published))
            number = QString::number(published.toUInt() + 1);
        else if (executableBuild >= 0)
            number = QString::number(executableBuild);
        else {
            error = QStringLiteral("no release is published yet: give --number");
            return false;
        }
    }
    // CompareVersions must find the new number newer, e.g. published "42" with --number 42 is
    // refused.
    if (!isNumber(number) || (!published.isEmpty() && CompareVersions(number, published) <= 0)) {
        error = QStringLiteral("release %1 would not be newer than the published %2").arg(number, published);
        return false;
    }
    // The build must equal the number, e.g. build 43 fits release 43 but not 44; so the next
    // number also has to match the executable.
    if (executableBuild >= 0 && QString::number(executableBuild) != number) {
        error = QStringLiteral("the executable's file version ends in %1, but this is release %2")
                    .arg(executableBuild)
                    .arg(number);
        return false;
    }

    // distribFiles matches files except that the executable's entry is its distribution copy.
    QList<Listed> files;
    QList<Listed> distribFiles;
    for (const QString& path : request.files) {
        Listed listed;
        if (!place(path, folder, QFileInfo(path).fileName(), listed, error))
            return false;
        files << listed;
        if (path == executable) {
            Listed copy;
            if (!place(path, folder, distribName(listed.name), copy, error))
                return false;
            distribFiles << copy;
        } else {
            distribFiles << listed;
        }
    }

    // The same message goes into both information files.
    const QString message = request.message.isEmpty() ? QStringLiteral("TallyraAuth %1").arg(number) : request.message;
    const QByteArray info =
        ReleaseSignature::signInfoFile(
        infoText(InfoProduct::Console, kInfoName, number, request.baseUrl, files, message), request.secretKey);
    const QByteArray distribInfo =
        ReleaseSignature::signInfoFile(
        infoText(InfoProduct::Distribution, kDistribInfoName, number, request.baseUrl, distribFiles, message),
        request.secretKey);
    // An empty result from signInfoFile means signing failed; nothing has been written yet at this
    // point.
    if (info.isEmpty() || distribInfo.isEmpty()) {
        error = QStringLiteral("the information files cannot be signed");
        return false;
    }
    // The console reads TallyraAuth.inf: it goes last, when everything it names is there.
    return writeWhole(folder.filePath(kDistribInfoName), distribInfo, error)
        && writeWhole(folder.filePath(kInfoName), info, error);
}

bool collectReleaseTree(const QString& tree, const QString& workFolder, QStringList& files, QString& error)
{
    const QDir root(tree);
    if (!root.exists()) {
        error = QStringLiteral("%1 is not a folder").arg(tree);
        return false;
    }
    QList<CabEntry> packed;
    // Hidden files are included, so dot-files in the tree are released too.
    QDirIterator it(tree, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // A '/' in the relative path means a sub-folder file; it goes into the cabinet under that
        // path.
        const QString rel = root.relativeFilePath(path);
        if (rel.contains(QLatin1Char('/')))
            packed << CabEntry{rel, path};
        else
            files << path;
    }
    // Sorting covers files the caller put in `files` as well; the cabinet is appended after it,
    // last.
    std::sort(files.begin(), files.end());
    if (packed.isEmpty())
        return true;
    // Sorted by name so the cabinet's order does not depend on directory iteration.
    std::sort(packed.begin(), packed.end(), [](const CabEntry& a, const CabEntry& b) { return a.name < b.name; });
    const QString cab = QDir(workFolder).filePath(QStringLiteral("TallyraAuthFolders.cab"));
    if (!writeCabinet(cab, packed, error))
        return false;
    files << cab;
    return true;
}

bool writeKeyFile(const QString& path, const QByteArray& text, bool secret, QString& error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        error = QStringLiteral("%1 cannot be written: %2").arg(path, file.errorString());
        return false;
    }
    // The secret file is closed to others before the key is in it.
    const QFileDevice::Permissions owner = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    file.setPermissions(secret ? owner : owner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    // One newline is appended, so a complete write is the text's length plus one.
    if (file.write(text + '\n') != text.size() + 1 || !file.commit()) {
        error = QStringLiteral("%1 cannot be written: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

bool readSecretKey(const QString& path, QByteArray& key, QString& error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("%1 cannot be read: %2").arg(path, file.errorString());
        return false;
    }
#ifndef _WIN32
    // Checked only outside Windows: a secret file readable by group or others is refused.
    if (file.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther)) {
        error = QStringLiteral("%1 may be read by others; make it readable by its owner only").arg(path);
        return false;
    }
#endif
    // An empty key means the text did not decode to exactly SecretKeyBytes bytes.
    key = ReleaseSignature::keyFromText(file.readAll(), ReleaseSignature::SecretKeyBytes);
    if (key.isEmpty()) {
        error = QStringLiteral("%1 holds no release key").arg(path);
        return false;
    }
    return true;
}
