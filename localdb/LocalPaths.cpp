/*
 * Builds the text paths the environment shows and passes on. aliasFile joins the server's root
 * directory and the alias file's name, defaultDatabase and databaseDialogDir derive paths from the
 * console folder, and display upper-cases only on Windows.
 */
#include "localdb/LocalPaths.h"

#include <QDir>
#include <QFileInfo>

namespace LocalPaths {

bool fileSystemIgnoresCase()
{
#ifdef Q_OS_WIN
    return true;
#else
    return false;
#endif
}

QString display(const QString& path)
{
    return fileSystemIgnoresCase() ? path.toUpper() : path;
}

QString aliasFile(const QString& rootDirectory)
{
    QString dir = rootDirectory;
    // "C:\FB" becomes "C:\FB\aliases.conf" on Windows, "C:\FB\" gains no second separator, and an
    // empty root gives the bare file name.
    if (!dir.isEmpty() && !dir.endsWith(QLatin1Char('/')) && !dir.endsWith(QLatin1Char('\\'))) {
        dir += QDir::separator();
    }
    return dir + QLatin1String(AliasFileName);
}

QString defaultDatabase(const QString& consoleDir)
{
    QString dir = QDir::toNativeSeparators(consoleDir);
    // "C:\Console\" loses its trailing separator and gives "C:\Console\Data\TYRA_SVR.FDB"; a
    // one-character path is never chopped.
    while (dir.size() > 1 && dir.endsWith(QDir::separator())) {
        dir.chop(1);
    }
    const QChar sep = QDir::separator();
    return dir + sep + QStringLiteral("Data") + sep + QLatin1String(AliasName) + QStringLiteral(".FDB");
}

QString databaseDialogDir(const QString& currentPath, const QString& consoleDir)
{
    if (!currentPath.trimmed().isEmpty()) {
        const QDir folder = QFileInfo(QDir::fromNativeSeparators(currentPath.trimmed())).absoluteDir();
        if (folder.exists()) {
            return QDir::toNativeSeparators(folder.absolutePath());
        }
    }
    const QDir data(QDir(consoleDir).filePath(QStringLiteral("Data")));
    if (data.exists()) {
        return QDir::toNativeSeparators(data.absolutePath());
    }
    return QDir::toNativeSeparators(consoleDir);
}

QString databaseNameFilter()
{
    // Both cases are listed so ".fdb" and ".FDB" files match where the file system tells them
    // apart.
    return QStringLiteral("Firebird 데이터베이스 (*.fdb *.FDB)");
}

} // namespace LocalPaths
