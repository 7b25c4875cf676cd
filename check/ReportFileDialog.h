#pragma once

#include <QString>

class QWidget;

// The save-file dialog of the check's report: text files, the suggested name
// in the user's documents folder, asks before replacing a file.
//
// Tests queue the outcome of the next dialogs instead of showing them: a file
// name, or a cancel. With auto-cancel on, a dialog with nothing queued is
// cancelled, so a forgotten dialog cannot block an offscreen run.
class TReportFileDialog
{
public:
    // The chosen path, or an empty string when cancelled.
    static QString run(QWidget* parent, const QString& suggestedName);

    // --- test hooks ---
    static void setNextFile(const QString& path);
    static void setNextCancel();
    static void setAutoCancel(bool on);
    static void clear();
};
