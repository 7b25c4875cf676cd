/*
 * Reads and writes world.ini, which maps a world folder to its head-office database and to the
 * file behind each database link. Loading makes each path absolute against the folder and fills
 * the StoreConfig only when Main names an existing file. Writing stores each path relative to the
 * folder again and upper-cases the link names.
 */
#include "headoffice/server/WorldManifest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace headoffice {

namespace {

const QString ManifestName = QStringLiteral("world.ini");
const QString LinkPrefix = QStringLiteral("Link.");

} // namespace

bool loadWorldManifest(const QString& dir, StoreConfig* store, QString* error)
{
    QFile file(QDir(dir).filePath(ManifestName));
    if (!file.open(QIODevice::ReadOnly)) {
        if (error) {
            *error = QStringLiteral("no world in %1 (cannot read %2: %3)").arg(dir, ManifestName, file.errorString());
        }
        return false;
    }
    StoreConfig result;
    for (QByteArray line : file.readAll().split('\n')) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith('#') || line.startsWith(';')) {
            continue;
        }
        const qsizetype eq = line.indexOf('=');
        if (eq <= 0) {
            continue;
        }
        const QString key = QString::fromUtf8(line.left(eq)).trimmed();
        // An absolute value is kept as it is; "Main=data/ho.sqlite" in /w becomes
        // /w/data/ho.sqlite.
        const QString path = QDir(dir).absoluteFilePath(QString::fromUtf8(line.mid(eq + 1)).trimmed());
        if (key == QLatin1String("Main")) {
            result.mainDatabase = path;
        } else if (key.startsWith(LinkPrefix) && key.size() > LinkPrefix.size()) {
            result.links.insert(key.mid(LinkPrefix.size()).toUpper(), path);
        }
    }
    // *store is written only after this check passes, so a failed load leaves the caller's
    // configuration untouched.
    if (result.mainDatabase.isEmpty() || !QFileInfo::exists(result.mainDatabase)) {
        if (error) {
            *error = QStringLiteral("%1 in %2 names no existing head-office file").arg(ManifestName, dir);
        }
        return false;
    }
    *store = result;
    return true;
}

bool writeWorldManifest(const QString& dir, const StoreConfig& store, QString* error)
{
    const QDir d(QDir(dir).absolutePath());
    QByteArray out = "# The stand-in's data: head office and the file behind each database link.\n";
    out += "Main=" + d.relativeFilePath(store.mainDatabase).toUtf8() + '\n';
    for (auto it = store.links.cbegin(); it != store.links.cend(); ++it) {
        out += "Link." + it.key().toUpper().toUtf8() + '=' + d.relativeFilePath(it.value()).toUtf8() + '\n';
    }
    QSaveFile file(d.filePath(ManifestName));
    // QSaveFile writes to a temporary file and replaces world.ini only on commit, so a failed
    // write leaves the old manifest in place.
    if (!file.open(QIODevice::WriteOnly) || file.write(out) < 0 || !file.commit()) {
        if (error) {
            *error = QStringLiteral("cannot write %1: %2").arg(ManifestName, file.errorString());
        }
        return false;
    }
    return true;
}

} // namespace headoffice
