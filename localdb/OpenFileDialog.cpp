#include "localdb/OpenFileDialog.h"

#include <QFileDialog>
#include <QList>
#include <optional>

namespace {
struct State
{
    QList<std::optional<QString>> next; // nullopt: cancel
    bool autoCancel = false;
    QStringList dirs;
};

State& state()
{
    static State s;
    return s;
}
} // namespace

QString TOpenFileDialog::run(QWidget* parent, const QString& initialDir)
{
    State& s = state();
    s.dirs << initialDir;
    if (!s.next.isEmpty()) {
        return s.next.takeFirst().value_or(QString());
    }
    if (s.autoCancel) {
        return QString();
    }

    QFileDialog dialog(parent, QStringLiteral("Open file"), initialDir);
    // "*" rather than "*.*": on this side a file name need not have a dot.
    dialog.setNameFilter(QStringLiteral("All files (*)"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setFilter(QDir::AllDirs | QDir::Files | QDir::NoDotAndDotDot);
    dialog.selectFile(QString());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return QString();
    }
    return dialog.selectedFiles().constFirst();
}

void TOpenFileDialog::setNextFile(const QString& path)
{
    state().next << std::optional<QString>(path);
}

void TOpenFileDialog::setNextCancel()
{
    state().next << std::optional<QString>();
}

void TOpenFileDialog::setAutoCancel(bool on)
{
    state().autoCancel = on;
}

QStringList TOpenFileDialog::shownDirs()
{
    return state().dirs;
}

void TOpenFileDialog::clear()
{
    state().next.clear();
    state().dirs.clear();
}
