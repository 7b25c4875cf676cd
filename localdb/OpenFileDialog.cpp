/*
 * Shows one open-file dialog per run() call, unless a test has queued outcomes or switched
 * auto-cancel on. Every run first records its folder and filter list in a process-wide State, then
 * takes the first queued outcome, then honours auto-cancel, and only then opens a real QFileDialog
 * set up by configure(). The test hooks only touch that same State.
 */
#include "localdb/OpenFileDialog.h"

#include "support/FileDialogs.h"

#include <QFileDialog>
#include <QHeaderView>
#include <QTreeView>
#include <QList>
#include <optional>

namespace {
// Queue of outcomes taken first-in, first-out, the records of shown dialogs, and the auto-cancel
// switch.
struct State
{
    QList<std::optional<QString>> next; // nullopt: cancel
    bool autoCancel = false;
    QStringList dirs;
    QList<QStringList> filters;
};

State& state()
{
    // A function-local static: one State for the whole process, shared by run() and every hook.
    static State s;
    return s;
}

QStringList withAllFiles(const QStringList& nameFilters)
{
    // "*" rather than "*.*": on this side a file name need not have a dot.
    return QStringList(nameFilters) << QStringLiteral("모든 파일 (*)");
}
} // namespace

void TOpenFileDialog::configure(QFileDialog& dialog, const QString& initialDir, const QStringList& nameFilters)
{
    PrepareKoreanFileDialog(dialog);
    dialog.setWindowTitle(QStringLiteral("파일 열기"));
    dialog.setDirectory(initialDir);
    dialog.setNameFilters(withAllFiles(nameFilters));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // Hidden is not among the flags, so hidden files and folders are not listed.
    dialog.setFilter(QDir::AllDirs | QDir::Files | QDir::NoDotAndDotDot);
    dialog.setViewMode(QFileDialog::Detail);
    // Clears the file name box so no earlier name is offered.
    dialog.selectFile(QString());
    // The detail view's size, kind and date columns take what their texts need
    // and the name the rest, so no date is cut; the dialog is made wide enough.
    if (auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"))) {
        QHeaderView* header = view->header();
        header->setStretchLastSection(false);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
        for (int column = 1; column < header->count(); ++column) {
            header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
        }
    }
    dialog.resize(820, 480);
}

QString TOpenFileDialog::run(QWidget* parent, const QString& initialDir, const QStringList& nameFilters)
{
    State& s = state();
    // Recorded before any queued outcome is used, so tests see the folder and filters even of
    // dialogs never shown.
    s.dirs << initialDir;
    s.filters << withAllFiles(nameFilters);
    if (!s.next.isEmpty()) {
        // A queued outcome wins over auto-cancel; a queued cancel comes back as an empty string.
        return s.next.takeFirst().value_or(QString());
    }
    if (s.autoCancel) {
        return QString();
    }

    QFileDialog dialog(parent);
    configure(dialog, initialDir, nameFilters);
    // A rejected dialog or one with no selection both count as cancelled.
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

QList<QStringList> TOpenFileDialog::shownFilters()
{
    return state().filters;
}

// Auto-cancel is left as it is; only the queue and the records are emptied.
void TOpenFileDialog::clear()
{
    state().next.clear();
    state().dirs.clear();
    state().filters.clear();
}
