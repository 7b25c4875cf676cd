/*
 * Shows a save dialog for the report, starting in the documents folder with the suggested name,
 * and returns the chosen path or an empty string. All static members share one function-local
 * State. Queued outcomes are consumed first-in first-out before anything else, then auto-cancel
 * applies, and only after both is a real dialog shown.
 */
#include "check/ReportFileDialog.h"

#include "support/FileDialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QList>
#include <QStandardPaths>

#include <optional>

namespace {
struct State
{
    QList<std::optional<QString>> next; // nullopt: cancel
    bool autoCancel = false;
};

State& state()
{
    static State s;
    return s;
}
} // namespace

QString TReportFileDialog::run(QWidget* parent, const QString& suggestedName)
{
    State& s = state();
    if (!s.next.isEmpty()) {
        return s.next.takeFirst().value_or(QString());
    }
    if (s.autoCancel) {
        return QString();
    }
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    QFileDialog dialog(parent, QStringLiteral("점검 보고서 저장"), QDir(dir).filePath(suggestedName),
                       QStringLiteral("텍스트 파일 (*.txt);;모든 파일 (*)"));
    PrepareKoreanFileDialog(dialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return QString();
    }
    return dialog.selectedFiles().constFirst();
}

void TReportFileDialog::setNextFile(const QString& path)
{
    state().next << std::optional<QString>(path);
}

void TReportFileDialog::setNextCancel()
{
    state().next << std::optional<QString>();
}

void TReportFileDialog::setAutoCancel(bool on)
{
    state().autoCancel = on;
}

void TReportFileDialog::clear()
{
    // Only the queue is emptied; auto-cancel keeps its setting.
    state().next.clear();
}
