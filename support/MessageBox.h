#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class QWidget;

// The one message box of the console. Kind 2 asks OK / Cancel, every other kind
// shows OK alone; the result is 1 only when OK closed the box.
//
// A detail (a driver's own error text, say) goes below the text, behind the
// box's details button, so the text itself stays in the console's words.
//
// Tests queue the answers of the next boxes with setNextAnswer(); a queued box is
// not shown but recorded, so a test can read what the installer would have seen.
class TMessageBox
{
public:
    enum Result { Ok = 1, Cancel = 2 };

    static int show(QWidget* parent, const QString& text, int kind, const QString& detail = QString());

    // Texts in the console use single carriage returns as line breaks.
    static QString displayText(const QString& text);

    // --- test hooks ---
    static void setNextAnswer(int result);
    // With auto-answer on, boxes with no queued answer are not shown either: they
    // are recorded and answered with `result`. Tests switch it on so that no
    // forgotten box can block an offscreen run.
    static void setAutoAnswer(bool on, int result = Ok);
    static QStringList shownTexts();
    static QList<int> shownKinds();
    static QStringList shownDetails();
    static void clearShown();

private:
    static int exec(QWidget* parent, const QString& text, int kind, const QString& detail);
};
