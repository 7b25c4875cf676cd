#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class QFileDialog;
class QWidget;

// The open-file dialog of the local database environment: title "파일 열기", the
// given name filters ("text (patterns)") followed by all files, one existing
// file, hidden files not shown; wide enough for its name, size, kind and date
// columns. Its buttons and labels are Qt's own, in Korean once Qt's translations
// are loaded.
//
// Tests queue the outcome of the next dialogs instead of showing them: a file name,
// or a cancel. With auto-cancel on, a dialog with nothing queued is cancelled, so a
// forgotten dialog cannot block an offscreen run.
class TOpenFileDialog
{
public:
    // Returns the chosen file's full path, or an empty string when cancelled.
    static QString run(QWidget* parent, const QString& initialDir, const QStringList& nameFilters = {});

    // Sets a dialog up as run() shows it.
    static void configure(QFileDialog& dialog, const QString& initialDir, const QStringList& nameFilters);

    // --- test hooks ---
    static void setNextFile(const QString& path);
    static void setNextCancel();
    static void setAutoCancel(bool on);
    // The folders the dialogs opened in, in order, and the filters they offered
    // (all files included).
    static QStringList shownDirs();
    static QList<QStringList> shownFilters();
    static void clear();
};
