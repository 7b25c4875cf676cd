/*
 * Decides whether a fetched, signed information file offers a newer release this console can
 * fetch, and where the files of that release wait and are staged. evaluate runs its checks in a
 * fixed order and returns at the first one that fails, leaving a reason for the log. installName
 * is used by evaluate and again when a file is staged, so an address that passes the check yields
 * the same name later. Folders derives every path from the cleaned install folder, and stageFile
 * moves a checked file from its incoming name into the stage tree.
 */
#include "update/UpdateRelease.h"

#include "platform/ReleaseHandOver.h"
#include "update/CabArchive.h"
#include "update/ReleaseSignature.h"
#include "update/UpdateTransfer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

namespace UpdateRelease {

QString infoFileName(const QUrl& infoUrl)
{
    // The path is fully decoded before UrlFileName gets it, so the name compared in evaluate is
    // the readable one, not its percent-encoded form.
    return UrlFileName(infoUrl.path(QUrl::FullyDecoded));
}

Offer evaluate(const QByteArray& signedInfo, const QByteArray& publicKey, const QString& versionNumber,
               const QString& product, const QString& infoFileName)
{
    Offer offer;
    QByteArray body;
    // Only the verified body is parsed; on Unsigned or Forged nothing else is looked at and
    // offer.available stays false.
    switch (ReleaseSignature::verifyInfoFile(signedInfo, publicKey, &body)) {
    case ReleaseSignature::InfoCheck::Unsigned:
        offer.reason = QStringLiteral("the information file is not signed");
        return offer;
    case ReleaseSignature::InfoCheck::Forged:
        // An empty key cannot verify any signature, so the log names that cause instead of a
        // forgery.
        offer.reason = publicKey.isEmpty() ? QStringLiteral("this console trusts no release key")
                                           : QStringLiteral("the information file's signature is not the maker's");
        return offer;
    case ReleaseSignature::InfoCheck::Valid:
        break;
    }
    offer.info = ParseInfoFile(QString::fromUtf8(body));
    const TUpdateInfo& info = offer.info;
    // The maker signs an information file for each program; one served in
    // place of the other would install a mix of the two and offer itself again.
    if (info.product != product) {
        offer.reason = QStringLiteral("the information file is signed for \"%1\", not for \"%2\"")
                           .arg(info.product, product);
        return offer;
    }
    // Compared without case: a file signed as "INFO.TXT" and fetched as "info.txt" passes.
    if (info.infoFile.compare(infoFileName, Qt::CaseInsensitive) != 0) {
        offer.reason = QStringLiteral("the information file is signed as \"%1\", but was fetched as \"%2\"")
                           .arg(info.infoFile, infoFileName);
        return offer;
    }
    // Only a strictly newer number is offered; an equal one is refused, so a console already on
    // that release is not offered it again.
    if (CompareVersions(info.version, versionNumber) <= 0) {
        offer.reason = QStringLiteral("release %1 is not newer than %2").arg(info.version, versionNumber);
        return offer;
    }
    if (info.files.isEmpty()) {
        offer.reason = QStringLiteral("release %1 lists no file").arg(info.version);
        return offer;
    }
    // A release that opens in a browser skips these per-file checks; otherwise every file needs
    // its length and hash, an http(s) address and a plain install name.
    if (!info.opensInBrowser()) {
        if (!info.filesCheckable()) {
            offer.reason = QStringLiteral("release %1 does not give every file's length and hash").arg(info.version);
            return offer;
        }
        for (const TUpdateFile& f : info.files) {
            if (!UpdateTransfer::isWebAddress(QUrl(f.url)) || installName(f.url).isEmpty()) {
                offer.reason = QStringLiteral("release %1 lists an address that cannot be fetched: %2")
                                   .arg(info.version, f.url);
                return offer;
            }
        }
    }
    offer.available = true;
    return offer;
}

QString installName(const QString& url)
{
    // The last segment as sent, then decoded: an encoded "/" or "\\" stays inside the name.
    const QString path = QUrl(url).path(QUrl::FullyEncoded);
    // The segment is cut from the encoded path before decoding, so an encoded "/" such as "a%2Fb"
    // stays within one name, which entryPath must then split into exactly one part for the name to
    // be kept.
    const QString name = QUrl::fromPercentEncoding(path.mid(path.lastIndexOf(QLatin1Char('/')) + 1).toLatin1());
    QStringList parts;
    // Refused: a name entryPath rejects, one that splits into more than one part, and the work
    // folder's own name compared without case, so no listed file can take that folder's place.
    if (!TCabArchive::entryPath(name, parts) || parts.size() != 1
        || name.compare(QLatin1String(platform::ReleaseWorkFolder), Qt::CaseInsensitive) == 0)
        return QString();
    return name;
}

bool isPackage(const QString& localName)
{
    // Contains, not ends with: "SETUP.CAB.UPD" counts as a package.
    return localName.toUpper().contains(QLatin1String(".CAB"));
}

// m_install is declared before m_release and so initialised first; releaseFoldersBelow therefore
// sees the cleaned path.
Folders::Folders(const QString& installFolder)
    : m_install(QDir::cleanPath(installFolder))
    , m_release(platform::releaseFoldersBelow(m_install.toUtf8().toStdString()))
{
}

QString Folders::work() const
{
    return m_install + QLatin1Char('/') + QLatin1String(platform::ReleaseWorkFolder);
}

QString Folders::incoming() const
{
    return work() + QStringLiteral("/incoming");
}

QString Folders::stage() const
{
    return QDir::fromNativeSeparators(QString::fromUtf8(m_release.stage.c_str()));
}

QString Folders::localName(const QString& installName) const
{
    // Example: install name "app.exe" waits as <install>/<work folder>/incoming/app.exe.upd until
    // stageFile moves it.
    return incoming() + QLatin1Char('/') + installName + QStringLiteral(".upd");
}

bool stageFile(const Folders& folders, const QString& localName, const QString& installName)
{
    const QString target = folders.stage() + QLatin1Char('/') + installName;
    // The stage tree is made first; an existing target is removed because QFile::rename does not
    // overwrite.
    if (!QDir().mkpath(folders.stage()))
        return false;
    QFile::remove(target);
    if (!QFile::rename(localName, target))
        return false;
    // Permissions are copied from the file now installed under the same name; a file new to the
    // release keeps the ones it was written with.
    const QFileInfo installed(folders.install() + QLatin1Char('/') + installName);
    if (installed.isFile())
        QFile::setPermissions(target, installed.permissions());
    return true;
}

} // namespace UpdateRelease
