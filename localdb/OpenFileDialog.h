#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// The open-file dialog of the local database environment: title "Open file", all
// files, one existing file, hidden files not shown.
//
// Tests queue the outcome of the next dialogs instead of showing them: a file name,
// or a cancel. With auto-cancel on, a dialog with nothing queued is cancelled, so a
// forgotten dialog cannot block an offscreen run.
class TOpenFileDialog
{
public:
    // Returns the chosen file's full path, or an empty string when cancelled.
    static QString run(QWidget* parent, const QString& initialDir);

    // --- test hooks ---
    static void setNextFile(const QString& path);
    static void setNextCancel();
    static void setAutoCancel(bool on);
    // The folders the dialogs opened in, in order.
    static QStringList shownDirs();
    static void clear();
};
