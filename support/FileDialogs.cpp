/*
 * Switches a file dialog to Qt's own dialog and puts a proxy over its file model that rewrites
 * only the size and modified-date display texts in the program's locale.
 */
#include "support/FileDialogs.h"

#include <QFileDialog>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QLocale>

namespace {
enum Column { Name = 0, Size = 1, Kind = 2, Modified = 3 };

QString koreanSize(qint64 bytes)
{
    if (bytes < 1024) {
        return QStringLiteral("%1바이트").arg(bytes);
    }
    // Unit symbols as the Korean desktop writes them.
    static const char* const units[] = {"KB", "MB", "GB", "TB"};
    double value = double(bytes) / 1024.0;
    int unit = 0;
    // Divides until under 1024 or at TB, so 5,000,000 bytes gives 4882.8, then 4.77, shown as
    // 4.8MB.
    while (value >= 1024.0 && unit < 3) {
        value /= 1024.0;
        ++unit;
    }
    // Values below 10 keep one decimal and larger ones none.
    return QLocale().toString(value, 'f', value < 10 ? 1 : 0) + QLatin1String(units[unit]);
}

// Rewrites the size and date cells of the file system model in the program's
// (Korean) locale; everything else passes through.
class KoreanFileColumns : public QIdentityProxyModel
{
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override
    {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (role != Qt::DisplayRole || !files || (index.column() != Size && index.column() != Modified)) {
            return QIdentityProxyModel::data(index, role);
        }
        const QModelIndex source = mapToSource(index);
        const QFileInfo info = files->fileInfo(source);
        if (index.column() == Size) {
            // Folders get an empty size cell.
            return info.isDir() ? QString() : koreanSize(info.size());
        }
        return QLocale().toString(files->lastModified(source), QLocale::ShortFormat);
    }
};
} // namespace

void PrepareKoreanFileDialog(QFileDialog& dialog)
{
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // The dialog parents the proxy, so the proxy is deleted with the dialog.
    dialog.setProxyModel(new KoreanFileColumns(&dialog));
}
