/*
 * Every box goes through show(), which first records its text, kind and detail in one process-wide
 * State. It then returns the oldest queued answer, else the auto-answer when that is on, and only
 * otherwise opens a modal QMessageBox. The records last until clearShown(), which also drops
 * queued answers but leaves the auto-answer setting as it is.
 */
#include "support/MessageBox.h"

#include <QCursor>
#include <QGuiApplication>
#include <QMessageBox>

namespace {
struct State
{
    QList<int> nextAnswers;
    bool autoAnswer = false;
    int autoResult = TMessageBox::Ok;
    QStringList texts;
    QList<int> kinds;
    QStringList details;
};

// A box shown in the middle of a wait (see TWaitIndicator) gets the normal
// cursor while it is open, so the installer sees it waits for them.
class NormalCursor
{
public:
    // An arrow is pushed only when an override cursor is already active, so the destructor's
    // restore pops just that one and the wait cursor returns once the box closes.
    NormalCursor()
        : m_busy(QGuiApplication::overrideCursor() != nullptr)
    {
        if (m_busy) {
            QGuiApplication::setOverrideCursor(QCursor(Qt::ArrowCursor));
        }
    }
    ~NormalCursor()
    {
        if (m_busy) {
            QGuiApplication::restoreOverrideCursor();
        }
    }
    NormalCursor(const NormalCursor&) = delete;
    NormalCursor& operator=(const NormalCursor&) = delete;

private:
    bool m_busy;
};

State& state()
{
    static State s;
    return s;
}
} // namespace

QString TMessageBox::displayText(const QString& text)
{
    QString t = text;
    // CRLF is replaced first so that one pair becomes one break, not two: "a\r\nb" and "a\rb" both
    // become "a\nb".
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return t;
}

int TMessageBox::show(QWidget* parent, const QString& text, int kind, const QString& detail)
{
    State& s = state();
    s.texts << text;
    s.kinds << kind;
    s.details << detail;
    // A queued answer is used once and takes precedence over the auto-answer.
    if (!s.nextAnswers.isEmpty()) {
        return s.nextAnswers.takeFirst();
    }
    if (s.autoAnswer) {
        return s.autoResult;
    }
    return exec(parent, text, kind, detail);
}

int TMessageBox::exec(QWidget* parent, const QString& text, int kind, const QString& detail)
{
    const NormalCursor cursor;
    QMessageBox box(parent);
    box.setIcon(QMessageBox::Information);
    box.setWindowTitle(QStringLiteral("확인"));
    box.setText(displayText(text));
    if (!detail.isEmpty()) {
        box.setDetailedText(displayText(detail));
    }
    // Only kind 2 gets a Cancel button; any other value, unknown ones included, shows OK alone.
    if (kind == 2) {
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        box.setButtonText(QMessageBox::Ok, QStringLiteral("확인"));
        box.setButtonText(QMessageBox::Cancel, QStringLiteral("취소"));
    } else {
        box.setStandardButtons(QMessageBox::Ok);
        box.setButtonText(QMessageBox::Ok, QStringLiteral("확인"));
    }
    box.setDefaultButton(QMessageBox::Ok);
    const int r = box.exec();
    // Any close other than OK yields Cancel, even for a box that shows OK alone.
    if (box.clickedButton() == box.button(QMessageBox::Ok) || r == QMessageBox::Ok) {
        return Ok;
    }
    return Cancel;
}

void TMessageBox::setNextAnswer(int result)
{
    state().nextAnswers << result;
}

void TMessageBox::setAutoAnswer(bool on, int result)
{
    state().autoAnswer = on;
    // The result is stored even when switching off, but it is read only while auto-answer is on.
    state().autoResult = result;
}

QStringList TMessageBox::shownTexts()
{
    return state().texts;
}

QList<int> TMessageBox::shownKinds()
{
    return state().kinds;
}

QStringList TMessageBox::shownDetails()
{
    return state().details;
}

void TMessageBox::clearShown()
{
    state().texts.clear();
    state().kinds.clear();
    state().details.clear();
    state().nextAnswers.clear();
}
